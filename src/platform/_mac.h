// Platform layer: window, OpenGL context, events, timer and system services.
#pragma once

#include <string>

// ---- Profile and resource folders (_mac-paths.cpp) ----------------------------------------------
// The profile folder: $XDG_DATA_HOME/Tessaro Studio/ (default ~/.local/share/Tessaro Studio/),
// with a trailing "/". The environment is read on every call; empty when no home is known.
std::wstring macProfilePath();
// The resource folder followed by name (names begin with "/"): resources/ next to the
// executable, else the installed share/tessaro-studio/resources, else the source tree's.
std::wstring macGetExePath(const std::wstring& name);
// The resource folder itself, without a trailing "/".
std::wstring macResourceFolder();
// ---- end of profile and resource folders --------------------------------------------------------

#include <cstdint>

struct SDL_Window;

extern SDL_Window* macWindow;
extern void* macGLContext;
extern int32_t WindowWidth, WindowHeight;    // view size in backing pixels
extern int32_t DisplayWidth, DisplayHeight;  // usable screen size in backing pixels
extern int32_t WindowPosX, WindowPosY;
extern uint8_t mainInitFl;    // events are passed on once the menu bar is built
extern uint8_t deactive;      // window not key, minimised or hidden: ticks run no main-loop step
extern uint8_t fullscreenFl;

// Builds the window and its OpenGL 2.1 compatibility context. Returns 0; a platform that cannot
// give a window or context ends the process with a message and a non-zero status.
int MacInit();
// Starts the repeating 2.5 ms tick on the steady clock.
int MacCreateTimer();
// Runs the event loop on the main thread; returns only when the application ends.
int MacCreateLoop();
// Pointer, key or wheel input the window system has delivered and the loop has not handled yet.
bool macInputWaiting();
// Releases the graphics state at shutdown.
void macExit();
// One timer tick: splash and start-up stages while loading, then one main-loop step.
void macTick();
// 0 until the first tick of start-up has passed: that tick only draws the splash.
extern uint8_t fll;
// Asks the event loop to return after the current iteration (used by tests and the exit path).
void macStopLoop();
// Address of an OpenGL entry point of the current context.
void* macGetProcAddress(const char* name);
// Shows or hides the splash-time window state.
void zastavka(bool show);

// The tick interval of the main loop, in seconds.
constexpr double kTickSeconds = 0.0025;

// ---- Event translation (_mac-events.cpp, _mac-keys.cpp) -----------------------------------------
union SDL_Event;

// The original platform's virtual key code for an SDL scancode, -1 for a key it has no code for.
// Stored key presets name keys by these codes, so they must not change.
int macKeyCodeFromScancode(int scancode);
// Modifier flag bits as the keyboard component knows them: Ctrl plays Command, Super plays
// Control, Alt plays Option.
constexpr unsigned kFlagShift = 1u << 17, kFlagControl = 1u << 18, kFlagOption = 1u << 19,
                   kFlagCommand = 1u << 20;
unsigned macModifierFlags(unsigned sdlKeymod);
// Keys that never type a character into a text field (delete, home, forward delete, end, arrows).
bool macKeyTypesNoChar(int code);
// The first character of UTF-8 text as UTF-32, 0 for empty or malformed text.
char32_t firstCharOfUtf8(const char* text);
// Typed UTF-8 text as UTF-32 characters; malformed bytes and control characters are dropped.
std::wstring typedTextOfUtf8(const char* text);

// One SDL event into the system's logic. Pointer coordinates are scaled from window points to
// backing pixels; y is already counted from the top.
void macHandleEvent(const SDL_Event& e);
// A window-system event SDL passes on as it came (enabled at start-up): takes the stamp of a
// left press for the double-click clock.
void macNoteSystemEvent(const SDL_Event& e);
// The modifier-change handler on explicit flags (used by macHandleEvent and tests).
void macFlagsChanged(unsigned flags);
// A key press with its code and the first character of the text it typed (0 for none).
void macKeyDown(int code, char32_t ch);
void macKeyUp(int code);
// A wheel step: dy > 0 forward; continuous for trackpad-like fractional scrolling.
void macScrollWheel(float dy, bool continuous);
// Touchpad pinch: zooms the view by 1 + |magnification| per step about the view's anchor.
void macMagnify(float magnification);
// Touchpad rotation by the given degrees, counter-clockwise positive.
void macRotateGesture(float degrees);
// Reads the pinch steps the X server queued and applies them (every tick).
void macTakeGestures();

// Files named on the command line or dropped on the window wait here until start-up has made the
// documents; the main loop hands them to the start-up file request one at a time.
void macQueueOpenFile(const std::wstring& path);
size_t macQueuedFileCount();
void macOpenQueuedFiles();
// Takes the oldest waiting file into out; false when none waits.
bool macTakeQueuedFile(std::wstring& out);

// A close request (the window's close, a TERM) made during start-up waits here; the main loop
// starts the quit once start-up is over.
void macQuitIfAskedAtStart();
// Input that arrived while a modal question was up was meant for the question: presses, moves,
// the wheel and typing are dropped, releases of what was held before stay.
void macDropInputOfModalQuestion();

// Per-tick cursor visibility over the view (the program draws its own cursor).
void macUpdateSystemCursor();
bool macSystemCursorHidden();
// ---- end of event translation -------------------------------------------------------------------

// ---- Window, screen and system services (_mac-services.cpp) -------------------------------------
#include <cstdint>
struct RECT {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
};
// The main screen's frame: 0 origin x, 1 origin y, 2 width, 3 height; 0 otherwise or without a screen.
int GetSystemMetrics(int n);
// The main window's origin x, origin y, width and height (in that order); zeros without a window.
void GetWindowRect(int owner, RECT* rect);
void macSetWindowPosition(int x, int y, int width, int height);
void setFullscreen(bool on);
bool isMaximized();
void Maximize();
// Gives the main window the keyboard focus back after a platform dialog closed, so the
// application is not left paused behind it, with or without a window manager.
void macTakeFocusBack();
void MacMiniaturize();
// Twice the display's refresh rate; 120 when the display reports none (Xvfb reports 0).
float GetMainScreenRefreshRate();
void MySwapBuffer();
void macFlushBuffers();
void macVsync(bool on);
void macMyGetCursorPos();
// Opens a web address in the default browser (xdg-open, one argument, no shell).
void ShellExecute(int owner, const wchar_t* operation, const std::wstring& target);
// What ShellExecute hands the address to; tests put a recorder here, null starts xdg-open.
extern void (*shellOpenHook)(const std::string& address);
// Shows a file in the file browser.
void ShellExecuteW(int owner, const wchar_t* operation, const std::wstring& path);
std::wstring ansiToWstring(const char* bytes);
// "log.txt" in the profile folder: emptied by the first line of a run, appended to after.
void saveToLOGchar(const char* text);
void printfNSlog(float v);
// ---- end of window, screen and system services --------------------------------------------------

// ---- Clipboard bridge (_mac-clipboard.cpp) -------------------------------------------------------
// Images go through the GTK clipboard (offered as image/png), texts through SDL's. Nothing here
// waits for another program: an image paste is asked for and pasted when the answer comes, or
// given up after 2 s.
// Puts width x height pixels B, G, R, A on the clipboard as an image; the buffer is converted to
// R, G, B, A in place and not kept.
void macSetClipBoard(int width, int height, uint8_t* buffer);
// Asks for the clipboard's image to paste into the current document; nothing when it holds none.
void macGetClipboard();
// The clipboard offers an image (as its owner last said; never waits).
bool macisOsClipboardExist();
std::wstring macGetClipboard_text();
void macSetClipBoard_text(const std::wstring& text);
// Every tick, whether or not the window has the focus: serves what the program put on the
// clipboard, takes the answer to a paste and gives the paste up when it is late.
void macClipboardTick();
// An image paste is waiting for the clipboard's owner.
bool macClipboardReading();
// Reads an image as the clipboard gives it (rows of `stride` bytes, 3 or 4 channels R, G, B[, A])
// into opaque B, G, R, 255 pixels, w x h x 4 bytes at out. False for a shape that cannot be read.
bool clipboardPixelsToBgra(const uint8_t* pixels, int w, int h, int stride, int channels, uint8_t* out);
// Pastes such an image into the current document where a paste from another program lands. An
// image above the paste limit or one that memory cannot hold is refused with a message before
// anything is made. True when it was pasted.
bool macPasteClipboardImage(const uint8_t* pixels, int w, int h, int stride, int channels);
// ---- end of the clipboard bridge ----------------------------------------------------------------
