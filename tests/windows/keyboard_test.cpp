// The keyboard state: physical keys to key numbers, names, exact and held matching, and the
// conflict check of the shortcut table.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/_mac.h"
#include "windows/_keyboard.h"

namespace {

// Fills the key places from place 0 in the order given, so combo({KEY_NONE, KEY_CMD, 58}) leaves
// place 0 empty; places past the last given key keep what a default-built _definekeybase holds.
_definekeybase combo(std::initializer_list<int> keys) {
  _definekeybase k;
  int j = 0;
  for (int v : keys) k.key[j++] = uint8_t(v);
  return k;
}

// A physical key, through the platform's scancode translation, to the key number it sets.
int keyOfScancode(SDL_Scancode sc) {
  // A negative platform code means the scancode has no translation; the helper then answers -1
  // without calling mapCode, which the ignored rows of the table below expect.
  const int code = macKeyCodeFromScancode(sc);
  return code < 0 ? -1 : _keyboard::mapCode(code).key;
}

}  // namespace

// Left and right variants of Ctrl, Alt and Shift share one key number each (123, 10 and 8), and
// F13 to F15 fall outside the F1 to F12 run of 82 to 93.
TEST(KeyboardKeys, LinuxKeysGiveTheirKeyNumbers) {
  const struct {
    SDL_Scancode sc;
    int key;
  } rows[] = {
      {SDL_SCANCODE_A, 40},       {SDL_SCANCODE_Z, 65},         {SDL_SCANCODE_S, 58},
      {SDL_SCANCODE_0, 30},       {SDL_SCANCODE_9, 39},         {SDL_SCANCODE_5, 35},
      {SDL_SCANCODE_LCTRL, 123},  {SDL_SCANCODE_RCTRL, 123},    {SDL_SCANCODE_LGUI, 9},
      {SDL_SCANCODE_LALT, 10},    {SDL_SCANCODE_RALT, 10},      {SDL_SCANCODE_LSHIFT, 8},
      {SDL_SCANCODE_RSHIFT, 8},   {SDL_SCANCODE_BACKSPACE, 4},  {SDL_SCANCODE_TAB, 5},
      {SDL_SCANCODE_RETURN, 7},   {SDL_SCANCODE_ESCAPE, 13},    {SDL_SCANCODE_SPACE, 14},
      {SDL_SCANCODE_CAPSLOCK, 12}, {SDL_SCANCODE_PAGEUP, 15},   {SDL_SCANCODE_PAGEDOWN, 16},
      {SDL_SCANCODE_END, 17},     {SDL_SCANCODE_HOME, 18},      {SDL_SCANCODE_LEFT, 19},
      {SDL_SCANCODE_UP, 20},      {SDL_SCANCODE_RIGHT, 21},     {SDL_SCANCODE_DOWN, 22},
      {SDL_SCANCODE_INSERT, 27},  {SDL_SCANCODE_DELETE, 28},    {SDL_SCANCODE_F1, 82},
      {SDL_SCANCODE_F5, 86},      {SDL_SCANCODE_F12, 93},       {SDL_SCANCODE_F13, 24},
      {SDL_SCANCODE_F14, 107},    {SDL_SCANCODE_F15, 11},       {SDL_SCANCODE_KP_0, 66},
      {SDL_SCANCODE_KP_8, 74},    {SDL_SCANCODE_KP_9, 75},      {SDL_SCANCODE_KP_MULTIPLY, 76},
      {SDL_SCANCODE_KP_PLUS, 77}, {SDL_SCANCODE_KP_MINUS, 79},  {SDL_SCANCODE_KP_PERIOD, 80},
      {SDL_SCANCODE_KP_DIVIDE, 81}, {SDL_SCANCODE_NUMLOCKCLEAR, 106}, {SDL_SCANCODE_PERIOD, 112},
      {SDL_SCANCODE_SEMICOLON, 113}, {SDL_SCANCODE_EQUALS, 114}, {SDL_SCANCODE_COMMA, 115},
      {SDL_SCANCODE_MINUS, 116},  {SDL_SCANCODE_SLASH, 117},    {SDL_SCANCODE_GRAVE, 118},
      {SDL_SCANCODE_LEFTBRACKET, 119}, {SDL_SCANCODE_BACKSLASH, 120}, {SDL_SCANCODE_RIGHTBRACKET, 121},
      // ignored keys: quote, keypad enter and equals, F16, volume, the ISO section key
      {SDL_SCANCODE_APOSTROPHE, -1}, {SDL_SCANCODE_KP_ENTER, -1}, {SDL_SCANCODE_KP_EQUALS, -1},
      {SDL_SCANCODE_F16, -1},     {SDL_SCANCODE_VOLUMEUP, -1},  {SDL_SCANCODE_NONUSBACKSLASH, -1},
  };
  for (const auto& r : rows) EXPECT_EQ(keyOfScancode(r.sc), r.key) << SDL_GetScancodeName(r.sc);
  // Code 3003 is passed to mapCode directly rather than through a scancode.
  EXPECT_EQ(_keyboard::mapCode(3003).key, KEY_RIGHTCLICK);
}

TEST(KeyboardKeys, PressesSetTheTypedCharacterAndKindReleasesClear) {
  auto k = std::make_unique<_keyboard>();
  const struct {
    int code;
    wchar_t ch;
    int kind;
  } rows[] = {{0, L'A', 1}, {27, L'-', 1}, {49, L'#', 1}, {56, L' ', 2}, {51, L' ', 3},
              {29, L'0', 4}, {92, L'9', 4}, {47, L'.', 4}, {122, L' ', 0}, {39, L' ', 0}};
  // Each press overwrites lastLetter and typedKind with no release in between, so every row is
  // checked on its own; codes 122 and 39 leave a space and kind 0.
  for (const auto& r : rows) {
    k->onKeyDown(r.code);
    EXPECT_EQ(k->lastLetter, r.ch) << r.code;
    EXPECT_EQ(k->typedKind, r.kind) << r.code;
  }
  // onKeyDown takes platform codes but keyDown takes key numbers; nothing was released, so the key
  // numbers these codes set, 40 from code 0 among them, are still down.
  EXPECT_TRUE(k->keyDown(40) && k->keyDown(8) && k->keyDown(82));
  // Releasing "=" ends the typed kind; releasing a letter does not.
  k->onKeyDown(24);
  // typedKind is set by hand so the two releases after it show which one resets it.
  k->typedKind = 1;
  k->onKeyUp(0);
  EXPECT_EQ(k->typedKind, 1);
  // Releasing code 0 still lifts key number 40, though the kind stays.
  EXPECT_FALSE(k->keyDown(40));
  k->onKeyUp(24);
  EXPECT_EQ(k->typedKind, 0);
}

TEST(KeyboardKeys, NamesAndHotkeyTexts) {
  // The text starts with a space and the keys follow in their given places joined by '+', KEY_CMD
  // reading as Ctrl.
  EXPECT_EQ(_keyboard::getHotkeyWstring(combo({KEY_CMD, 58})), L" Ctrl+s");
  EXPECT_EQ(_keyboard::getHotkeyWstring(combo({KEY_SHIFT, KEY_CMD, 48})), L" Shift+Ctrl+i");
  EXPECT_EQ(_keyboard::getHotkeyWstring(combo({120})), L" |");
  // keys without a name leave only the leading space
  EXPECT_EQ(_keyboard::getHotkeyWstring(combo({0, 6, 124})), L" ");
  const wchar_t* t = nullptr;
  _keyboard::intToWchart(95, t);
  EXPECT_STREQ(t, L"11");
  _keyboard::intToWchart(105, t);
  EXPECT_STREQ(t, L"RightClick");
  _keyboard::intToWchart(24, t);
  EXPECT_STREQ(t, L"F13");
}

TEST(KeyboardMatching, ExactAndHeldMatches) {
  auto k = std::make_unique<_keyboard>();
  k->entries[0].keys = combo({KEY_CMD, 58});            // Ctrl+s
  k->entries[1].keys = combo({KEY_NONE, KEY_CMD, 58});  // first place empty: never matches
  const _definekeybase ctrlS = combo({KEY_CMD, 58});
  // pressed is indexed by key number and set directly, without going through onKeyDown.
  k->pressed[KEY_CMD] = k->pressed[58] = 1;
  EXPECT_TRUE(k->defkeyPressed(0));
  EXPECT_FALSE(k->defkeyPressed(1));
  k->pressed[KEY_SHIFT] = 1;
  EXPECT_FALSE(k->defkeyPressed(0)) << "Shift is extra";
  EXPECT_TRUE(k->held(ctrlS, false)) << "a held match allows extra keys";
  k->pressed[58] = 0;
  // With 58 lifted the held match fails: extra keys are allowed, missing ones are not.
  EXPECT_FALSE(k->held(ctrlS, false));
  EXPECT_FALSE(k->onlyThisKeyPressed(KEY_CMD));
  k->pressed[KEY_SHIFT] = 0;
  EXPECT_TRUE(k->onlyThisKeyPressed(KEY_CMD));
}

TEST(KeyboardMatching, SetComparisonAndTheRepeatFlag) {
  // compareDefkeys compares the keys as sets: order and KEY_NONE places do not count, but an extra
  // or a different key does.
  EXPECT_TRUE(_keyboard::compareDefkeys(combo({KEY_CMD, 58}), combo({58, KEY_NONE, KEY_CMD})));
  EXPECT_FALSE(_keyboard::compareDefkeys(combo({KEY_CMD, 58}), combo({KEY_CMD, 58, KEY_SHIFT})));
  EXPECT_FALSE(_keyboard::compareDefkeys(combo({KEY_CMD, 58}), combo({KEY_CMD, 57})));
  _definekeybase k = combo({150, 12, 255, 149});
  // Of the four places, the 150 and the 255 become KEY_NONE while 12 and 149 stay.
  _keyboard::fixDefKey150(k);
  EXPECT_EQ(k.key[0], KEY_NONE);
  EXPECT_EQ(k.key[1], 12);
  EXPECT_EQ(k.key[2], KEY_NONE);
  EXPECT_EQ(k.key[3], 149);

  auto kb = std::make_unique<_keyboard>();
  kb->pressed[KEY_CMD] = kb->pressed[65] = 1;
  // The first call only records the held keys and answers false; a second call with the same keys
  // answers true.
  EXPECT_FALSE(kb->calcOldDefkey());
  EXPECT_TRUE(kb->calcOldDefkey()) << "the same keys again: an auto-repeat";
  // The recorded combination holds 65 in place 0 and KEY_CMD in place 1.
  EXPECT_EQ(kb->lastCombination.key[0], 65);
  EXPECT_EQ(kb->lastCombination.key[1], KEY_CMD);
}

TEST(KeyboardConflicts, AssigningTakesTheCombinationFromOtherEntriesInAnyOrder) {
  auto k = std::make_unique<_keyboard>();
  k->init();
  // Ctrl+z as written by a file in another order still matches entry 10's Ctrl+z.
  const _definekeybase zCtrl = combo({65, KEY_CMD});
  // With both flags false, sovpadenie answers false here and clears entry 10, the one that held
  // the combination, while entry 12 keeps its own keys.
  EXPECT_FALSE(k->sovpadenie(zCtrl, false, false));
  EXPECT_TRUE(k->entries[10].keys.unassigned());
  EXPECT_FALSE(k->entries[12].keys.unassigned());
  // An unassigned combination never conflicts.
  EXPECT_FALSE(k->sovpadenie(_definekeybase{}, false, false));
}
