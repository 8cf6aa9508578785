// Error trap: the breadcrumb of the current step, crash logs and the give-up path; the debug
// text overlay.
#pragma once
#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <string>

class _trycatch {
 public:
  int32_t errors = 0;    // failures counted towards the limit
  int32_t critical = 0;  // critical failures
  int32_t calls = 0;     // all calls of myCatch
  std::string trace = "start";

  _trycatch() { trace.reserve(1 << 16); }
  void addToStr(const char* name);
  void addToStrLabel(const char* label);
  void addToStrInt(const char* name, int value, bool newline);
  void addToStrFloat(const char* name, float value, bool newline);
  void popBack();
  void myCatch(const char* place);
  void addInfo();
  void saveLogToFile();
};
extern _trycatch mtry;

// The running function's name on the breadcrumb for as long as it runs; a null name adds nothing.
class Crumb {
 public:
  explicit Crumb(const char* name) : on_(name != nullptr) {
    if (on_) mtry.addToStr(name);
  }
  ~Crumb() {
    if (on_) mtry.popBack();
  }
  Crumb(const Crumb&) = delete;
  Crumb& operator=(const Crumb&) = delete;

 private:
  bool on_;
};

// Process status after the program gave up on errors; a clean quit exits with 0.
constexpr int kErrorExitStatus = 1;

// Folder of the crash logs: the profile's "Logs/".
std::filesystem::path logsFolder();
// Log file name for a local time: "%Y-%m-%d.%X" with ':' and '.' turned into '-', plus ".txt".
std::wstring logFileName(const std::tm& local);
// A path for a recovery copy of a document named `name` in the profile's "Recovered/" folder
// that no existing file has; the name cannot leave that folder.
std::filesystem::path recoveryCopyPath(const std::wstring& name, const std::tm& local);

// Writes the breadcrumb to a crash log from a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT); catch (...) cannot see those. Call once the profile path is known.
void installCrashHandler();

class _mydebugline {
 public:
  std::wstring text;
  float age = 0;
};

class _mydebugprint {
 public:
  std::deque<_mydebugline> lines;  // newest first
  void add(std::wstring line);
  void mprint_i(int value);
  void mprint_f(float value);
  void mprint_s(const char* text);
  void drawStrokes();
};
extern _mydebugprint mydebugprint;

// Debug overlay lines; "%c", "%d", "%f" (cut to 10 characters, trailing zeros down to two
// decimals), "%s", "%ls"; any other "%" sequence is skipped.
void mprint(const char* format, ...);
void mprintw(const wchar_t* text);
void mprinti(int value);
void mprintf(float value);
