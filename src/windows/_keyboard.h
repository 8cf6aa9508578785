// The keyboard: which keys are down (by the program's own key numbers 0..149), their names, the
// 175-entry shortcut table with its three presets, and the dispatcher that turns key events into
// commands.
//
// Defined in:
//   _keyboard.cpp           key state, names, matching, conflicts
//   _keyboard-dispatch.cpp  the shortcut dispatcher
//   _keyboard-select.cpp    the selection tools' modifier keys
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/_keyids.h"

// One slot of the shortcut table. A name that begins with a space marks a hidden slot.
struct _defkeyentry {
  _definekeybase keys;
  int32_t group = 0;
  std::wstring name;
  bool hidden() const { return !name.empty() && name[0] == L' '; }
};

// What a platform key code stands for.
struct _keycode {
  int key = -1;         // key number, -1 for a code that is ignored
  wchar_t ch = 0;       // character left for text fields, 0 none
  int kind = 0;         // typed kind (see `typedKind`)
};

class _keyboard {
 public:
  uint8_t pressed[KEY_COUNT] = {};
  int32_t count = SHORTCUT_COUNT;
  _defkeyentry entries[SHORTCUT_SLOTS];
  _definekeybase lastCombination;
  bool sameAsLast = false;
  // Kind of the last press for text fields: 0 none, 1 a letter, minus or space, 2 Shift,
  // 3 Backspace, 4 a digit or the period.
  int32_t typedKind = 0;
  bool searchActive = false;
  std::vector<int32_t> searchResults;
  // The character the last press typed for text fields (a space when it typed none).
  wchar_t lastLetter = L' ';

  // ---- Keys ----
  static _keycode mapCode(int code);
  // Name shown for key number n, or null when it has none.
  static const wchar_t* keyName(int n);
  void onKeyDown(int code);
  void onKeyUp(int code);
  bool keyDown(int n) const { return n >= 0 && n < KEY_COUNT && pressed[n] != 0; }
  void releaseAll();

  // ---- Matching ----
  // Every assigned key of the combination is down, the first place is assigned, and (exact) no
  // other key is down.
  bool held(const _definekeybase& k, bool exact) const;
  bool defkeyPressed(int i) const;
  bool defkeybPressed(int b) const;
  bool defkeycPressed(int e) const;
  bool onlyThisKeyPressed(int n) const;
  static bool compareDefkeys(const _definekeybase& a, const _definekeybase& b);
  bool altCtrlSkipDefkeys(int i, bool = false) const;
  static void fixDefKey150(_definekeybase& k);
  bool calcOldDefkey(bool = false);
  static void intToWchart(int n, const wchar_t*& text);
  static std::wstring getHotkeyWstring(const _definekeybase& k);

  // ---- Conflicts: true only when the user refused to take the combination away ----
  bool sovpadenie(const _definekeybase& k, bool checkOthers, bool ask);
  bool sovpadenieb(const _definekeybase& k, bool checkOthers, bool ask);
  bool sovpadeniec(const _definekeybase& k, bool checkOthers, bool ask);
  bool sovpadeniep(const _definekeybase& k, bool checkOthers, bool ask);

  // ---- Table and presets ----
  void init();
  // "Data/prs1.kbd".."Data/prs3.kbd" in the profile folder for preset 0..2.
  static std::filesystem::path presetPath(int preset);
  // False (table unchanged) when the file is missing or malformed.
  // Both use the interface's `keybPreset`.
  bool loadKeybPreset();
  bool saveKeybPreset() const;
  bool loadPresetFile(const std::filesystem::path& p);
  bool savePresetFile(const std::filesystem::path& p) const;
  // Saves the table into the current preset, then loads preset n.
  void switchPreset(int n);

  // ---- Dispatch ----
  void sendCommand(bool down);
  // Runs with every command: places the anchor of a value drag's Shift slow-down where the
  // pointer is when Shift goes down during the drag.
  void sendCommandPolzuns(bool down);
  // The straight-line key: its preview starts when it goes down with the brush and no ruler, and
  // both Shift-line flags clear whenever it is not held.
  void straightLineKey();
  void disableTool();
  // Shift, Alt or both switch the wand, rectangle and lasso to add, subtract or intersect while
  // held, and back to the chosen mode; Shift with the tool's own key flips ellipse or polygon.
  // True while a lasso is drawn with a rectangle or lasso tool: the dispatcher then stops.
  bool keybForSelect(bool& fired);
  // A fresh Alt press while a lasso is drawn lets the path continue past the release.
  void keybForSelectWhileEnlasso();
  bool oldalt = false;
  // Runs the command of table entry i (the dispatcher's table walk).
  void runCommand(int i, bool down);
  // Commands pressed while a stroke is still being finished, run in order once it has ended.
  std::vector<int> afterStroke;
  void runAfterStroke();

  // Slider hot keys held: one frame's step of the slider (tool 71 minus, 72 plus).
  void polzunProp_plus();
  void polzunProp_minus();

  // Test hook: when set, the table walk reports each entry it runs instead of running it.
  void (*commandLog)(int entry, bool down) = nullptr;

 private:
  void checkEntryOnLoad(int k);
  // The table part of the conflict check, skipping slot `skip` when checkOthers is set.
  bool tableConflicts(const _definekeybase& k, bool checkOthers, int skip, bool ask);
};

extern _keyboard* keyb;
