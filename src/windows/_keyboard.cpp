// Keyboard state: platform key codes to key numbers, names, matching and the conflict checks.
#include "windows/_keyboard.h"

#include <algorithm>
#include <cstring>

#include "files/_language.h"
#include "platform/_globalFUNC.h"
#include "platform/maincode.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"
#include "windows/_tools.h"

namespace {

struct CodeRow {
  int code, key;
  wchar_t ch;
  int kind;
};

// Platform virtual key codes (Ctrl plays Command, Super plays Control, Alt plays Option; the
// platform layer translates scancodes into these codes).
constexpr CodeRow kCodes[] = {
    {43680, 0, 0, 0}, {43681, 1, 0, 0}, {43682, 2, 0, 0}, {43683, 3, 0, 0},
    {51, 4, 0, 3},    {48, 5, 0, 0},    {43684, 6, 0, 0}, {36, 7, 0, 0},
    {56, 8, 0, 2},    {59, 9, 0, 0},    {58, 10, 0, 0},   {113, 11, 0, 0},
    {57, 12, 0, 0},   {53, 13, 0, 0},   {49, 14, L'#', 1},
    {116, 15, 0, 0},  {121, 16, 0, 0},  {119, 17, 0, 0},  {115, 18, 0, 0},
    {123, 19, 0, 0},  {126, 20, 0, 0},  {124, 21, 0, 0},  {125, 22, 0, 0},
    {43685, 23, 0, 0}, {105, 24, 0, 0}, {43686, 25, 0, 0}, {43687, 26, 0, 0},
    {114, 27, 0, 0},  {117, 28, 0, 0},  {43688, 29, 0, 0},
    {29, 30, L'0', 4}, {18, 31, L'1', 4}, {19, 32, L'2', 4}, {20, 33, L'3', 4}, {21, 34, L'4', 4},
    {23, 35, L'5', 4}, {22, 36, L'6', 4}, {26, 37, L'7', 4}, {28, 38, L'8', 4}, {25, 39, L'9', 4},
    {0, 40, L'A', 1},  {11, 41, L'B', 1}, {8, 42, L'C', 1},  {2, 43, L'D', 1},  {14, 44, L'E', 1},
    {3, 45, L'F', 1},  {5, 46, L'G', 1},  {4, 47, L'H', 1},  {34, 48, L'I', 1}, {38, 49, L'J', 1},
    {40, 50, L'K', 1}, {37, 51, L'L', 1}, {46, 52, L'M', 1}, {45, 53, L'N', 1}, {31, 54, L'O', 1},
    {35, 55, L'P', 1}, {12, 56, L'Q', 1}, {15, 57, L'R', 1}, {1, 58, L'S', 1},  {17, 59, L'T', 1},
    {32, 60, L'U', 1}, {9, 61, L'V', 1},  {13, 62, L'W', 1}, {7, 63, L'X', 1},  {16, 64, L'Y', 1},
    {6, 65, L'Z', 1},
    {82, 66, L'0', 4}, {83, 67, L'1', 4}, {84, 68, L'2', 4}, {85, 69, L'3', 4}, {86, 70, L'4', 4},
    {87, 71, L'5', 4}, {88, 72, L'6', 4}, {89, 73, L'7', 4}, {91, 74, L'8', 4}, {92, 75, L'9', 4},
    {67, 76, 0, 0},   {69, 77, 0, 0},   {3276, 78, 0, 0}, {78, 79, 0, 0},   {65, 80, 0, 0},
    {75, 81, 0, 0},
    {122, 82, 0, 0},  {120, 83, 0, 0},  {99, 84, 0, 0},   {118, 85, 0, 0},  {96, 86, 0, 0},
    {97, 87, 0, 0},   {98, 88, 0, 0},   {100, 89, 0, 0},  {101, 90, 0, 0},  {109, 91, 0, 0},
    {103, 92, 0, 0},  {111, 93, 0, 0},
    {43689, 94, 0, 0},
    {698896, 95, 0, 0}, {698897, 96, 0, 0}, {698898, 97, 0, 0}, {698899, 98, 0, 0},
    {698900, 99, 0, 0}, {698901, 100, 0, 0}, {698902, 101, 0, 0}, {698903, 102, 0, 0},
    {698904, 103, 0, 0}, {698905, 104, 0, 0},
    {3003, 105, 0, 0}, {71, 106, 0, 0},  {107, 107, 0, 0},
    {698912, 108, 0, 2}, {698913, 109, 0, 2}, {698914, 110, 0, 0}, {698915, 111, 0, 0},
    {47, 112, L'.', 4}, {41, 113, 0, 0}, {24, 114, 0, 0}, {43, 115, 0, 0}, {27, 116, L'-', 1},
    {44, 117, 0, 0},  {50, 118, 0, 0},  {33, 119, 0, 0},  {42, 120, 0, 0},  {30, 121, 0, 0},
    {698916, 122, 0, 0}, {55, 123, 0, 0},
};

struct NameTable {
  const wchar_t* name[KEY_COUNT] = {};
  NameTable() {
    static const wchar_t* letters[26] = {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h", L"i",
                                         L"j", L"k", L"l", L"m", L"n", L"o", L"p", L"q", L"r",
                                         L"s", L"t", L"u", L"v", L"w", L"x", L"y", L"z"};
    static const wchar_t* digits[10] = {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"};
    static const wchar_t* pads[10] = {L"npd0", L"npd1", L"npd2", L"npd3", L"npd4",
                                      L"npd5", L"npd6", L"npd7", L"npd8", L"npd9"};
    static const wchar_t* fkeys[12] = {L"F1", L"F2", L"F3", L"F4",  L"F5",  L"F6",
                                       L"F7", L"F8", L"F9", L"F10", L"F11", L"F12"};
    name[4] = L"Bsp", name[5] = L"Tab", name[8] = L"Shift";
    // On this platform Ctrl does the Command key's work and Super the Control key's.
    name[9] = L"Super", name[10] = L"Alt";
    // F13 to F15 and the keypad clear key get names so that shortcuts using them show.
    name[11] = L"F15", name[24] = L"F13", name[106] = L"NumClear", name[107] = L"F14";
    name[12] = L"CapsLck", name[13] = L"Esc", name[14] = L"Space";
    name[15] = L"PageUp", name[16] = L"PageDown", name[17] = L"End", name[18] = L"Home";
    name[19] = L"LeftArrow", name[20] = L"UpArrow", name[21] = L"RightArrow", name[22] = L"DownArrow";
    name[27] = L"Insert", name[28] = L"Del";
    for (int i = 0; i < 10; i++) name[30 + i] = digits[i], name[66 + i] = pads[i];
    for (int i = 0; i < 26; i++) name[40 + i] = letters[i];
    name[76] = L"*", name[77] = L"+", name[78] = L"/", name[79] = L"-", name[80] = L".", name[81] = L"/";
    for (int i = 0; i < 12; i++) name[82 + i] = fkeys[i];
    name[105] = L"RightClick";
    name[112] = L".", name[113] = L";", name[114] = L"=", name[115] = L",", name[116] = L"-";
    name[117] = L"/", name[118] = L"~", name[119] = L"[", name[120] = L"|", name[121] = L"]";
    name[122] = L"Clear", name[123] = L"Ctrl";
  }
};

const NameTable& names() {
  static const NameTable t;
  return t;
}

// Releasing one of these ends a typed character for text fields.
bool releaseEndsTyping(int key) {
  const wchar_t* n = _keyboard::keyName(key);
  if (!n) return false;
  static const wchar_t* ends[] = {L"=", L"-", L"]", L"[", L";", L",", L"/", L"~", L"Clear", L"|"};
  for (const wchar_t* e : ends)
    if (std::wcscmp(n, e) == 0) return true;
  return false;
}

}  // namespace

// ---- Keys ----

_keycode _keyboard::mapCode(int code) {
  for (const CodeRow& r : kCodes)
    if (r.code == code) return {r.key, r.ch, r.kind};
  return {};
}

const wchar_t* _keyboard::keyName(int n) { return n >= 0 && n < KEY_COUNT ? names().name[n] : nullptr; }

void _keyboard::onKeyDown(int code) {
  lastLetter = L' ';
  typedKind = 0;
  const _keycode k = mapCode(code);
  if (k.key < 0) return;
  pressed[k.key] = 1;
  if (k.ch) lastLetter = k.ch;
  typedKind = k.kind;
}

void _keyboard::onKeyUp(int code) {
  tooltips.keybEvent(code);
  const _keycode k = mapCode(code);
  if (k.key >= 0) {
    pressed[k.key] = 0;
    if (releaseEndsTyping(k.key)) typedKind = 0;
  }
  // pending: completes a key definition of the hot-key editor on the first release
}

void _keyboard::releaseAll() { std::fill(std::begin(pressed), std::end(pressed), uint8_t(0)); }

// ---- Matching ----

bool _keyboard::held(const _definekeybase& k, bool exact) const {
  if (k.key[0] == KEY_NONE || !keyDown(k.key[0])) return false;
  for (int j = 1; j < 4; j++)
    if (k.key[j] != KEY_NONE && !keyDown(k.key[j])) return false;
  if (!exact) return true;
  for (int n = 0; n < KEY_COUNT; n++) {
    if (!pressed[n]) continue;
    if (n != k.key[0] && n != k.key[1] && n != k.key[2] && n != k.key[3]) return false;
  }
  return true;
}

bool _keyboard::defkeyPressed(int i) const { return i >= 0 && i < SHORTCUT_SLOTS && held(entries[i].keys, true); }

bool _keyboard::defkeybPressed(int) const {
  // pending: the held test on a brush's shortcut, once brushes carry one
  return false;
}

bool _keyboard::defkeycPressed(int) const {
  // pending: the held test on a colour-library entry's shortcut, once entries carry one
  return false;
}

bool _keyboard::onlyThisKeyPressed(int n) const {
  if (!keyDown(n)) return false;
  for (int i = 0; i < KEY_COUNT; i++)
    if (i != n && pressed[i]) return false;
  return true;
}

bool _keyboard::compareDefkeys(const _definekeybase& a, const _definekeybase& b) {
  int ca = 0, cb = 0;
  for (int j = 0; j < 4; j++) ca += a.key[j] != KEY_NONE, cb += b.key[j] != KEY_NONE;
  if (ca != cb) return false;
  int same = 0;
  for (int j = 0; j < 4; j++) {
    if (a.key[j] == KEY_NONE) continue;
    for (int m = 0; m < 4; m++) same += b.key[m] == a.key[j];
  }
  return same == ca;
}

bool _keyboard::altCtrlSkipDefkeys(int i, bool) const {
  if (i < 0 || i >= SHORTCUT_SLOTS) return false;
  _definekeybase altShift;
  altShift.key[0] = KEY_SHIFT, altShift.key[1] = KEY_ALT;
  if (!compareDefkeys(entries[i].keys, altShift)) return false;
  return maintool == TOOL_MOVE_LAYER || someSelectToolChoosen();
}

void _keyboard::fixDefKey150(_definekeybase& k) {
  for (uint8_t& v : k.key)
    if (v >= KEY_COUNT) v = KEY_NONE;
}

bool _keyboard::calcOldDefkey(bool) {
  _definekeybase now;
  int j = 0;
  for (int n = 0; n < KEY_COUNT && j < 4; n++)
    if (pressed[n]) now.key[j++] = uint8_t(n);
  sameAsLast = std::memcmp(now.key, lastCombination.key, 4) == 0;
  lastCombination = now;
  return sameAsLast;
}

void _keyboard::intToWchart(int n, const wchar_t*& text) {
  const wchar_t* name = keyName(n);
  text = name ? name : L"11";
}

std::wstring _keyboard::getHotkeyWstring(const _definekeybase& k) {
  std::wstring s = L" ";
  for (int j = 0; j < 4; j++) {
    const wchar_t* name = k.key[j] == KEY_NONE ? nullptr : keyName(k.key[j]);
    if (!name) continue;
    if (j > 0) s += L"+";
    s += name;
  }
  return s;
}

// ---- Conflicts ----
// Combinations are compared as sets: those read from files need not be in any order.

bool _keyboard::sovpadenie(const _definekeybase& k, bool checkOthers, bool ask) {
  return tableConflicts(k, checkOthers, checkOthers && irf ? irf->toolArg : -1, ask);
}

bool _keyboard::tableConflicts(const _definekeybase& k, bool checkOthers, int skip, bool ask) {
  if (k.unassigned()) return false;
  for (int i = 0; i < 200; i++) {
    if (checkOthers && i == skip) continue;
    if (!compareDefkeys(entries[i].keys, k)) continue;
    if (ask) {
      std::wstring text = std::wstring(locText(674)) + L" '" + entries[i].name + L"'. " + locText(675);
      if (MessageBoxW(0, text, L"Tessaro", 4) != 1) return true;
    }
    entries[i].keys.clear();
  }
  if (!checkOthers) return false;
  return sovpadenieb(k, false, ask) || sovpadeniec(k, false, ask) || sovpadeniep(k, false, ask);
}

bool _keyboard::sovpadenieb(const _definekeybase& k, bool checkOthers, bool ask) {
  if (k.unassigned()) return false;
  // pending: brushes carry no shortcut yet; the scan over brushf clears an equal one (asking first)
  if (!checkOthers) return false;
  return sovpadenie(k, false, ask) || sovpadeniec(k, false, ask) || sovpadeniep(k, false, ask);
}

bool _keyboard::sovpadeniec(const _definekeybase& k, bool checkOthers, bool ask) {
  if (k.unassigned()) return false;
  // pending: colour-library entries carry no shortcut yet; an equal one is cleared without asking
  if (!checkOthers) return false;
  return sovpadenie(k, false, ask) || sovpadenieb(k, false, ask) || sovpadeniep(k, false, ask);
}

bool _keyboard::sovpadeniep(const _definekeybase& k, bool checkOthers, bool ask) {
  if (k.unassigned()) return false;
  // pending: sliders carry no hot keys yet; the first equal slider binding is cleared and ends the check
  if (!checkOthers) return false;
  return sovpadenie(k, false, ask) || sovpadenieb(k, false, ask) || sovpadeniec(k, false, ask);
}

void _keyboard::polzunProp_plus() {
  // pending: moves the slider bound to a held hot key up by the frame time
}

void _keyboard::polzunProp_minus() {
  // pending: moves the slider bound to a held hot key down by the frame time
}
