// The shortcut table: factory defaults and the three keyboard presets "Data/prs1.kbd".."prs3.kbd".
#include <cstdio>
#include <cstring>

#include "files/_language.h"
#include "platform/_globalFUNC.h"
#include "ui/_INTERFACE.h"
#include "windows/_keyboard.h"

namespace {

constexpr int kHidden = -1;

struct DefaultRow {
  uint8_t keys[4];
  int group;
  // Interface text of the name; -W for the hold-key pop-up of the window titled by text W;
  // kHidden for a hidden slot.
  int text;
};

const DefaultRow kDefaults[SHORTCUT_COUNT] = {
    {{18, 200, 200, 200}, 2, 337},  // 0: Home
    {{10, 14, 200, 200}, 2, 306},  // 1: Alt + Space
    {{14, 200, 200, 200}, 0, 309},  // 2: Space
    {{123, 114, 200, 200}, 2, 310},  // 3: Cmd + =
    {{123, 116, 200, 200}, 2, 311},  // 4: Cmd + -
    {{121, 200, 200, 200}, 1, 312},  // 5: ]
    {{119, 200, 200, 200}, 1, 313},  // 6: [
    {{123, 47, 200, 200}, 4, 335},  // 7: Cmd + h
    {{47, 200, 200, 200}, 2, 336},  // 8: h
    {{200, 200, 200, 200}, 4, 628},  // 9: none
    {{123, 65, 200, 200}, 7, 314},  // 10: Cmd + z
    {{61, 200, 200, 200}, 0, 318},  // 11: v
    {{123, 64, 200, 200}, 7, 316},  // 12: Cmd + y
    {{41, 200, 200, 200}, 0, 319},  // 13: b
    {{10, 200, 200, 200}, 0, 320},  // 14: Alt
    {{8, 14, 200, 200}, 2, 321},  // 15: Shift + Space
    {{123, 44, 200, 200}, 3, 322},  // 16: Cmd + e
    {{44, 200, 200, 200}, 0, 328},  // 17: e
    {{123, 43, 200, 200}, 4, 307},  // 18: Cmd + d
    {{62, 200, 200, 200}, 0, 308},  // 19: w
    {{123, 59, 200, 200}, 2, 317},  // 20: Cmd + t
    {{123, 42, 200, 200}, 4, 323},  // 21: Cmd + c
    {{123, 61, 200, 200}, 4, 324},  // 22: Cmd + v
    {{8, 123, 48, 200}, 4, 325},  // 23: Shift + Cmd + i
    {{123, 63, 200, 200}, 4, 326},  // 24: Cmd + x
    {{123, 40, 200, 200}, 4, 327},  // 25: Cmd + a
    {{86, 200, 200, 200}, 6, 329},  // 26: F5
    {{87, 200, 200, 200}, 6, 330},  // 27: F6
    {{88, 200, 200, 200}, 6, 331},  // 28: F7
    {{89, 200, 200, 200}, 6, 332},  // 29: F8
    {{90, 200, 200, 200}, 6, 333},  // 30: F9
    {{91, 200, 200, 200}, 6, 334},  // 31: F10
    {{46, 200, 200, 200}, 5, 304},  // 32: g
    {{200, 200, 200, 200}, 5, 550},  // 33: none
    {{123, 10, 14, 200}, 0, 303},  // 34: Cmd + Alt + Space
    {{123, 14, 200, 200}, 0, 315},  // 35: Cmd + Space
    {{123, 58, 200, 200}, 2, 302},  // 36: Cmd + s
    {{123, 8, 58, 200}, 2, 301},  // 37: Cmd + Shift + s
    {{123, 200, 200, 200}, 1, 300},  // 38: Cmd
    {{83, 200, 200, 200}, 6, 297},  // 39: F2
    {{84, 200, 200, 200}, 6, 298},  // 40: F3
    {{85, 200, 200, 200}, 6, 299},  // 41: F4
    {{200, 200, 200, 200}, 0, kHidden},  // 42: none
    {{4, 10, 200, 200}, 0, 295},  // 43: Bsp + Alt
    {{14, 40, 200, 200}, 3, 294},  // 44: Space + a
    {{8, 10, 200, 200}, 0, 293},  // 45: Shift + Alt
    {{123, 53, 200, 200}, 2, 285},  // 46: Cmd + n
    {{123, 54, 200, 200}, 2, 286},  // 47: Cmd + o
    {{123, 60, 200, 200}, 2, 287},  // 48: Cmd + u
    {{123, 41, 200, 200}, 2, 288},  // 49: Cmd + b
    {{123, 49, 200, 200}, 3, 289},  // 50: Cmd + j
    {{200, 200, 200, 200}, 3, 290},  // 51: none
    {{28, 200, 200, 200}, 3, 291},  // 52: Del
    {{200, 200, 200, 200}, 5, 292},  // 53: none
    {{52, 200, 200, 200}, 0, 279},  // 54: m
    {{51, 200, 200, 200}, 0, 280},  // 55: l
    {{14, 45, 200, 200}, 0, 281},  // 56: Space + f
    {{14, 46, 200, 200}, 0, 282},  // 57: Space + g
    {{14, 65, 200, 200}, 0, 283},  // 58: Space + z
    {{14, 47, 200, 200}, 0, 284},  // 59: Space + h
    {{45, 200, 200, 200}, 1, 278},  // 60: f
    {{48, 200, 200, 200}, 0, 277},  // 61: i
    {{17, 200, 200, 200}, 2, 338},  // 62: End
    {{63, 200, 200, 200}, 0, 276},  // 63: x
    {{123, 10, 200, 200}, 1, 275},  // 64: Cmd + Alt
    {{8, 18, 200, 200}, 2, 274},  // 65: Shift + Home
    {{200, 200, 200, 200}, 1, 340},  // 66: none
    {{8, 200, 200, 200}, 1, 339},  // 67: Shift
    {{200, 200, 200, 200}, 5, 347},  // 68: none
    {{200, 200, 200, 200}, 1, 348},  // 69: none
    {{200, 200, 200, 200}, 3, 349},  // 70: none
    {{200, 200, 200, 200}, 3, 350},  // 71: none
    {{200, 200, 200, 200}, 0, 353},  // 72: none
    {{200, 200, 200, 200}, 3, 365},  // 73: none
    {{200, 200, 200, 200}, 0, 372},  // 74: none
    {{8, 123, 10, 44}, 3, 426},  // 75: Shift + Cmd + Alt + e
    {{105, 200, 200, 200}, 3, 435},  // 76: RightClick
    {{200, 200, 200, 200}, 5, 453},  // 77: none
    {{200, 200, 200, 200}, 3, 482},  // 78: none
    {{200, 200, 200, 200}, 0, 483},  // 79: none
    {{123, 62, 200, 200}, 2, 508},  // 80: Cmd + w
    {{200, 200, 200, 200}, 2, 470},  // 81: none
    {{200, 200, 200, 200}, 2, 493},  // 82: none
    {{200, 200, 200, 200}, 2, 484},  // 83: none
    {{10, 49, 200, 200}, 7, 525},  // 84: Alt + j
    {{200, 200, 200, 200}, 3, 530},  // 85: none
    {{123, 121, 200, 200}, 3, 534},  // 86: Cmd + ]
    {{123, 119, 200, 200}, 3, 535},  // 87: Cmd + [
    {{123, 46, 200, 200}, 3, 536},  // 88: Cmd + g
    {{8, 123, 46, 200}, 3, 537},  // 89: Shift + Cmd + g
    {{200, 200, 200, 200}, 5, 551},  // 90: none
    {{200, 200, 200, 200}, 5, 552},  // 91: none
    {{200, 200, 200, 200}, 5, 553},  // 92: none
    {{200, 200, 200, 200}, 6, 168},  // 93: none
    {{200, 200, 200, 200}, 6, 169},  // 94: none
    {{200, 200, 200, 200}, 6, 170},  // 95: none
    {{8, 86, 200, 200}, 6, 171},  // 96: Shift + F5
    {{8, 88, 200, 200}, 6, 172},  // 97: Shift + F7
    {{8, 87, 200, 200}, 6, 173},  // 98: Shift + F6
    {{200, 200, 200, 200}, 6, 174},  // 99: none
    {{200, 200, 200, 200}, 6, 175},  // 100: none
    {{200, 200, 200, 200}, 6, 176},  // 101: none
    {{200, 200, 200, 200}, 6, 177},  // 102: none
    {{200, 200, 200, 200}, 6, 178},  // 103: none
    {{200, 200, 200, 200}, 6, 556},  // 104: none
    {{200, 200, 200, 200}, 6, 179},  // 105: none
    {{200, 200, 200, 200}, 6, 439},  // 106: none
    {{200, 200, 200, 200}, 6, 180},  // 107: none
    {{200, 200, 200, 200}, 6, 181},  // 108: none
    {{200, 200, 200, 200}, 6, 182},  // 109: none
    {{200, 200, 200, 200}, 0, 558},  // 110: none
    {{42, 200, 200, 200}, 6, -180},  // 111: c
    {{10, 57, 200, 200}, 5, 577},  // 112: Alt + r
    {{123, 10, 57, 200}, 4, 581},  // 113: Cmd + Alt + r
    {{8, 123, 42, 200}, 4, 623},  // 114: Shift + Cmd + c
    {{123, 48, 200, 200}, 3, 25},  // 115: Cmd + i
    {{200, 200, 200, 200}, 3, 624},  // 116: none
    {{200, 200, 200, 200}, 3, 151},  // 117: none
    {{200, 200, 200, 200}, 7, 629},  // 118: none
    {{200, 200, 200, 200}, 7, 630},  // 119: none
    {{200, 200, 200, 200}, 3, 468},  // 120: none
    {{200, 200, 200, 200}, 3, 469},  // 121: none
    {{200, 200, 200, 200}, 2, 146},  // 122: none
    {{200, 200, 200, 200}, 2, 147},  // 123: none
    {{5, 123, 200, 200}, 2, 653},  // 124: Tab + Cmd
    {{59, 200, 200, 200}, 0, 663},  // 125: t
    {{200, 200, 200, 200}, 7, kHidden},  // 126: none
    {{5, 200, 200, 200}, 6, 192},  // 127: Tab
    {{5, 8, 123, 200}, 2, 680},  // 128: Tab + Shift + Cmd
    {{200, 200, 200, 200}, 2, 695},  // 129: none
    {{200, 200, 200, 200}, 4, 465},  // 130: none
    {{200, 200, 200, 200}, 1, 699},  // 131: none
    {{200, 200, 200, 200}, 2, 700},  // 132: none
    {{200, 200, 200, 200}, 2, 701},  // 133: none
    {{200, 200, 200, 200}, 2, 702},  // 134: none
    {{200, 200, 200, 200}, 2, 715},  // 135: none
    {{43, 200, 200, 200}, 1, 718},  // 136: d
    {{8, 10, 58, 200}, 2, 744},  // 137: Shift + Alt + s
    {{200, 200, 200, 200}, 3, 746},  // 138: none
    {{200, 200, 200, 200}, 2, 749},  // 139: none
    {{200, 200, 200, 200}, 2, 750},  // 140: none
    {{200, 200, 200, 200}, 2, 751},  // 141: none
    {{200, 200, 200, 200}, 2, 752},  // 142: none
    {{200, 200, 200, 200}, 2, 753},  // 143: none
    {{200, 200, 200, 200}, 3, 754},  // 144: none
    {{200, 200, 200, 200}, 3, 757},  // 145: none
    {{123, 20, 200, 200}, 7, 785},  // 146: Cmd + UpArrow
    {{123, 22, 200, 200}, 7, 786},  // 147: Cmd + DownArrow
    {{123, 21, 200, 200}, 7, 791},  // 148: Cmd + RightArrow
    {{8, 123, 49, 200}, 4, 794},  // 149: Shift + Cmd + j
    {{200, 200, 200, 200}, 4, 797},  // 150: none
    {{200, 200, 200, 200}, 4, 798},  // 151: none
    {{200, 200, 200, 200}, 4, 800},  // 152: none
    {{200, 200, 200, 200}, 4, 799},  // 153: none
    {{200, 200, 200, 200}, 4, 796},  // 154: none
    {{27, 200, 200, 200}, 2, 801},  // 155: Insert
    {{200, 200, 200, 200}, 6, -181},  // 156: none
    {{200, 200, 200, 200}, 6, -182},  // 157: none
    {{200, 200, 200, 200}, 1, 804},  // 158: none
    {{200, 200, 200, 200}, 4, 420},  // 159: none
    {{200, 200, 200, 200}, 4, 697},  // 160: none
    {{8, 56, 200, 200}, 4, 807},  // 161: Shift + q
    {{8, 123, 43, 200}, 4, 810},  // 162: Shift + Cmd + d
    {{200, 200, 200, 200}, 1, 257},  // 163: none
    {{200, 200, 200, 200}, 6, -78},  // 164: none
    {{200, 200, 200, 200}, 6, -173},  // 165: none
    {{200, 200, 200, 200}, 6, -172},  // 166: none
    {{200, 200, 200, 200}, 6, -174},  // 167: none
    {{200, 200, 200, 200}, 6, -556},  // 168: none
    {{200, 200, 200, 200}, 6, -178},  // 169: none
    {{200, 200, 200, 200}, 6, -176},  // 170: none
    {{200, 200, 200, 200}, 6, -179},  // 171: none
    {{200, 200, 200, 200}, 6, -171},  // 172: none
    {{200, 200, 200, 200}, 2, 745},  // 173: none
    {{200, 200, 200, 200}, 2, 842},  // 174: none
};

std::wstring defaultName(int text) {
  if (text == kHidden) return L" ";
  if (text < 0) {
    std::wstring s = std::wstring(locText(802)) + L" '" + locText(-text) + L"' " + locText(803);
    // Without interface texts the name would start with a space and hide the entry.
    s.erase(0, s.find_first_not_of(L' '));
    return s;
  }
  return locText(text);
}

}  // namespace

void _keyboard::init() {
  releaseAll();
  count = SHORTCUT_COUNT;
  for (int i = 0; i < SHORTCUT_COUNT; i++) {
    _defkeyentry& e = entries[i];
    const DefaultRow& d = kDefaults[i];
    std::memcpy(e.keys.key, d.keys, 4);
    e.group = d.group;
    e.name = defaultName(d.text);
  }
}

std::filesystem::path _keyboard::presetPath(int preset) {
  if (preset < 0 || preset > 2) preset = 0;
  const wchar_t* files[3] = {L"Data/prs1.kbd", L"Data/prs2.kbd", L"Data/prs3.kbd"};
  return std::filesystem::path(wstringToString(appPath(files[preset])));
}

bool _keyboard::loadKeybPreset() { return loadPresetFile(presetPath(irf ? irf->keybPreset : 0)); }

bool _keyboard::saveKeybPreset() const { return savePresetFile(presetPath(irf ? irf->keybPreset : 0)); }

void _keyboard::switchPreset(int n) {
  if (n < 0 || n > 2) return;
  saveKeybPreset();
  if (irf) irf->keybPreset = n;
  loadKeybPreset();
}

void _keyboard::checkEntryOnLoad(int k) {
  const _definekeybase keys = entries[k].keys;
  tableConflicts(keys, true, k, false);
}

bool _keyboard::loadPresetFile(const std::filesystem::path& p) {
  // The whole file is read and checked first: a short or unreadable file changes nothing.
  FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[4 + 4 * SHORTCUT_COUNT];
  const size_t got = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  if (got < 4) {
    std::fprintf(stderr, "Tessaro Studio: keyboard preset %s is too short, kept the shortcuts\n", p.c_str());
    return false;
  }
  int32_t n = int32_t(uint32_t(buf[0]) | uint32_t(buf[1]) << 8 | uint32_t(buf[2]) << 16 | uint32_t(buf[3]) << 24);
  if (n > SHORTCUT_COUNT) n = SHORTCUT_COUNT;
  if (n < 1) n = 0;
  if (got < size_t(4 + 4 * n)) {
    std::fprintf(stderr, "Tessaro Studio: keyboard preset %s is cut short, kept the shortcuts\n", p.c_str());
    return false;
  }
  for (int k = 0; k < n; k++) {
    _definekeybase keys;
    std::memcpy(keys.key, buf + 4 + 4 * k, 4);
    fixDefKey150(keys);
    if (!entries[k].hidden()) entries[k].keys = keys;
    // A later entry takes the combination from an earlier one.
    checkEntryOnLoad(k);
  }
  for (int k = n; k < SHORTCUT_COUNT; k++) checkEntryOnLoad(k);
  return true;
}

bool _keyboard::savePresetFile(const std::filesystem::path& p) const {
  uint8_t buf[KEYB_PRESET_BYTES];
  const int32_t n = SHORTCUT_COUNT;
  for (int j = 0; j < 4; j++) buf[j] = uint8_t(uint32_t(n) >> (8 * j));
  for (int k = 0; k < SHORTCUT_COUNT; k++) std::memcpy(buf + 4 + 4 * k, entries[k].keys.key, 4);
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path(), ec);
  return writeWholeFile(stringToWstring(p.string()), buf, sizeof buf);
}
