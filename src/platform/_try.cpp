// Error trap: breadcrumb, crash logs, give-up path and debug overlay (declared in _try.h).
#include "platform/_try.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "files/_tsd.h"
#include "platform/_fps.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"

namespace fs = std::filesystem;

// ---- breadcrumb ---------------------------------------------------------------------------

void _trycatch::addToStr(const char* name) {
  // Each name opens a new line, so popBack can later cut the trace back to the line break placed
  // here; Crumb relies on this pairing.
  trace += '\n';
  trace += name;
}

// A label stays on the current line, so the next popBack removes it together with the name it
// follows.
void _trycatch::addToStrLabel(const char* label) {
  trace += ' ';
  trace += label;
}

// With newline false the pair joins the current line, e.g. " x=5" after the last name.
void _trycatch::addToStrInt(const char* name, int value, bool newline) {
  if (newline) trace += '\n';
  trace += ' ';
  trace += name;
  trace += '=';
  trace += std::to_string(value);
}

// "%f" always gives six decimals, so 1.5 becomes " w=1.500000".
void _trycatch::addToStrFloat(const char* name, float value, bool newline) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", value);
  if (newline) trace += '\n';
  trace += ' ';
  trace += name;
  trace += '=';
  trace += buf;
}

// "start\nfoo\nbar" becomes "start\nfoo"; "\n Idle:", whose only break is at position 0, becomes
// "\n".
void _trycatch::popBack() {
  if (trace.size() < 2) return;
  // back to the last line break, never below the first character
  const size_t cut = trace.rfind('\n');
  trace.resize(cut != std::string::npos && cut >= 1 ? cut : 1);
}

// ---- state dump ---------------------------------------------------------------------------

namespace {
// Thrown by need on a null pointer and caught by the group in addInfo that asked, so an absent
// object skips only the rest of its group.
struct missing : std::exception {};
template <class T>
T* need(T* p) {
  if (!p) throw missing();
  return p;
}
}  // namespace

// Five groups, separated by "\n ", each in its own try: values written before a failure stay in
// the trace and the next group still runs.
void _trycatch::addInfo() {
  auto blank = [this] { trace += "\n "; };
  // Every value is cast to int and starts its own line.
  auto val = [this](const char* n, long long v) { addToStrInt(n, int(v), true); };
  blank();
  try {
    val("mousex", (long long)mousex);
    val("mousey", (long long)mousey);
    val("WindowWidth", WindowWidth);
    val("WindowHeight", WindowHeight);
    val("CB", currentBrush);
    val("tool", tool);
    val("maintool", maintool);
    // A null wacom ends the first group here, after the seven globals above are already written.
    val("mbuttondown", need(wacom)->buttonDown.load());
  } catch (...) {
  }
  blank();
  try {
    _INTERFACE* i = need(irf);
    val("irf infinitytool", i->infinitytool);
    val("irf tooloptions", i->tooloptions);
    val("irf somemenu", i->somemenu);
    val("irf curidw", i->curidw);
    val("irf aw", i->activeWnd);
    val("irf curbrprev", i->curbrprev);
    val("irf cursheetgroup", i->cursheetgroup);
    val("irf brform_activeitem", i->brform_activeitem);
    val("irf brushesactivegroup", i->brushesactivegroup);
  } catch (...) {
  }
  blank();
  try {
    _brush* b = need(brush);
    val("brush bristle", b->vorsOn);
    val("brush brmode", b->brMode);
    val("brush mask", b->doubleBrushOn);
    val("brush texture", b->textureOn);
  } catch (...) {
  }
  blank();
  try {
    // A cd outside 0..10 is treated like an absent document, the same range repairStroke and
    // myCatch check.
    if (cd < 0 || cd > 10) throw missing();
    _DOCUMENT& d = need(doc)[cd];
    val("CL", d.CL);
    val("cd", cd);
    val("ctrlz_num", d.undoHistory.num);
    val("ctrlz_size", d.undoHistory.size);
    val("numOflayers", d.numOflayers);
    val("docWidth", d.canvas.width);
    val("docHeight", d.canvas.height);
    val("docPutx1", d.canvas.docPutx1);
    val("docPuty1", d.canvas.docPuty1);
    val("docPutx2", d.canvas.docPutx2);
    val("docPuty2", d.canvas.docPuty2);
  } catch (...) {
  }
  blank();
  try {
    // cm is written before mazok is checked, so it survives a null mazok; only mazok[0] is dumped.
    val("cm", cm);
    _mazok& m = need(mazok)[0];
    val("cursor", m.cursor);
    val("drawLimit", m.drawLimit);
  } catch (...) {
  }
  blank();
}

// ---- crash log ----------------------------------------------------------------------------

fs::path logsFolder() { return spineProfilePath() / "Logs"; }

// For a local time whose %X gives 14:07:09 on 2024-03-05, "2024-03-05.14:07:09" becomes
// "2024-03-05-14-07-09.txt". If the text does not fit in 80 characters, wcsftime returns 0 and the
// name is just ".txt".
std::wstring logFileName(const std::tm& local) {
  wchar_t buf[80];
  size_t n = std::wcsftime(buf, 80, L"%Y-%m-%d.%X", &local);
  std::wstring name(buf, n);
  for (auto& c : name)
    if (c == L':' || c == L'.') c = L'-';
  return name + L".txt";
}

static std::tm localNow() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// The dump is appended to trace itself before the write. Failures in the dump and in the file work
// are both swallowed, so myCatch always goes on.
void _trycatch::saveLogToFile() {
  try {
    addInfo();
  } catch (...) {
  }
  try {
    fs::path dir = logsFolder();
    std::error_code ec;
    // The error_code form does not throw; a folder that cannot be made only shows up as fopen
    // failing below.
    fs::create_directories(dir, ec);
    fs::path file = dir / logFileName(localNow());
    // One log per second at most: the first failure of that second wins.
    if (FILE* existing = std::fopen(file.c_str(), "rb")) {
      std::fclose(existing);
      return;
    }
    FILE* f = std::fopen(file.c_str(), "wb");
    // Without a writable file the log is lost silently.
    if (!f) return;
    std::fwrite(trace.data(), 1, trace.size(), f);
    std::fclose(f);
  } catch (...) {
  }
}

// ---- recovery copies ------------------------------------------------------------------------

fs::path recoveryCopyPath(const std::wstring& name, const std::tm& local) {
  // Keep only the last path component and no control characters, so the copy stays inside
  // the folder whatever the document's name holds.
  std::wstring base = name;
  // Both separators count, so "..\\a/b.tsd" keeps only "b.tsd".
  size_t slash = base.find_last_of(L"/\\");
  if (slash != std::wstring::npos) base = base.substr(slash + 1);
  std::wstring clean;
  for (wchar_t c : base)
    if (c >= 32 && c != 127) clean += c;
  while (!clean.empty() && (clean.front() == L'.' || clean.front() == L' ')) clean.erase(0, 1);
  if (clean.empty()) clean = L"Untitled";
  if (clean.size() > 100) clean.resize(100);
  std::wstring stamp = logFileName(local);
  // The stamp is the log name without its extension, e.g. "2024-03-05-14-07-09".
  stamp.resize(stamp.size() - 4);  // without ".txt"
  fs::path dir = spineProfilePath() / "Recovered";
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The first try has no number, e.g. "Pic (recovered 2024-03-05-14-07-09).tsd"; later tries add "
  // 2", " 3" and so on until a name is free.
  for (int n = 1;; ++n) {
    std::wstring file = clean + L" (recovered " + stamp + (n > 1 ? L" " + std::to_wstring(n) : L"") + L").tsd";
    fs::path p = dir / file;
    if (!fs::exists(p, ec)) return p;
  }
}

// ---- failure handler ------------------------------------------------------------------------

static void repairStroke() {
  // After startDraw threw, the current document's stroke state and both stroke objects are put
  // back to idle, so the next step starts without a stroke.
  std::printf("\n -----------TRY FIX---------\n ");
  if (doc && cd >= 0 && cd <= 10) {
    _DOCUMENT& d = doc[cd];
    d.clearLdataf();
    d.refresh();
    d.canvas.drawSubImage();
    d.canvas.strokeActive.exchange(0);
  }
  if (mazok) {
    for (int k = 0; k < 2; ++k) {
      _mazok& m = mazok[k];
      m.resetToIdle();
      m.active.exchange(0);
      emptyRect(m.strokeRect);
      emptyRect(m.prevDabRect);
      m.touched.clear();
    }
  }
}

// Each byte becomes one wide character with no UTF-8 decoding, so a multi-byte character turns
// into several.
static std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Shows the message, offers recovery copies, saves the workspace and ends the process. std::_Exit
// runs no destructors or atexit handlers, hence the flush just before it.
[[noreturn]] static void giveUp() {
  std::wstring msg = L"Critical ERROR. See details in " + logsFolder().wstring() +
                     L"/\n Try to save your work...";
  MessageBoxW(0, msg.c_str(), L"Error", 0);
  // Documents in an unknown state are never written over their own files: each one the user
  // wants kept goes to a new recovery copy in the profile.
  if (doc) {
    int savedCd = cd;
    // Only slots 1 to 9 are offered, and only documents with layers and modifiedState 2.
    for (int slot = 1; slot <= 9; ++slot) {
      try {
        _DOCUMENT& d = doc[slot];
        if (!d.layers || d.modifiedState != 2) continue;
        std::wstring q = L"Save " + d.name + L" ?";
        // Only an answer of 1 saves the document.
        if (MessageBoxW(0, q.c_str(), L"save", 4) != 1) continue;
        // saveTsdFormat writes the document at cd, so cd points at the slot for the save and is
        // restored afterwards, on failure as well.
        cd = slot;
        fs::path target = recoveryCopyPath(d.name, localNow());
        bool ok = saveTsdFormat(target.wstring().c_str());
        cd = savedCd;
        if (!ok) MessageBoxW(0, L"Failed to save this file", L"Error", 0);
        else std::fprintf(stderr, "Recovery copy: %s\n", target.c_str());
      } catch (...) {
        cd = savedCd;
        MessageBoxW(0, L"Failed to save this file", L"Error", 0);
      }
    }
  }
  try {
    // The workspace is saved whatever happened with the documents.
    if (irf) irf->saveWorkSpace();
  } catch (...) {
  }
  std::fflush(nullptr);
  std::_Exit(kErrorExitStatus);
}

// Each call counts, then applies the place's rule. "CRITICAL" and "ERROR" (MyIdle's outer catch)
// give up in the same call. "drawWnds", "render" and "cutdFast" take their error back, so only
// calls rises and the 101st such call gives up. Any other place gives up on its 11th counted
// error.
void _trycatch::myCatch(const char* place) {
  errors++;
  calls++;
  // Printed before saveLogToFile appends the state dump, so stdout gets the breadcrumb alone.
  std::printf("ERROR\n %s\n\n", trace.c_str());
  std::fflush(stdout);
  saveLogToFile();
  std::string p = place ? place : "";
  if (p == "CRITICAL" || p == "ERROR") critical++;
  if (p == "drawWnds") {
    errors--;
    // With a null wnd nothing is cleared; otherwise the redraw flag of windows 0 to 79 is cleared.
    if (wnd)
      for (int i = 0; i < 80; ++i) wnd[i].redraw = 0;
  }
  if (p == "cutdFast" || p == "render") errors--;
  if (p == "layerToData" && doc && cd >= 0 && cd <= 10) doc[cd].needRedraw.exchange(0);
  if (p == "startDraw") repairStroke();
  if (critical > 0 || errors > 10 || calls > 100) giveUp();
}

// ---- crash signal handler -------------------------------------------------------------------

namespace {
// Filled by installCrashHandler, so the handler only copies bytes.
char crashDir[4096];
// The UTC offset is taken once at install, because the handler cannot call localtime; a later
// daylight-saving change shifts crash names by that hour.
long crashGmtOffset = 0;
// An alternate stack lets the handler run even when the fault was a stack overflow.
void* crashStack = nullptr;

// Writes s without allocating; safe inside a signal handler.
void writeAll(int fd, const char* s, size_t n) {
  // write may take only part of the buffer; the loop goes on from where it stopped, and an error
  // or a zero write ends it.
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}
void writeStr(int fd, const char* s) { writeAll(fd, s, std::strlen(s)); }

// Digits are collected backwards, padded with zeros to width, then copied forwards: 7 with width 2
// gives "07". No terminator is written; the result points just past the last digit.
char* putNum(char* p, long v, int width) {
  char tmp[24];
  int n = 0;
  do {
    tmp[n++] = char('0' + v % 10);
    v /= 10;
  } while (v > 0 && n < 23);
  while (n < width) tmp[n++] = '0';
  while (n > 0) *p++ = tmp[--n];
  return p;
}

// Civil date from days since 1970-01-01 (proleptic Gregorian), integer arithmetic only.
void civil(long z, long& y, long& m, long& d) {
  // Shifts the epoch to 0000-03-01 so each year starts in March and the leap day comes last.
  // Traced for z = 0: era 4, doe 135080, yoe 369, doy 306, mp 10, giving 1970-01-01.
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

// The path is built without allocating: crashDir, then the local date and time, e.g.
// ".../Logs/2024-03-05-14-07-09-crash.txt". crashDir is kept under 4032 bytes, so the fixed suffix
// fits the 4200-byte buffer.
void onFatalSignal(int sig) {
  char path[4200];
  char* p = path;
  for (const char* s = crashDir; *s; ++s) *p++ = *s;
  // Local time is UTC plus the stored offset. A negative remainder, for times before 1970, is
  // moved into the previous day.
  long t = long(time(nullptr)) + crashGmtOffset;
  long days = t / 86400, secs = t % 86400;
  if (secs < 0) {
    secs += 86400;
    days--;
  }
  long y, m, d;
  civil(days, y, m, d);
  p = putNum(p, y, 4); *p++ = '-';
  p = putNum(p, m, 2); *p++ = '-';
  p = putNum(p, d, 2); *p++ = '-';
  p = putNum(p, secs / 3600, 2); *p++ = '-';
  p = putNum(p, secs / 60 % 60, 2); *p++ = '-';
  p = putNum(p, secs % 60, 2);
  const char* ext = "-crash.txt";
  while (*ext) *p++ = *ext++;
  *p = 0;
  // If the file cannot be opened, fd is -1 and the text goes to stderr only.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const char* head = "Fatal signal ";
  const char* name = signalName(sig);
  // The breadcrumb buffer is reserved up front, so its pointer stays valid here.
  const char* tr = mtry.trace.data();
  size_t tn = mtry.trace.size();
  // The same text goes to the file and to stderr (descriptor 2).
  for (int out : {fd, 2}) {
    if (out < 0) continue;
    writeStr(out, head);
    writeStr(out, name);
    writeStr(out, "\n");
    writeAll(out, tr, tn);
    writeStr(out, "\n");
  }
  if (fd >= 0) ::close(fd);
  // The path is reported only when the file was opened.
  if (fd >= 0) {
    writeStr(2, "Crash log: ");
    writeStr(2, path);
    writeStr(2, "\n");
  }
  // The handler was installed with SA_RESETHAND: re-raise for the default action and status.
  ::raise(sig);
}
}  // namespace

void installCrashHandler() {
  std::string dir = logsFolder().string() + "/";
  std::error_code ec;
  fs::create_directories(logsFolder(), ec);
  // A folder name too long for the buffer is dropped, so crash logs then land in the working
  // folder under the bare file name.
  if (dir.size() >= sizeof crashDir - 64) dir.clear();
  std::memcpy(crashDir, dir.c_str(), dir.size() + 1);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  crashGmtOffset = local.tm_gmtoff;
  // The 64 KiB alternate stack is allocated once; later calls only reinstall the handlers.
  if (!crashStack) {
    size_t size = 1 << 16;
    crashStack = std::malloc(size);
    stack_t ss{};
    ss.ss_sp = crashStack;
    ss.ss_size = size;
    sigaltstack(&ss, nullptr);
  }
  struct sigaction sa {};
  sa.sa_handler = onFatalSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
}

// ---- debug overlay --------------------------------------------------------------------------

static std::wstring formatFloat(double v) {
  // 2.5 gives "2.500000" and then "2.50"; 12345678.9 is cut to "12345678.9", leaving only one
  // decimal to trim, so it stays as it is.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  std::string s(buf);
  if (s.size() > 10) s.resize(10);
  size_t dot = s.find('.');
  if (dot != std::string::npos)
    while (s.size() > dot + 3 && s.back() == '0') s.pop_back();
  return widen(s);
}

// New lines go to the front with age 0, which drawStrokes relies on.
void _mydebugprint::add(std::wstring line) { lines.push_front(_mydebugline{std::move(line), 0}); }
void _mydebugprint::mprint_i(int value) { add(std::to_wstring(value)); }
void _mydebugprint::mprint_f(float value) { add(formatFloat(value)); }
void _mydebugprint::mprint_s(const char* text) { add(widen(text ? text : "")); }

// A float reaches a variadic call as a double and a char as an int, hence these va_arg types. An
// unknown specifier consumes no argument.
void mprint(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::wstring out;
  for (const char* p = format; p && *p; ++p) {
    if (*p != '%') {
      out += wchar_t((unsigned char)*p);
      continue;
    }
    ++p;
    if (*p == 'c') out += wchar_t(va_arg(ap, int));
    else if (*p == 'd') out += std::to_wstring(va_arg(ap, int));
    else if (*p == 'f') out += formatFloat(va_arg(ap, double));
    else if (*p == 's') {
      const char* s = va_arg(ap, const char*);
      out += widen(s ? s : "");
    } else if (*p == 'l' && p[1] == 's') {
      ++p;
      const wchar_t* s = va_arg(ap, const wchar_t*);
      out += s ? s : L"";
    } else if (*p == 0) {
      break;
    }
  }
  va_end(ap);
  mydebugprint.add(std::move(out));
}

void mprintw(const wchar_t* text) { mprint("%ls", text); }
void mprinti(int value) { mydebugprint.mprint_i(value); }
void mprintf(float value) { mydebugprint.mprint_f(value); }

// The pointer in the top-left 100 by 300 area with no button held clears all lines. Otherwise each
// line ages by FPSherz per call.
void _mydebugprint::drawStrokes() {
  if (lines.empty()) return;
  if (mousex < 100 && mousey < 300 && !(wacom && wacom->buttonDown.load())) {
    lines.clear();
    return;
  }
  // pending: draws the panel at (0, 6), 150 wide and 20 pixels per line, and the lines at
  // x 20, y 20 + 16 j in the top bar's font, through the interface drawing primitives
  for (auto& l : lines) l.age += float(FPSherz);
  // At most one line older than 2 goes per call, the first found from the newest end; the break is
  // needed because erase invalidates the iterator.
  for (auto it = lines.begin(); it != lines.end(); ++it) {
    if (it->age > 2.0f) {
      lines.erase(it);
      break;
    }
  }
  // Past 50 lines the oldest are dropped down to 47.
  if (lines.size() > 50) lines.resize(47);
}
