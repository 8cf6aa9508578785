// The check for a newer version (declared in _update.h).
#include "platform/_update.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "_includes.h"

// Passed to posix_spawnp so curl inherits the program's environment.
extern char** environ;

namespace {
// The program's version, written with two digits after the point: with the six-digit date the
// line has 20 characters and the check's 19 leave out the date's last digit.
constexpr char kProgramVersion[] = "0.10";

struct _versionline {
  // Twenty characters plus the terminator.
  wchar_t text[21] = {};
};

// "Version: 0.10-yymmdd" from the compiler's date ("Mmm dd yyyy", the day padded with a space).
constexpr _versionline versionLine(const char* date) {
  _versionline v;
  int n = 0;
  for (const char* p = "Version: "; *p; p++) v.text[n++] = wchar_t(*p);
  for (const char* p = kProgramVersion; *p; p++) v.text[n++] = wchar_t(*p);
  v.text[n++] = L'-';
  constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int month = 0;
  // An unrecognised month leaves 0 and is written as "00".
  for (int m = 0; m < 12; m++)
    if (date[0] == kMonths[3 * m] && date[1] == kMonths[3 * m + 1] && date[2] == kMonths[3 * m + 2]) month = m + 1;
  // "Mar  5 2024" gives year "24", month "03" and day "05" (the padding space turned into '0'):
  // "Version: 0.10-240305".
  v.text[n++] = wchar_t(date[9]);
  v.text[n++] = wchar_t(date[10]);
  v.text[n++] = wchar_t(L'0' + month / 10);
  v.text[n++] = wchar_t(L'0' + month % 10);
  v.text[n++] = date[4] == ' ' ? L'0' : wchar_t(date[4]);
  v.text[n++] = wchar_t(date[5]);
  return v;
}

constexpr _versionline kVersionLine = versionLine(__DATE__);
// Proves at compile time that the line is exactly 20 characters.
static_assert(kVersionLine.text[19] != 0 && kVersionLine.text[20] == 0);
}  // namespace

const wchar_t* const version = kVersionLine.text;
bool forceCheackVersion = false;
std::wstring helpPageAddress = stringToWstring(TESSARO_HELP_URL);
std::wstring downloadPageAddress = stringToWstring(TESSARO_DOWNLOAD_URL);

namespace {
std::thread downloader;
std::atomic<int> downloadState{0};  // 0 idle, 1 running, 2 done, 3 failed
std::atomic<pid_t> downloadPid{0};
bool autoCheckMade = false;

std::filesystem::path versionFile() { return spineProfilePath() / "version.ini"; }

// curl writes to target plus ".part". Only a clean exit within the size limit renames it onto
// target; any failure removes the part file. The final state is 2 or 3.
void downloadThread(std::string url, std::filesystem::path target) {
  std::filesystem::path part = target;
  part += ".part";
  std::vector<std::string> args = versionDownloadArgs(url, part.string());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  bool ok = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
  if (ok) {
    // Published so updateStop can terminate curl; a curl killed by a signal fails the WIFEXITED
    // test below.
    downloadPid.store(pid);
    int status = 0;
    ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    downloadPid.store(0);
  }
  std::error_code ec;
  // The size limit is checked again here: a server that sends no length passes curl's own check.
  if (ok) ok = std::filesystem::file_size(part, ec) <= uintmax_t(kVersionFileMaxBytes) && !ec;
  if (ok) std::filesystem::rename(part, target, ec), ok = !ec;
  if (!ok) std::filesystem::remove(part, ec);
  downloadState.store(ok ? 2 : 3);
}
}  // namespace

std::vector<std::string> versionDownloadArgs(const std::string& url, const std::string& target) {
  // "--" ends the options, so an address starting with '-' is never read as one.
  return {"curl",        "--silent", "--fail",      "--location",   "--proto",
          "=https",      "--proto-redir", "=https", "--max-time",   "60",
          "--max-filesize", std::to_string(kVersionFileMaxBytes), "--output", target, "--", url};
}

bool versionLineIsCurrent(const std::wstring& line) {
  std::wstring builtIn(version);
  if (line.size() < 19) return false;
  return line.compare(0, 19, builtIn, 0, 19) == 0;
}

bool updateCheckAvailable() { return opt.versionFileUrl.rfind(L"https://", 0) == 0; }

void downloadVersion() {
  std::string url = wstringToString(opt.versionFileUrl);
  // Only HTTPS addresses are fetched; without an address the check is off.
  if (!updateCheckAvailable() || downloadState.load() == 1) {
    // A download that is already running is left alone with no report; an unusable address is
    // reported as a failed download at once.
    if (downloadState.load() != 1) macCheckVersion(false);
    return;
  }
  // The previous, finished thread must be joined first: assigning to a joinable std::thread
  // terminates the program.
  if (downloader.joinable()) downloader.join();
  downloadState.store(1);
  downloader = std::thread(downloadThread, url, versionFile());
}

void CheackVersion(bool force) {
  if (force) forceCheackVersion = true;
  downloadVersion();
}

void updatePoll() {
  int s = downloadState.load();
  // Only a finished download (2 or 3) is taken; the state goes back to 0 before the evaluation, on
  // the calling thread.
  if (s != 2 && s != 3) return;
  downloadState.store(0);
  if (downloader.joinable()) downloader.join();
  macCheckVersion(s == 2);
}

void updateStop() {
  // After SIGTERM the thread sees a failed curl, cleans up and stores 3, which is then reset to 0.
  if (pid_t pid = downloadPid.load(); pid > 0) kill(pid, SIGTERM);
  if (downloader.joinable()) downloader.join();
  downloadState.store(0);
}

void macCheckVersion(bool downloaded) {
  if (!downloaded) {
    if (forceCheackVersion) MessageBoxW(0, L"No internet connection or server not respond", L"Tessaro", 0);
    return;
  }
  std::FILE* f = std::fopen(versionFile().c_str(), "r");
  if (!f) return;
  char buf[1024] = {};
  // Only the first line, at most 1023 bytes, is read.
  bool got = std::fgets(buf, sizeof buf, f) != nullptr;
  std::fclose(f);
  if (!got) return;
  std::string line(buf);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::wstring first = stringToWstring(line).substr(0, 254);
  // A line shorter than 19 characters never counts as current, so it also opens the notice.
  if (!versionLineIsCurrent(first)) {
    showNewVersionNotice();
  } else if (forceCheackVersion) {
    MessageBoxW(0, L"You have the latest version", L"Tessaro", 0);
  }
}

void CheckFromInet() {
  if (autoCheckMade || opt.versionFileUrl.empty()) return;
  // About one call in 350 reaches the idle test. When it passes, one in five starts a download,
  // and either way no further automatic check happens in this run.
  if (std::rand() % 350 != 1) return;
  bool idle = !(script && script->state == 0) && (!irf || (irf->somemenu & 0xFFFF) == 0xFFFF) &&
              (!wacom || wacom->buttonDown.load() == 0);
  // pending: a held keyboard shortcut also defers the check once the interface keeps that flag
  if (!idle) return;
  if (std::rand() % 5 == 1) downloadVersion();
  autoCheckMade = true;
}

std::wstring _options::defaultVersionFileUrl() { return stringToWstring(TESSARO_VERSION_URL); }
