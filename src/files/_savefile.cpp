// The foreground save commands. A failed write is reported and leaves the document modified, so
// a later close still asks.
#include "files/_savefile.h"

#include "document/_DOCUMENT.h"
#include "files/_rastor.h"
#include "files/_tsd.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"

namespace {

std::wstring lastThree(const std::wstring& p) { return p.size() >= 3 ? p.substr(p.size() - 3) : std::wstring(); }

}  // namespace

bool savePicture(const std::wstring& path) {
  if (!doc || !doc[cd].layers) return false;
  const std::wstring e = lastThree(path);
  const int kind = rastorKindForSave(path);
  if (kind >= 0) return saveBmpJpg(path.c_str(), kind) == 1;
  if (e == L"tsd" || e == L"TSD") return saveTsdFormat(path.c_str());
  // pending: PSD export (savePsdFormat) in the foreground.
  return false;
}

bool SaveAsFile() {
  if (!doc || !doc[cd].layers) return false;
  mthr.savepsd.waitForFileSaving_withHDD();
  // pending: leaves quick mask and offers the format chooser's last choice.
  const std::wstring path = mySaveDialog(L"tsd");
  if (path.empty()) return false;
  if (!savePicture(path)) {
    MessageBoxW(0, L"Error saving file", L"Error", 0);
    return false;
  }
  _DOCUMENT& d = doc[cd];
  d.path = path;
  std::wstring name = path;
  otrezatPath(name);
  d.name = name;
  d.modifiedState = 0;
  return true;
}

bool SaveFile() {
  if (!doc || !doc[cd].layers) return false;
  mthr.savepsd.waitForFileSaving_withHDD();
  _DOCUMENT& d = doc[cd];
  const std::wstring e = lastThree(d.path);
  if (d.path.empty() || (e != L"psd" && e != L"tsd")) return SaveAsFile();
  if (!savePicture(d.path)) {
    MessageBoxW(0, L"Error saving file", L"Error", 0);
    return false;
  }
  d.modifiedState = 0;
  return true;
}
