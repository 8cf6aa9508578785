// Platform layer: window, OpenGL context, events, timer and system services.
#pragma once

#include <string>

// ---- Profile and resource folders (_mac-paths.cpp) ----------------------------------------------
// The profile folder: $XDG_DATA_HOME/Tessaro Studio/ (default ~/.local/share/Tessaro Studio/),
// with a trailing "/". The environment is read on every call; empty when no home is known.
std::wstring macProfilePath();
// The resource folder followed by name (names begin with "/"): resources/ next to the
// executable, else the installed share/tessaro-studio/resources, else the source tree's.
std::wstring macGetExePath(const std::wstring& name);
// The resource folder itself, without a trailing "/".
std::wstring macResourceFolder();
// ---- end of profile and resource folders --------------------------------------------------------
