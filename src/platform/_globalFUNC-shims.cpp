// Small platform shims: OpenGL helpers and system folders.
#include <GL/gl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "ui/_INTERFACE.h"
#include "windows/_tools.h"

// A fixed folder, not looked up.
std::wstring getFontsDir() { return L"/usr/share/fonts/"; }

// True only for versions below 2.2. For example, (1,5) and (2,1) give true, while (2,2) and (3,0)
// give false.
bool myGetGLversionSupport(int major, int minor) { return major < 2 || (major == 2 && minor < 2); }

#ifndef GL_INVALID_FRAMEBUFFER_OPERATION
// Fallback values, so that these case labels compile where the GL header does not define them.
#define GL_INVALID_FRAMEBUFFER_OPERATION 0x0506
#endif
#ifndef GL_TABLE_TOO_LARGE
#define GL_TABLE_TOO_LARGE 0x8031
#endif

// Reads one pending error, prints its name, or "GL error" for an unlisted code, and returns true.
// It returns false when none is pending. Each call takes one error, so repeat it to drain several.
bool myGlGetError() {
  GLenum e = glGetError();
  if (e == GL_NO_ERROR) return false;
  const char* name = "GL error";
  switch (e) {
    case GL_INVALID_ENUM: name = "GL_INVALID_ENUM"; break;
    case GL_INVALID_VALUE: name = "GL_INVALID_VALUE"; break;
    case GL_INVALID_OPERATION: name = "GL_INVALID_OPERATION"; break;
    case GL_STACK_OVERFLOW: name = "GL_STACK_OVERFLOW"; break;
    case GL_STACK_UNDERFLOW: name = "GL_STACK_UNDERFLOW"; break;
    case GL_OUT_OF_MEMORY: name = "GL_OUT_OF_MEMORY"; break;
    case GL_INVALID_FRAMEBUFFER_OPERATION: name = "GL_INVALID_FRAMEBUFFER_OPERATION"; break;
    case GL_TABLE_TOO_LARGE: name = "GL_TABLE_TOO_LARGE"; break;
  }
  std::printf("%s\n", name);
  return true;
}

void myglDeleteTextures(int count, unsigned int* names) {
  if (!names || count <= 0) return;
  glDeleteTextures(count, names);
  // Only the first name is zeroed, and the others keep their values.
  names[0] = 0;
}

void myDeleteTexture(unsigned int* name) {
  // Skips zero and names that are not textures. The name is zeroed after deletion, so a second
  // call does nothing.
  if (name && *name != 0 && glIsTexture(*name)) {
    glDeleteTextures(1, name);
    *name = 0;
  }
}

void gluOrtho2Dmy(double left, double right, double bottom, double top) {
  // Near and far fixed at -1 and 1, as in gluOrtho2D.
  glOrtho(left, right, bottom, top, -1.0, 1.0);
}

// The program found on PATH, or "" when there is none.
static std::string findOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  // With PATH unset, a default list is searched.
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // Using <= visits a trailing empty entry. end > start skips empty entries, so they never search
  // the current folder.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string cand = dirs.substr(start, end - start) + "/" + name;
    if (end > start && ::access(cand.c_str(), X_OK) == 0) return cand;
    start = end + 1;
  }
  return "";
}

void openExplorerAtPath(const std::wstring& path) {
  // An embedded NUL would cut the C string handed to the program.
  if (path.empty() || path.find(L'\0') != std::wstring::npos) return;
  // A file is shown by opening its folder; the path is one argument, never shell text.
  std::wstring target = isDirectoryExists(path) ? path : deleteFilenameFromPath(path);
  if (target.empty()) return;
  std::string arg = wstringToString(target);
  std::string prog = findOnPath("xdg-open");
  if (prog.empty()) {
    std::fprintf(stderr, "xdg-open is not installed; cannot show %s\n", arg.c_str());
    return;
  }
  char* argv[] = {prog.data(), arg.data(), nullptr};
  // Run it detached (the grandchild belongs to init), so no child is left to reap.
  pid_t child = ::fork();
  // The child starts a new session, forks the grandchild that runs the program, and exits at once,
  // so waitpid below returns without waiting for the program. 127 marks a failed exec.
  if (child == 0) {
    ::setsid();
    if (::fork() == 0) {
      ::execv(argv[0], argv);
      ::_exit(127);
    }
    ::_exit(0);
  }
  // Reaps the short-lived child. The grandchild is reparented.
  if (child > 0) ::waitpid(child, nullptr, 0);
}

// ---- Clipboard ----------------------------------------------------------------------------------

void setClipBoard_os_text(const std::wstring& text) { macSetClipBoard_text(text); }
std::wstring getClipBoard_os_text() { return macGetClipboard_text(); }
void setClipBoard_os(int width, int height, uint8_t* pixels) { macSetClipBoard(width, height, pixels); }
void getClipBoard_os() { macGetClipboard(); }
bool isOsClipboardExist() { return macisOsClipboardExist(); }
// Always 0, and the outputs are not written.
int getClipBoard_os_size(int*, int*) { return 0; }

// True only with the brush tool, a non-null irf, and the low 16 bits of somemenu equal to -1.
bool showGhostRuler() { return tool.load() == TOOL_BRUSH && irf && int16_t(irf->somemenu) == -1; }
