// Shared helpers the whole program is written against: Windows-style shims, string conversions,
// number and time texts, paths into the profile and resource folders, file and folder
// operations, folder listings, the file string and file boolean fields of every own file format,
// atomic file writing, the dialog and message-box entry points, and the main window placement.
//
// Paths. Every path is a wide string (UTF-32) and goes to the operating system as UTF-8.
// `appPath`/`appPathExe`/`getExePath` return a fresh string per call, so two results can be used
// together and from any thread; `strPath` (per thread) also keeps the last result for code that
// reads it right after the call. Names read from the disk that are not valid UTF-8 are kept
// byte-exact: each bad byte b becomes the character U+DC00 + b and converts back to b.
//
// Writing files. Never write a file of the profile in place. Use `_atomicfile`:
//
//     _atomicfile af(appPath(L"Data/opt.dat"));
//     if (!af.ok()) { ...report af.error()... }
//     fwrite(&v, 4, 1, af.f());  fwriteWstringToFile(name, af.f());   // any stdio writes
//     if (!af.commit()) { ...report af.error(); the old file is untouched... }
//
// The data goes to a temporary file in the target's folder; `commit` checks that every write
// succeeded, flushes it to the disk and renames it over the target. Without a successful
// `commit` (an early return, an exception, a failed write) the target keeps its old content and
// the temporary file is removed.
//
// File strings: int32 count N, then N little-endian 16-bit units. Characters above U+FFFF are
// stored as UTF-16 surrogate pairs (two units) and read back whole. A count that runs past the end
// of the file is refused before anything is allocated.
//
// Dialogs and message boxes all go through one answer provider (`setDialogProvider`); the
// default shows GTK dialogs (SDL's message box when GTK cannot start) and tests install scripted
// answers. A message box never answers "Yes" by itself: an unknown box type shows an OK box and
// answers 0, and a box that cannot be shown answers OK / No / Cancel.
//
// Defined in:
//   _globalFUNC-math.cpp     arithmetic and plane geometry
//   _globalFUNC-colour.cpp   colour conversions, buffer sampling and resizing
//   _globalFUNC-strings.cpp  string, number and time texts
//   _globalFUNC-files.cpp    opening files, atomic writes, file fields
//   _globalFUNC-paths.cpp    profile and resource paths, file operations
//   _globalFUNC-dialogs.cpp  message boxes and file panels (one answer provider)
//   _globalFUNC-gtk.cpp      the GTK dialogs behind them
//   _globalFUNC-sdlwin.cpp   window frame, screen bounds, pointer
//   _globalFUNC-wplace.cpp   the main window placement file
//   _globalFUNC-shims.cpp    OpenGL helpers and system folders
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#if __has_include("_globalMATH.h")
#include "_globalMATH.h"
#endif

// ---------------------------------------------------------------------------------------------
// String conversions
// ---------------------------------------------------------------------------------------------

// UTF-32 -> UTF-8. Never throws: U+DC80..U+DCFF give back the raw byte they stand for, other
// surrogates and values outside Unicode become U+FFFD.
std::string wstringToString(const std::wstring& w);
// UTF-8 -> UTF-32. Never throws: every byte that is not part of a valid sequence becomes
// U+DC00 + byte, so any file name from the disk survives a round trip unchanged.
std::wstring stringToWstring(const std::string& s);
// UTF-8 -> UTF-32 for texts the program shows (language and tip files): a malformed sequence
// becomes U+FFFD instead of stopping the load.
std::wstring utf8ToWstringShown(const std::string& s);
// Low 8 bits of every character.
std::string wstringToStringMy(const std::wstring& w);
// Bytes read in the KOI8-R code page.
std::wstring stringToWstringMy(const std::string& s);
// Newly allocated (new[]) terminated copies the caller frees with delete[]. UTF-8 both ways.
char* WcharToChar(const wchar_t* w);
wchar_t* charToWChar(const char* s);

// ---------------------------------------------------------------------------------------------
// Numbers and texts
// ---------------------------------------------------------------------------------------------

int _wtoi(const wchar_t* s);  // wcstol rules, 0 when there is no number
inline int _wtoi(const std::wstring& s) { return _wtoi(s.c_str()); }
double _wtof(const wchar_t* s);  // wcstod rules
inline double _wtof(const std::wstring& s) { return _wtof(s.c_str()); }
float wstringToFloat(const std::wstring& s);
std::wstring intToWstringMy(int v);
// Slider text of a value, newly allocated wchar_t[100] the caller frees with delete[]: the
// integer part, then (unless onlyInt or v >= 100) one decimal from 10 up, two below 10. Decimals
// are cut, never rounded up.
wchar_t* floatToChar(float v, bool onlyInt);

// ---------------------------------------------------------------------------------------------
// Clock and dates
// ---------------------------------------------------------------------------------------------

int timeGetTime();  // milliseconds since the process clock started
void getCurrentMonthAndDay(int& month, int& day);  // month 0..11, day 1..31, local time
// asctime form with spaces and colons as "-", e.g. Sun-Dec-13-16-08-03-2026.
std::wstring getCurTimeWstring();
std::wstring getCurTimeWstring(const std::tm& t);
// -YYYY-MM-DD-hh-mm-ss of the local time.
std::wstring getCurTimeCifriWstring();
std::wstring getCurTimeCifriWstring(const std::tm& t);

// ---------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------

// fopen of a wide path and mode. Null (errno EINVAL) for an empty path or one holding a NUL.
// To write a whole file use _atomicfile instead.
FILE* _wfopen(const std::wstring& path, const std::wstring& mode);
bool FileExistsWchar(const std::wstring& path);
bool FileExistsChar(const char* path);
uint64_t myGetFileSize(const std::wstring& path);   // 0 when it cannot be read
int64_t getFileDateTime(const std::wstring& path);  // seconds since 1970; 0 when missing

// Writes a file through a temporary file in the same folder (see the top of this header).
class _atomicfile {
 public:
  explicit _atomicfile(const std::wstring& path);
  ~_atomicfile();
  _atomicfile(const _atomicfile&) = delete;
  _atomicfile& operator=(const _atomicfile&) = delete;

  bool ok() const { return f_ != nullptr && !failed_; }
  FILE* f() const { return f_; }
  bool write(const void* data, size_t bytes);  // checked fwrite
  void fail() { failed_ = true; }               // give up: commit will refuse
  bool commit();                                // true when the target now holds the new data
  const std::string& error() const { return error_; }

 private:
  void discard();
  std::string target_, temp_, error_;
  FILE* f_ = nullptr;
  bool failed_ = false, done_ = false;
};

// Writes bytes as a whole file atomically; false (file untouched) on any failure.
bool writeWholeFile(const std::wstring& path, const void* data, size_t bytes);

// ---------------------------------------------------------------------------------------------
// File fields shared by every own file format (little-endian)
// ---------------------------------------------------------------------------------------------

// Bytes from the stream's position to its end; -1 when the stream cannot seek.
long long fileBytesLeft(FILE* f);
// Gives the bytes written, 4 + 2 * (16-bit units).
int fwriteWstringToFile(const std::wstring& s, FILE* f);
// Gives 4 + 2 * (units of the string it leaves); 4 when the stored count is 0 (the destination
// keeps its value) or negative (the destination is emptied). A unit 0 ends the string; the units
// after it are still consumed. A count that runs past the end of the file gives 0, leaves the
// destination unchanged and puts the stream at its end, so the caller's next read fails.
int freadWstringFromFile(std::wstring& s, FILE* f);
// One int32 1/0; size and count are ignored.
void fwriteb(const bool* b, size_t size, size_t count, FILE* f);
// One int32; any non-zero value reads true, missing bytes read false.
void freadb(bool* b, size_t size, size_t count, FILE* f);
inline int sizeofBooL() { return 4; }

// ---------------------------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------------------------

extern std::wstring profilePath;          // profile folder with a trailing "/", set by GETProfilePath
extern thread_local std::wstring strPath;  // the last result of appPath/appPathExe on this thread

// Sets profilePath and makes sure the profile folder exists.
void GETProfilePath();
// Profile folder + relative path ("Data/opt.dat"); empty when no profile folder is known.
std::wstring appPath(const std::wstring& rel);
// Resource folder + resource name ("/Defaults/ccor.tsrcc").
std::wstring appPathExe(const std::wstring& name);
std::wstring getExePath(const std::wstring& name);

// Taking paths apart; "/" and "\" are both separators.
std::wstring getFilenameFromPath(const std::wstring& p);
void otrezatPath(std::wstring& p);
std::wstring deleteFilenameFromPath(const std::wstring& p);
std::wstring deleteFilenameFromPath_withSlash(const std::wstring& p);
std::wstring getFolderFromPathstring(const std::wstring& p);
std::wstring deleteExtensionFromPath(const std::wstring& p);
std::wstring getExtensionFromPath(const std::wstring& p);
std::wstring getExtensionFromPath_nodot(const std::wstring& p);
// A random decimal number followed by suffix that no earlier call of the process gave and,
// when folder is given, that names no existing entry of that folder.
std::wstring createRandomName(const std::wstring& suffix, const std::wstring& folder = L"");
// A name typed or read that becomes one file or folder name: not empty, no separator, no
// control character, not starting with a dot (so neither "." nor ".."), a whole character
// everywhere and at most 255 bytes as UTF-8. Callers still keep the joined path inside its folder.
bool isSafeNameComponent(const std::wstring& name);
// Text made into one file or folder name that passes isSafeNameComponent: separators, control
// characters and broken characters become "_", so does a leading dot, an empty text becomes "_",
// and a long text is cut at a character boundary to maxBytes as UTF-8.
std::wstring toSafeNameComponent(const std::wstring& text, size_t maxBytes = 200);
// folder + "/" + name for a new entry that a typed or read name makes inside a folder of the
// profile; empty when the name fails isSafeNameComponent or the joined path, links resolved, is
// not inside the profile folder (an existing link of that name pointing elsewhere, say).
std::wstring profileChildPath(const std::wstring& folder, const std::wstring& name);

// The system clipboard (the platform's clipboard bridge). Texts: a process-local one before the
// window exists.
void setClipBoard_os_text(const std::wstring& text);
std::wstring getClipBoard_os_text();
// Puts width x height pixels B, G, R, A on the clipboard as an image; converts the buffer in place.
void setClipBoard_os(int width, int height, uint8_t* pixels);
// Pastes the clipboard's image into the current document once its owner answers.
void getClipBoard_os();
bool isOsClipboardExist();
// The size of the clipboard's image is not asked for on this platform: 0, nothing written.
int getClipBoard_os_size(int* width, int* height);

// ---------------------------------------------------------------------------------------------
// File and folder operations
// ---------------------------------------------------------------------------------------------

// Whether a name the user typed may become one file or folder name: what isSafeNameComponent
// takes (not empty, no "/", "\\", NUL or control character, not "." or ".." and not starting with
// "." (hidden), whole characters, at most 255 bytes), and no listing wildcard "*". Callers show
// their own message for a refused name.
bool isValidFileName(const std::wstring& name);
bool myDeleteFile(const std::wstring& path);
bool myRenameFile(const std::wstring& from, const std::wstring& to);
bool myCreateFolder(const std::wstring& path);
bool isDirectoryExists(const std::wstring& path);
// Deletes a folder of the profile with everything in it. Links are removed, never followed; a
// folder outside the profile folder is refused. False, with a message, when the folder remains.
bool DeleteFolderFULL(const std::wstring& path);

// ---------------------------------------------------------------------------------------------
// Folder listings
// ---------------------------------------------------------------------------------------------
// The pattern is a folder path followed by "*" and a filter ("<profile>/Colors/Presets/*.dat"),
// or a plain folder path (every entry). Hidden entries never pass; others pass when their name
// ends with the filter's extension. Names are sorted by byte order.

struct _filelist {
  std::vector<std::wstring> names;
  size_t size() const { return names.size(); }
  const std::wstring& operator[](size_t i) const { return names[i]; }
};

int countupFilesInFolder(const std::wstring& pattern);
std::vector<std::wstring> createFileList(const std::wstring& pattern);
void createFileList(const std::wstring& pattern, _filelist& out);
// The subfolders of the pattern's folder part ("<profile>/Brush/Settings/*").
std::vector<std::wstring> createFolderList(const std::wstring& pattern);
void createFolderList(const std::wstring& pattern, _filelist& out, int& count);

// ---------------------------------------------------------------------------------------------
// Dialogs and message boxes
// ---------------------------------------------------------------------------------------------

enum class DialogKind {
  MessageBox,     // text, caption, type -> button
  Open,           // one file -> paths[0]
  OpenMulti,      // several files -> paths
  Folder,         // one folder -> paths[0]
  Save,           // plain save, name offered -> paths[0]
  SaveWithFormat, // save with the format chooser -> paths[0]
  SaveFastExport  // quick export, fixed format -> paths[0]
};

struct DialogRequest {
  DialogKind kind = DialogKind::MessageBox;
  std::string text, caption;  // message boxes, UTF-8
  int type = 0;               // message boxes: 0, 3 or 4
  std::wstring proposedName;  // save panels
  int format = 0, flag = 0;   // quick export: format 1 JPEG, else PNG
};

struct DialogAnswer {
  int button = 0;                   // message boxes: 1 Yes/Ok, 0 No, 2 Cancel
  std::vector<std::wstring> paths;  // file panels; empty when cancelled
};

using DialogProvider = std::function<DialogAnswer(const DialogRequest&)>;
// Installs the provider every dialog goes through (null restores the platform's own) and gives
// back the one that was installed.
DialogProvider setDialogProvider(DialogProvider p);
DialogAnswer askDialog(const DialogRequest& r);

// The platform's own dialogs (GTK 3, SDL message box as the fallback).
DialogAnswer platformDialog(const DialogRequest& r);

// type 0 "Ok" -> 1; 4 "No"/"Yes" -> 0/1; 3 "Cancel"/"No"/"Yes" -> 2/0/1.
int MessageBoxW(int owner, const std::wstring& text, const std::wstring& caption, int type);
int MessageBoxMy(int owner, const std::wstring& text, const std::wstring& caption, int type);
int MessageBoxA(int owner, const char* text, const char* caption, int type);
int messageBoxMac(const char* text, const char* caption, int type);

std::wstring myOpenDialog(const std::wstring& ext = L"", int flag = 0);
std::vector<std::wstring> myOpenDialogMulti(const std::wstring& text = L"");
std::wstring chooseFolderDialog();
// The name the save panel offers for ext and the current document's name, and whether the
// format chooser is shown.
std::wstring mySaveDialogName(const std::wstring& ext, const std::wstring& docName,
                              bool* withFormatChooser = nullptr);
std::wstring mySaveDialog(const std::wstring& ext);
// The quick-export panel, offering proposedName ("Untitled" when empty).
std::wstring BasicFileSave_jpgPng(int format, int flag, const std::wstring& proposedName = L"");

// ---------------------------------------------------------------------------------------------
// Main window placement, "Data/wplace.dat"
// ---------------------------------------------------------------------------------------------

// Main window frame and screen, in screen coordinates.
struct _placementrect {
  int x = 0, y = 0, width = 0, height = 0;
};

class _hwndplace {
 public:
  int x = 0, y = 0, width = 1024, height = 768;
  int screenx = 0, screeny = 0, screenwidth = 1024, screenheight = 768;
  bool maximized = false;

  _hwndplace() = default;
  void load();
  void save();

  // The file side of load/save, apart from the window: read gives false (and changes nothing)
  // when the file is missing; write is atomic.
  bool readFile(const std::wstring& path);
  bool writeFile(const std::wstring& path) const;

  // What load applies: the window frame, kept on the given screen, and the rectangle the
  // interface remembers (left, top, right, bottom), a little inside it unless maximised.
  _placementrect windowAfterLoad(const _placementrect& screen) const;
  void rememberedAfterLoad(const _placementrect& window, int64_t rect[4]) const;
  // What save stores: the window frame, or the remembered rectangle (then maximised) when the
  // window is far off screen, as when it is minimised.
  void takeFromWindow(const _placementrect& frame, const _placementrect& screen, bool maximised,
                      const int64_t remembered[4]);
};

extern _hwndplace hwndplace;

// A window rectangle moved and, when needed, shrunk so that it lies on the given screen.
_placementrect clampToScreen(_placementrect r, const _placementrect& screen);

// ---------------------------------------------------------------------------------------------
// Small shims
// ---------------------------------------------------------------------------------------------

inline float ScaleFactor() { return 1.0f; }
void myGetCursorPos();  // the pointer's position into mousex, mousey (platform view)
// Places the main window at x, y, width, height; the other arguments are ignored.
void SetWindowPos(int owner, int insertAfter, int x, int y, int width, int height, int flags);
// Shows a file or folder in the desktop's file browser (its folder, opened with xdg-open).
void openExplorerAtPath(const std::wstring& path);
std::wstring getFontsDir();
inline void moveWindow(bool = false) {}
inline void maximizeMainWidnow() {}
inline void fullscreenMainWidnow() {}
inline void Beep(int = 0, int = 0) {}
// The ruler's preview lines follow the pointer: the brush is in hand and no pop-up is open.
bool showGhostRuler();
bool myGetGLversionSupport(int major, int minor);
bool myGlGetError();
void myglDeleteTextures(int count, unsigned int* names);
void myDeleteTexture(unsigned int* name);
void gluOrtho2Dmy(double left, double right, double bottom, double top);
