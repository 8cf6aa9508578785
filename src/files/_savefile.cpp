// The save commands. A failed write is reported and leaves the document modified, so a later
// close still asks.
#include "files/_savefile.h"

#include <GL/gl.h>

#include <algorithm>

#include "document/_DOCUMENT.h"
#include "files/_fastexport.h"
#include "files/_language.h"
#include "files/_psd.h"
#include "files/_rastor.h"
#include "files/_recentfilesN.h"
#include "files/_tsd.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"

int32_t mySaveFilterIndex = 1;
int32_t myOpenFilterIndex = 1;

namespace {

std::wstring lastThree(const std::wstring& p) { return p.size() >= 3 ? p.substr(p.size() - 3) : std::wstring(); }

// Save and the quick save write only these endings; anything else goes through Save As.
bool isDocumentEnding(const std::wstring& p) {
  const std::wstring e = lastThree(p);
  return e == L"psd" || e == L"tsd";
}

void hideFileMenu() {
  if (wnd) wnd[WND_MENU_FILE].visible = 0;
}

const wchar_t* defaultExtension(int format) {
  switch (format) {
    case 1: return L"tsd";
    case 2: return L"psd";
    case 3: return L"jpg";
    case 4: return L"png";
    case 5: return L"bmp";
    default: return L"";
  }
}

// The writers of the own format and PSD tell the user themselves; a raster write does not.
bool reportFailedSave(const std::wstring& path) {
  if (fileKindForSave(path) <= RASTOR_PNG) MessageBoxW(0, L"Error saving file", L"Error", 0);
  return false;
}

}  // namespace

int savePicture(const std::wstring& path) {
  Crumb crumb("savePicture");
  if (!doc || !doc[cd].layers) return 0;
  _DOCUMENT& d = doc[cd];
  int result = 0;
  switch (fileKindForSave(path)) {
    case RASTOR_BMP:
    case RASTOR_JPG:
    case RASTOR_PNG:
      // A picture is an export: the document's own state does not change.
      result = saveBmpJpg(path.c_str(), fileKindForSave(path)) == 1 ? 1 : 0;
      break;
    case FILE_PSD:
      result = savePsdFormat(path.c_str()) ? 1 : 0;
      d.temporaryFreeMemory(false, true, true);
      d.canvas.layerToData();
      if (result) d.modifiedState = 0;
      break;
    case FILE_TSD:
      result = saveTsdFormat(path.c_str()) ? 1 : 0;
      if (result) d.modifiedState = 0;
      break;
    default:
      break;
  }
  fastexport.lastsavePath = deleteFilenameFromPath_withSlash(path);
  return result;
}

bool ensureRenderData(_DOCUMENT& d) {
  if (d.renderData) return true;
  if (!changeDocMem()) return false;
  shad.docInit();
  d.refresh();
  d.canvas.drawSubImage();
  return true;
}

bool SaveAsFile() {
  Crumb crumb("SaveAsFile");
  if (!doc || !doc[cd].layers) return false;
  mthr.savepsd.waitForFileSaving_withHDD();
  leaveQuickMask();
  const int format = mySaveFilterIndex;
  std::wstring path = mySaveDialog(L"tsd");
  if (path.empty()) {
    flSomeDialog = false;
    return false;
  }
  // The name gets the remembered format's ending unless it has an ending of three characters;
  // only the file-name part is looked at.
  const std::wstring ext = defaultExtension(format);
  const std::wstring name = getFilenameFromPath(path);
  if ((name.size() < 4 || name[name.size() - 4] != L'.') && !ext.empty()) path += L"." + ext;

  _DOCUMENT& d = doc[cd];
  if (!d.renderData && !ensureRenderData(d)) {
    flSomeDialog = false;
    return false;
  }
  if (!savePicture(path)) {
    flSomeDialog = false;
    return reportFailedSave(path);
  }
  const std::wstring oldPath = d.path;
  d.path = path;
  recentN.addNewFromDcd(false);
  d.path = oldPath;
  if (ext == L"psd" || ext == L"tsd") {
    d.path = path;
    d.name = getFilenameFromPath(path);
  }
  if (wnd) wnd[WND_TOP_MENU].redraw = 1;
  hideFileMenu();
  flSomeDialog = false;
  return true;
}

bool SaveFile() {
  Crumb crumb("SaveFile");
  if (!doc || !doc[cd].layers) return false;
  mthr.savepsd.waitForFileSaving_withHDD();
  leaveQuickMask();
  _DOCUMENT& d = doc[cd];
  if (d.path.empty() || !isDocumentEnding(d.path)) return SaveAsFile();
  if (!savePicture(d.path)) return reportFailedSave(d.path);
  hideFileMenu();
  return true;
}

void SaveFileInBackground() {
  Crumb crumb("SaveFileInBackground");
  if (!doc || !doc[cd].layers) return;
  leaveQuickMask();
  _DOCUMENT& d = doc[cd];
  if (d.path.empty() || !isDocumentEnding(d.path)) {
    SaveAsFile();
    return;
  }
  recentN.addNewFromDcd(false);
  _savepsdthread& saver = mthr.savepsd;
  // A save still running (an earlier quick save or an autosave) would make the saver drop this
  // request; the user asked to save, so it waits its turn.
  if (saver.busy.load() != 0) saver.waitForFileSaving_withHDD();
  saver.format = lastThree(d.path) == L"psd" ? 0 : 1;
  saver.savePsd_inBackground(d.path);
  hideFileMenu();
}

void drawPsdSavingProgressBar() {
  _savepsdthread& saver = mthr.savepsd;
  saver.finishSave();
  // The writer thread cannot show a message; the failure is told here, on the main thread.
  if (saver.busy.load() == 0 && saver.takeFailure())
    MessageBoxW(0, L"Can not write file " + saver.path + L"\nThe document was not saved.", L"Error", 0);
  if (saver.busy.load() == 0 || !doc || !irf || !wnd) return;
  const int index = saver.docSaving.load();
  if (index < 0 || index >= DOC_SLOTS) return;
  if (script && script->state == 0) return;
  const _DOCUMENT& d = doc[index];
  if (d.numOflayers < 1) return;

  const int oldWindow = irf->currentWindow;
  irf->currentWindow = WND_TOP_MENU;
  const float s = Scale(WND_TOP_MENU);
  const float W = wnd[WND_TOP_MENU].width, H = wnd[WND_TOP_MENU].height;
  const int h = int(H - 10), x = int(W - 200), y = int(H * 0.5f - h / 2);
  glPushMatrix();
  glTranslatef(wnd[WND_TOP_MENU].x, wnd[WND_TOP_MENU].y, 0);
  const float done = std::min(1.0f, float(saver.saveProgress.load()) / float(d.numOflayers));
  drawRectRamkaGlass(float(x), float(y), 100, float(h), irf->themeColors[3], 1, false, 0);
  drawRectRamkaGlass(float(x), float(y), 100 * done, float(h), irf->themeColors[8], 1, false, 0);
  if (loc) {
    const std::wstring text = loc[621];
    const float lineHeight = 14;
    drawText(x - getTextLengthW(text) / s - 5, 0.5f * lineHeight + y + 2, 1, irf->themeColors[0], text);
  }
  glPopMatrix();
  irf->currentWindow = oldWindow;
}
