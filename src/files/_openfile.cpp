// The Open command and the one open path every handed-over file takes: what can be read, which
// document a file goes to, and the message that names the file when it is refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <string>

#include "brush/_globtemp.h"
#include "document/_DOCUMENT.h"
#include "files/_psd.h"
#include "files/_rastor.h"
#include "files/_recentfilesN.h"
#include "files/_savefile.h"
#include "files/_tsd.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "render/_canvas.h"
#include "render/_shaders.h"
#include "windows/_wnd.h"

int fileKindForLoad(const std::wstring& path) {
  const int raster = rastorKindForLoad(path);
  if (raster >= 0) return raster;
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos) return -1;
  const std::wstring ext = path.substr(dot + 1);
  if (ext == L"psd" || ext == L"Psd" || ext == L"PSD") return FILE_PSD;
  if (ext == L"tsd" || ext == L"Tsd" || ext == L"TSD") return FILE_TSD;
  return -1;
}

int fileKindForSave(const std::wstring& path) {
  const int raster = rastorKindForSave(path);
  if (raster >= 0) return raster;
  if (path.size() < 3) return -1;
  const std::wstring ext = path.substr(path.size() - 3);
  if (ext == L"psd" || ext == L"PSD") return FILE_PSD;
  if (ext == L"tsd" || ext == L"TSD") return FILE_TSD;
  return -1;
}

std::wstring unsupportedFileText(const std::wstring& path) {
  const size_t dot = path.rfind(L'.');
  std::wstring ext = dot == std::wstring::npos ? L"" : path.substr(dot + 1);
  for (wchar_t& c : ext) c = wchar_t(std::towlower(c));
  if (ext == L"psb") return L"Large document format (PSB) files are not supported yet.";
  if (ext == L"abr") return L"Brush files (ABR) can not be imported yet.";
  if (ext == L"ase") return L"Swatch files (ASE) can not be imported yet.";
  return L"This type of file is not supported.";
}

void leaveQuickMask() {
  if (doc) doc[cd].qmask.Confirm(true);
}

void markOpenedDocumentWindows() {
  if (!wnd) return;
  wnd[WND_TOP_MENU].redraw = 1, wnd[WND_NAVIGATOR].redraw = 1, wnd[WND_LAYERS].redraw = 1, wnd[WND_REF].redraw = 1;
  wnd[WND_MENU_FILE].visible = 0;
}

std::wstring openRefusalText(const std::wstring& path, std::wstring why) {
  if (!why.empty()) why[0] = wchar_t(std::towupper(why[0]));
  return L"Can not open " + getFilenameFromPath(path) + L". " + why;
}

FILE* openRegularFile(const std::wstring& path) {
  const std::string p = wstringToString(path);
  if (path.empty() || p.find('\0') != std::string::npos) {
    errno = ENOENT;
    return nullptr;
  }
  // Without O_NONBLOCK opening a pipe waits for a writer; the type is then read from the open
  // descriptor, so a file swapped after a check cannot slip through.
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int why = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    ::close(fd);
    errno = why;
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = ::fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

namespace {

// What stops a path from being read at all, worded for the user; empty when it can be read.
std::wstring unreadableReason(const std::wstring& path) {
  FILE* f = openRegularFile(path);
  if (f) {
    std::fclose(f);
    return L"";
  }
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
      return L"the file was not found.";
    case EISDIR:
      return L"it is a folder, not a file.";
    case ENODEV:
      return L"it is not a regular file.";
    case EACCES:
    case EPERM:
      return L"the file may not be read.";
    default:
      return L"the file can not be read.";
  }
}

void refuse(const std::wstring& path, const std::wstring& why) { MessageBoxW(0, openRefusalText(path, why), L"Error", 0); }

int slotHolding(const std::wstring& path) {
  for (int s = 1; s <= 9; s++)
    if (doc[s].layers && doc[s].path == path) return s;
  return -1;
}

// Only the file's picture, into the current layer. False with `why` set.
bool placeIntoCurrentLayer(const std::wstring& path, int kind, std::wstring& why) {
  _DOCUMENT& d = doc[cd];
  bool ok = false;
  if (!d.layers)
    why = L"no document is open to place it in.";
  else if (kind == FILE_PSD)
    ok = loadPsdFormatOnlyImageResource(path.c_str());
  else if (kind == FILE_TSD)
    ok = loadTsdFormatOnlyImageResource(path.c_str()) == 1;
  else
    ok = loadRasterIntoLayer(path.c_str(), kind, d.layers[d.CL], why);
  if (!ok && why.empty()) why = L"its picture could not be read.";
  return ok;
}

}  // namespace

int loadPicture(const _openRequest& request) {
  Crumb crumb("loadPicture");
  const std::wstring& path = request.path;
  if (!doc || path.empty()) return OPEN_REFUSED;
  const int kind = fileKindForLoad(path);
  std::wstring why = unreadableReason(path);
  if (why.empty() && kind < 0) why = unsupportedFileText(path);
  if (!why.empty()) {
    refuse(path, why);
    return OPEN_REFUSED;
  }
  mthr.savepsd.waitForFileSaving_withHDD();
  if (request.placing) {
    if (!placeIntoCurrentLayer(path, kind, why)) {
      refuse(path, why);
      return OPEN_REFUSED;
    }
    shad.copyLayerToTextures(&doc[cd].layers[doc[cd].CL], -1, 0, 0, 0);
    return OPEN_LOADED;
  }

  // Never two documents with one path: the one that holds it is shown, or reloaded when asked.
  int target = slotHolding(path);
  if (target >= 0) {
    const int state = doc[target].modifiedState;  // 0 as saved, 1 untouched start-up, 2 changed
    if (target != cd) changeDoc(cd, target);
    if (state == 0) return OPEN_SHOWN;
    if (state == 2 && MessageBoxW(0, L"The document has unsaved changes. Reload it from the file?", L"Open", 4) != 1)
      return OPEN_SHOWN;
  } else if (request.intoCurrent || (doc[cd].layers && doc[cd].modifiedState == 1)) {
    target = cd;
  } else {
    target = firstFreeDocument();
    if (target < 0) {
      tooManyDocuments();
      return OPEN_REFUSED;
    }
  }

  if (doc[cd].layers) doc[cd].lbundle.reset();
  bool ok = false;
  switch (kind) {
    case FILE_PSD:
      ok = loadPsdDocument(path.c_str(), target, why);
      if (ok) doc[cd].temporaryFreeMemory(false, true, true);
      break;
    case FILE_TSD: {
      _tsd t;
      ok = t.loadFile(path, target) == 1;
      why = t.failure;
      break;
    }
    default:
      ok = loadRasterDocument(path.c_str(), kind, target, why);
      break;
  }
  if (!ok) {
    // an empty reason was told already (memory, the document life cycle)
    if (!why.empty()) refuse(path, why);
    return OPEN_REFUSED;
  }
  cd = target;
  _DOCUMENT& d = doc[cd];
  d.lbundle.reset();
  d.path = path;
  d.name = getFilenameFromPath(path);
  // The document is its file as it is; it is no longer the untouched start-up document that the
  // next file would replace.
  d.modifiedState = 0;
  if (d.canvas.docWidth > DisplayWidth - 100 || d.canvas.docHeight > DisplayHeight - 100)
    d.centerCanvas();
  else
    d.canvas.centerCanvas100();
  shad.copyLayerToTextures(&d.layers[d.CL], -1, 0, 0, 0);
  return OPEN_LOADED;
}

bool openFileByPath(const std::wstring& path) {
  Crumb crumb("openFileByPath");
  if (!doc || (script && script->deny())) return false;
  leaveQuickMask();
  const int r = loadPicture(_openRequest{path});
  if (r == OPEN_REFUSED) return false;
  _DOCUMENT& d = doc[cd];
  markOpenedDocumentWindows();
  recentN.addNewFromDcd(true);
  if (r == OPEN_LOADED) d.timelapse.startAutorec();
  return true;
}

bool LoadFile() {
  Crumb crumb("LoadFile");
  if (!doc) return false;
  mthr.savepsd.waitForFileSaving_withHDD();
  leaveQuickMask();
  if (tooManyDocuments() || (script && script->deny())) return false;
  const std::wstring path = myOpenDialog(L"All Image Files", myOpenFilterIndex);
  if (path.empty()) return false;
  return openFileByPath(path);
}
