// Autosave and crash recovery (declared in _autosave.h).
#include "files/_autosave.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/_savefile.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "filters/_fraw.h"
#include "filters/_liquify.h"
#include "ui/_INTERFACE.h"
#include "windows/_tools.h"
#include "windows/_wnd.h"
#include "platform/_wacom.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kCrashMagic = 232;
constexpr float kMinute = 60000.0f;
// A longer gap between frames (the machine slept, a modal dialog ran) counts nothing.
constexpr int64_t kLongestFrameGap = 5000;
constexpr float kWorkspaceMinutes = 5.0f;
constexpr float kScriptMinutes = 1.0f;
constexpr int kCrashQuestionFrame = 30;

fs::path fsPath(const std::wstring& w) { return fs::path(wstringToString(w)); }

// A missing folder is made; one that cannot be made fails in the writer, which tells the user.
void makeFolder(const std::wstring& folder) {
  std::error_code ec;
  fs::create_directories(fsPath(folder), ec);
}

std::wstring scriptFilePath() { return autosave.getPath(false) + L"autosavescript.tsrscript"; }

// "Sun-Dec-13-11-46-13-2026", or with a one-digit day "Sun-Dec--6-11-46-13-2026".
bool isTimeText(const std::wstring& t) {
  if (t.size() != 24) return false;
  auto letter = [&](size_t i, bool upper) { return upper ? iswupper(t[i]) != 0 : iswlower(t[i]) != 0; };
  auto digit = [&](size_t i) { return t[i] >= L'0' && t[i] <= L'9'; };
  if (!letter(0, true) || !letter(1, false) || !letter(2, false) || t[3] != L'-') return false;
  if (!letter(4, true) || !letter(5, false) || !letter(6, false) || t[7] != L'-') return false;
  if (!(digit(8) || t[8] == L'-') || !digit(9)) return false;
  for (size_t i : {10u, 13u, 16u, 19u})
    if (t[i] != L'-') return false;
  for (size_t i : {11u, 12u, 14u, 15u, 17u, 18u, 20u, 21u, 22u, 23u})
    if (!digit(i)) return false;
  return true;
}

struct _datedfile {
  fs::path path;
  fs::file_time_type time;
};

}  // namespace

std::wstring crashMarkerPath() { return appPath(L"Data/cr.dat"); }

bool readCrashMarker(FILE* f, bool& pending, std::wstring& path) {
  int32_t magic = 0;
  uint8_t flag = 0;
  path.clear();
  if (std::fread(&magic, 4, 1, f) != 1 || magic != kCrashMagic || std::fread(&flag, 1, 1, f) != 1) return false;
  if (freadWstringFromFile(path, f) <= 0) return false;
  pending = flag == 1;
  return true;
}

int64_t _autosave::nowMs() const { return clock ? clock() : int64_t(timeGetTime()); }

std::wstring _autosave::baseName(const std::wstring& docName) {
  std::wstring base = docName;
  const size_t dot = base.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0) base.resize(dot);
  if (base.empty()) base = docName;
  if (base.empty()) base = L"Untitled";
  return toSafeNameComponent(base);
}

bool _autosave::isOwnFileName(const std::wstring& name, const std::wstring& ext) {
  // base (at least one character), a blank, 24 characters of time, the extension
  const size_t tail = 1 + 24 + ext.size();
  if (name.size() <= tail) return false;
  if (name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
  if (name[name.size() - tail] != L' ') return false;
  return isTimeText(name.substr(name.size() - tail + 1, 24));
}

std::wstring _autosave::getPath(bool steps) const {
  const bool byDefault = steps ? stepsDefaultFolder : autosaveDefaultFolder;
  if (byDefault) return appPath(steps ? L"Drawing steps/" : L"Autosaves/");
  std::wstring f = steps ? stepsFolder : autosaveFolder;
  if (!f.empty() && f.back() != L'/') f += L'/';
  return f;
}

std::wstring _autosave::getPathCut(bool steps) const {
  const std::wstring p = getPath(steps);
  if (p.size() < 20) return p;
  if (p.size() >= 50) return p.substr(0, 20) + L"..." + p.substr(p.size() - 30);
  return p;
}

bool _autosave::documentIdle() const {
  const _DOCUMENT* current = currentDoc();
  if (!current) return false;
  const _DOCUMENT& d = *current;
  if (d.canvas.strokeActive.load() != 0 || d.splitPending) return false;
  if (tool.load() != maintool) return false;  // a pop-up, a text entry or another interface state
  if (d.cut.active) return false;
  if ((fraw && fraw->active) || liq.active) return false;
  if (wacom && wacom->buttonDown.load()) return false;
  if (d.CL >= 0 && d.CL < LAYER_SLOTS && d.layers[d.CL].mtext.active) return false;
  return true;
}

void _autosave::calculate() {
  Crumb crumb("_autosave::calculate");
  if (frameCalls <= kCrashQuestionFrame) {
    if (++frameCalls == kCrashQuestionFrame) {
      loadCrash();
      loadScriptCrash();
    }
  }
  // Nothing is saved before the crash question has been asked: on a slow start an autosave of the
  // start-up document would come first and could push the crashed session's autosave out of the
  // folder. The interval counts from the question.
  if (!autosaveOn || frameCalls <= kCrashQuestionFrame) return;

  const int64_t now = nowMs();
  if (!clockStarted) {
    previousMs = now;
    clockStarted = true;
  }
  const int64_t dt = now - previousMs;
  previousMs = now;
  if (timerReset.exchange(false)) autosaveTime = 0;
  if (dt >= 0 && dt < kLongestFrameGap) {
    autosaveTime += float(dt);
    workspaceTime += float(dt);
    snapshotTime += float(dt);
    scriptTime += float(dt);
  }

  const bool idle = documentIdle();
  auto saverBusy = [] { return mthr.savepsd.busy.load() != 0; };
  if (stepsOn && !saverBusy() && snapshotTime / kMinute > stepsMinutes && idle) {
    step_saveFile();
    snapshotTime = 0;
  }
  if (workspaceTime / kMinute > kWorkspaceMinutes && idle) {
    hwndplace.save();
    if (irf) irf->saveWorkSpace();
    workspaceTime = 0;
  }
  if (!saverBusy() && autosaveTime / kMinute > autosaveMinutes && idle) {
    saveFile();
    autosaveTime = 0;
  }
  if (!saverBusy() && scriptTime / kMinute > kScriptMinutes && idle) {
    if (script && script->state == 3) saveScriptFile();
    scriptTime = 0;
  }
}

void _autosave::saveFile() {
  Crumb crumb("_autosave::saveFile");
  const _DOCUMENT* d = currentDoc();
  if (!d) return;
  const std::wstring folder = getPath(false);
  if (folder.empty()) return;
  makeFolder(folder);
  deleteOldFiles(false);
  lastAutosavePath = folder + baseName(d->name) + L" " + getCurTimeWstring() + L".tsd";
  _savepsdthread& saver = mthr.savepsd;
  isAutosaving.store(true);
  saver.format = 1;
  if (!saver.savePsd_inBackground(lastAutosavePath)) {
    isAutosaving.store(false);
    return;
  }
  saveCrash(true);
}

void _autosave::step_saveFile() {
  Crumb crumb("_autosave::step_saveFile");
  const _DOCUMENT* d = currentDoc();
  if (!d) return;
  const std::wstring folder = getPath(true);
  if (folder.empty()) return;
  makeFolder(folder);
  deleteOldFiles(true);
  mthr.savepsd.saveJpg_inBackground(folder + baseName(d->name) + L" " + getCurTimeWstring() + L".jpg");
}

void _autosave::saveScriptFile() {
  // pending: _script::save of the running recording to scriptFilePath() once the recorder keeps files
}

void _autosave::deleteOldFiles(bool steps) {
  Crumb crumb("_autosave::deleteOldFiles");
  const std::wstring ext = steps ? L".jpg" : L".tsd";
  const float wanted = (steps ? stepsMaxFiles : autosaveMaxFiles).max;
  // The settings keep at least 3; a damaged value still keeps the newest file.
  const size_t keep = wanted >= 1 && wanted < 1e6f ? size_t(wanted) : 1;
  std::vector<_datedfile> files;
  std::error_code ec;
  for (fs::directory_iterator it(fsPath(getPath(steps)), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (!isOwnFileName(stringToWstring(it->path().filename().string()), ext)) continue;
    files.push_back({it->path(), it->last_write_time(ec)});
  }
  if (files.size() < keep) return;
  std::sort(files.begin(), files.end(), [](const _datedfile& a, const _datedfile& b) {
    return a.time != b.time ? a.time < b.time : a.path < b.path;
  });
  // Room for the one about to be written, but the newest existing one stays whatever the count.
  const size_t drop = std::min(files.size() - keep + 1, files.size() - 1);
  for (size_t i = 0; i < drop; i++) fs::remove(files[i].path, ec);
}

void _autosave::saveCrash(bool pending) {
  const std::wstring file = crashMarkerPath();
  if (file.empty()) return;
  _atomicfile af(file);
  if (!af.ok()) return;
  const int32_t magic = kCrashMagic;
  const uint8_t flag = pending ? 1 : 0;
  af.write(&magic, 4);
  af.write(&flag, 1);
  fwriteWstringToFile(lastAutosavePath, af.f());
  af.commit();
}

void _autosave::loadCrash() {
  Crumb crumb("_autosave::loadCrash");
  FILE* f = _wfopen(crashMarkerPath(), L"rb");
  if (!f) return;
  bool pending = false;
  std::wstring path;
  const bool read = readCrashMarker(f, pending, path);
  std::fclose(f);
  if (!read) return;
  lastAutosavePath = path;
  if (!pending) return;
  // Only an autosave of this program is offered: a ".tsd" that exists in the autosave folder.
  std::error_code ec;
  const fs::path file = fsPath(path);
  if (getExtensionFromPath(path) != L".tsd" || !fs::is_regular_file(file, ec)) return;
  const fs::path folder = fs::weakly_canonical(fsPath(getPath(false)).parent_path(), ec);
  if (ec || fs::weakly_canonical(file, ec).parent_path() != folder || ec) return;
  if (MessageBoxW(0, L"Do you want to load the autosave?", L"Tessaro Studio", 4) != 1) return;
  if (!doc || tooManyDocuments()) return;
  if (!loadPicture(_openRequest{path})) return;
  // Saved under its own name the restored work would land in the autosave folder, where pruning
  // deletes it: without a path the next Save asks where to put it.
  _DOCUMENT& d = doc[cd];
  d.name = L"Restored.tsd";
  d.path.clear();
  markOpenedDocumentWindows();
}

void _autosave::loadScriptCrash() {
  // pending: loads scriptFilePath() into the recorder, shows window 53 and renames the file with
  // the time once the recorder reads files; until then the file stays where it is
}

void _autosave::deleteScriptFile() { myDeleteFile(scriptFilePath()); }

void _autosave::chooseCustomFolder(bool steps) {
  std::wstring folder = chooseFolderDialog();
  if (folder.empty()) return;
  if (folder.back() != L'/') folder += L'/';
  // A uniquely named file created exclusively: nothing of the user's is touched.
  std::string probe = wstringToString(folder) + ".tessaro-write-test-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    MessageBoxW(0, L"Tessaro can't write files in this folder", L"Tessaro", 0);
    return;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  (steps ? stepsFolder : autosaveFolder) = folder;
  if (wnd) wnd[WND_SETTINGS].redraw = 1;
}
