// SDL scancodes to the original platform's virtual key codes, and the modifier flags.
#include <SDL.h>

#include "platform/_mac.h"

namespace {
// One row of the scancode table: the physical key SDL reports and the virtual key code the
// keyboard code uses for it. Several scancodes may share a code, as both Ctrl keys give 55.
struct KeyPair {
  SDL_Scancode sc;
  int code;
};

// Layout-independent: a scancode names a physical key, as the virtual key codes do.
constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_A, 0},          {SDL_SCANCODE_S, 1},           {SDL_SCANCODE_D, 2},
    {SDL_SCANCODE_F, 3},          {SDL_SCANCODE_H, 4},           {SDL_SCANCODE_G, 5},
    {SDL_SCANCODE_Z, 6},          {SDL_SCANCODE_X, 7},           {SDL_SCANCODE_C, 8},
    {SDL_SCANCODE_V, 9},          {SDL_SCANCODE_NONUSBACKSLASH, 10}, {SDL_SCANCODE_B, 11},
    {SDL_SCANCODE_Q, 12},         {SDL_SCANCODE_W, 13},          {SDL_SCANCODE_E, 14},
    {SDL_SCANCODE_R, 15},         {SDL_SCANCODE_Y, 16},          {SDL_SCANCODE_T, 17},
    {SDL_SCANCODE_1, 18},         {SDL_SCANCODE_2, 19},          {SDL_SCANCODE_3, 20},
    {SDL_SCANCODE_4, 21},         {SDL_SCANCODE_6, 22},          {SDL_SCANCODE_5, 23},
    {SDL_SCANCODE_EQUALS, 24},    {SDL_SCANCODE_9, 25},          {SDL_SCANCODE_7, 26},
    {SDL_SCANCODE_MINUS, 27},     {SDL_SCANCODE_8, 28},          {SDL_SCANCODE_0, 29},
    {SDL_SCANCODE_RIGHTBRACKET, 30}, {SDL_SCANCODE_O, 31},       {SDL_SCANCODE_U, 32},
    {SDL_SCANCODE_LEFTBRACKET, 33}, {SDL_SCANCODE_I, 34},        {SDL_SCANCODE_P, 35},
    {SDL_SCANCODE_RETURN, 36},    {SDL_SCANCODE_L, 37},          {SDL_SCANCODE_J, 38},
    {SDL_SCANCODE_APOSTROPHE, 39}, {SDL_SCANCODE_K, 40},         {SDL_SCANCODE_SEMICOLON, 41},
    {SDL_SCANCODE_BACKSLASH, 42}, {SDL_SCANCODE_COMMA, 43},      {SDL_SCANCODE_SLASH, 44},
    {SDL_SCANCODE_N, 45},         {SDL_SCANCODE_M, 46},          {SDL_SCANCODE_PERIOD, 47},
    {SDL_SCANCODE_TAB, 48},       {SDL_SCANCODE_SPACE, 49},      {SDL_SCANCODE_GRAVE, 50},
    {SDL_SCANCODE_BACKSPACE, 51}, {SDL_SCANCODE_ESCAPE, 53},
    // Ctrl plays Command, Super plays Control, Alt plays Option.
    {SDL_SCANCODE_LCTRL, 55},     {SDL_SCANCODE_RCTRL, 55},      {SDL_SCANCODE_LSHIFT, 56},
    {SDL_SCANCODE_RSHIFT, 56},    {SDL_SCANCODE_CAPSLOCK, 57},   {SDL_SCANCODE_LALT, 58},
    {SDL_SCANCODE_RALT, 58},      {SDL_SCANCODE_LGUI, 59},       {SDL_SCANCODE_RGUI, 59},
    {SDL_SCANCODE_F17, 64},       {SDL_SCANCODE_KP_PERIOD, 65},  {SDL_SCANCODE_KP_MULTIPLY, 67},
    {SDL_SCANCODE_KP_PLUS, 69},   {SDL_SCANCODE_NUMLOCKCLEAR, 71}, {SDL_SCANCODE_KP_CLEAR, 71},
    {SDL_SCANCODE_VOLUMEUP, 72},  {SDL_SCANCODE_VOLUMEDOWN, 73}, {SDL_SCANCODE_MUTE, 74},
    {SDL_SCANCODE_KP_DIVIDE, 75}, {SDL_SCANCODE_KP_ENTER, 76},   {SDL_SCANCODE_KP_MINUS, 78},
    {SDL_SCANCODE_F18, 79},       {SDL_SCANCODE_F19, 80},        {SDL_SCANCODE_KP_EQUALS, 81},
    {SDL_SCANCODE_KP_0, 82},      {SDL_SCANCODE_KP_1, 83},       {SDL_SCANCODE_KP_2, 84},
    {SDL_SCANCODE_KP_3, 85},      {SDL_SCANCODE_KP_4, 86},       {SDL_SCANCODE_KP_5, 87},
    {SDL_SCANCODE_KP_6, 88},      {SDL_SCANCODE_KP_7, 89},       {SDL_SCANCODE_F20, 90},
    {SDL_SCANCODE_KP_8, 91},      {SDL_SCANCODE_KP_9, 92},       {SDL_SCANCODE_F5, 96},
    {SDL_SCANCODE_F6, 97},        {SDL_SCANCODE_F7, 98},         {SDL_SCANCODE_F3, 99},
    {SDL_SCANCODE_F8, 100},       {SDL_SCANCODE_F9, 101},        {SDL_SCANCODE_F11, 103},
    {SDL_SCANCODE_F13, 105},      {SDL_SCANCODE_F16, 106},       {SDL_SCANCODE_F14, 107},
    {SDL_SCANCODE_F10, 109},      {SDL_SCANCODE_F12, 111},       {SDL_SCANCODE_F15, 113},
    // PC keyboards have Insert where the original's Help key sits.
    {SDL_SCANCODE_INSERT, 114},   {SDL_SCANCODE_HELP, 114},      {SDL_SCANCODE_HOME, 115},
    {SDL_SCANCODE_PAGEUP, 116},   {SDL_SCANCODE_DELETE, 117},    {SDL_SCANCODE_F4, 118},
    {SDL_SCANCODE_END, 119},      {SDL_SCANCODE_F2, 120},        {SDL_SCANCODE_PAGEDOWN, 121},
    {SDL_SCANCODE_F1, 122},       {SDL_SCANCODE_LEFT, 123},      {SDL_SCANCODE_RIGHT, 124},
    {SDL_SCANCODE_DOWN, 125},     {SDL_SCANCODE_UP, 126},
};

// Built at compile time: every slot starts at -1, then each pair in kKeys writes its code at its
// scancode's index, so a lookup is one array read. A scancode listed twice would keep its later
// entry.
struct KeyTable {
  int code[SDL_NUM_SCANCODES];
  constexpr KeyTable() : code{} {
    for (int& c : code) c = -1;
    for (const KeyPair& k : kKeys) code[k.sc] = k.code;
  }
};
constexpr KeyTable kTable;
}  // namespace

// Scancodes outside the table, or not in kKeys, give -1; macHandleEvent drops such key events
// before they reach the keyboard.
int macKeyCodeFromScancode(int scancode) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return -1;
  return kTable.code[scancode];
}

// Maps SDL modifier bits to the platform flags with the same swap as the table: Ctrl sets
// kFlagCommand, GUI sets kFlagControl and Alt sets kFlagOption. KMOD_SHIFT and the others cover
// both the left and the right key, so either side sets the flag.
unsigned macModifierFlags(unsigned m) {
  unsigned f = 0;
  if (m & KMOD_SHIFT) f |= kFlagShift;
  if (m & KMOD_GUI) f |= kFlagControl;
  if (m & KMOD_ALT) f |= kFlagOption;
  if (m & KMOD_CTRL) f |= kFlagCommand;
  return f;
}

// Backspace (51), Home (115), Delete (117), End (119) and the arrows (123..126) type no character,
// so macKeyDown sends no MSG_CHAR for them.
bool macKeyTypesNoChar(int code) {
  return code == 51 || code == 115 || code == 117 || code == 119 || (code >= 123 && code <= 126);
}

// Decodes only the first UTF-8 character; 0 stands for empty or malformed input. n is the number
// of continuation bytes the lead byte announces, and lead bytes 0x80..0xC1 are rejected, since C0
// and C1 could only start overlong two-byte forms.
char32_t firstCharOfUtf8(const char* s) {
  if (!s || !*s) return 0;
  auto b = [&](int i) { return static_cast<unsigned char>(s[i]); };
  unsigned c0 = b(0);
  if (c0 < 0x80) return c0;
  int n = c0 >= 0xF0 && c0 < 0xF8 ? 3 : c0 >= 0xE0 ? 2 : c0 >= 0xC2 && c0 < 0xE0 ? 1 : -1;
  if (n < 0) return 0;
  // The mask keeps the lead byte's payload bits: 0x1F for n = 1, 0x0F for n = 2, 0x07 for n = 3.
  // For C3 A9, v starts at 0x03, then becomes (0x03 << 6) | 0x29 = 0xE9.
  char32_t v = c0 & (0x3F >> n);
  for (int i = 1; i <= n; ++i) {
    // A terminating zero fails this test too, so a sequence cut short returns 0 without reading
    // past the string's end.
    if ((b(i) & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b(i) & 0x3F);
  }
  // Overlong forms and surrogates are not characters.
  if ((n == 2 && v < 0x800) || (n == 3 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
    return 0;
  return v;
}

// Turns typed UTF-8 into wide characters, keeping only printable ones. A byte that cannot start a
// valid character is skipped on its own, so decoding resumes at the next byte. Control characters
// below 0x20 and DEL are dropped, so "a", TAB, "b" gives "ab".
std::wstring typedTextOfUtf8(const char* s) {
  std::wstring out;
  if (!s) return out;
  while (*s) {
    const unsigned c0 = static_cast<unsigned char>(*s);
    const int n = c0 < 0x80 ? 0 : c0 >= 0xF0 && c0 < 0xF8 ? 3 : c0 >= 0xE0 ? 2 : c0 >= 0xC2 && c0 < 0xE0 ? 1 : -1;
    const char32_t c = n < 0 ? 0 : firstCharOfUtf8(s);
    int step = 1;
    if (c != 0) {
      step = n + 1;
      if (c >= 0x20 && c != 0x7F) out += wchar_t(c);
    }
    s += step;
  }
  return out;
}
