// The Open command and the load of a path by its extension, with the rule of where a loaded file
// goes: the current slot when asked or when it holds the untouched start-up document, otherwise a
// new document in the first free slot.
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

bool loadTargetsCurrentDoc() {
  return doc && (gtemp.loadIntoCurrentDoc || (doc[cd].layers && doc[cd].modifiedState == 1));
}

void leaveQuickMask() {
  if (doc) doc[cd].qmask.Confirm(true);
}

void markOpenedDocumentWindows() {
  if (!wnd) return;
  wnd[WND_TOP_MENU].redraw = 1, wnd[WND_NAVIGATOR].redraw = 1, wnd[WND_LAYERS].redraw = 1, wnd[WND_REF].redraw = 1;
  wnd[WND_MENU_FILE].visible = 0;
}

bool sameNamesForLoad(const std::wstring& path) {
  Crumb crumb("sameNamesForLoad");
  if (!doc) return false;
  int found = -1;
  for (int s = 1; s <= 9 && found < 0; s++)
    if (doc[s].layers && doc[s].path == path) found = s;
  if (found < 0) return false;
  if (MessageBoxW(0, L"A file with this name is already opened. Do you want to reopen file?",
                  L"Tessaro Studio", 4) != 1)
    return true;
  gtemp.loadIntoCurrentDoc = 1;
  if (found != cd) changeDoc(cd, found);
  return false;
}

bool loadPicture(const wchar_t* path, _layer* layer, bool asNewDoc) {
  Crumb crumb("loadPicture");
  if (!doc || !path) return false;
  if (doc[cd].layers) doc[cd].lbundle.reset();
  const int kind = fileKindForLoad(path);
  bool ok = false;
  switch (kind) {
    case RASTOR_BMP:
    case RASTOR_JPG:
    case RASTOR_PNG:
      ok = loadBmpJpg(path, layer, asNewDoc, kind);
      break;
    case FILE_PSD:
      ok = loadPsdFormat(path);
      if (doc[cd].layers) doc[cd].temporaryFreeMemory(false, true, true);
      break;
    case FILE_TSD:
      ok = loadTsdFormat(path) == 1;
      break;
    default:
      // An unknown ending loads nothing; the flag asked for this load only.
      gtemp.loadIntoCurrentDoc = 0;
      return false;
  }
  // Whatever the reader did, a later load must not land in the current slot by this request.
  gtemp.loadIntoCurrentDoc = 0;
  _DOCUMENT& d = doc[cd];
  if (!d.layers) return false;
  d.lbundle.reset();
  if (!ok) return false;
  if (asNewDoc) {
    // The document is its file as it is; it is no longer the untouched start-up document that
    // the next file would replace.
    d.modifiedState = 0;
    if (d.canvas.docWidth > DisplayWidth - 100 || d.canvas.docHeight > DisplayHeight - 100)
      d.centerCanvas();
    else
      d.canvas.centerCanvas100();
  }
  shad.copyLayerToTextures(&d.layers[d.CL], -1, 0, 0, 0);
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
  gtemp.loadIntoCurrentDoc = 0;
  if (sameNamesForLoad(path)) return false;
  if (!loadPicture(path.c_str(), doc[cd].layers ? &doc[cd].layers[doc[cd].CL] : nullptr, true))
    return false;
  _DOCUMENT& d = doc[cd];
  d.path = path;
  d.name = getFilenameFromPath(path);
  markOpenedDocumentWindows();
  recentN.addNewFromDcd(true);
  d.timelapse.startAutorec();
  return true;
}
