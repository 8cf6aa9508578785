// The foreground Save and Save As commands of the current document.
#pragma once

#include <string>

// Saves the current document where it came from, or through Save As when it has no own-format
// or PSD path. True only when the file was written; the document is then unchanged.
bool SaveFile();
// Asks for a path and writes the document there. False when the panel was cancelled or the
// write failed (the user is told; the document stays modified).
bool SaveAsFile();
// Writes the current document to path in the format its last three characters name.
bool savePicture(const std::wstring& path);
