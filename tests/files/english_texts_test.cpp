/*
 * Checks the English language file read from the source tree in two ways. The first test parses it
 * with locParse and looks up each number listed in kUsed through locText, requiring a non-empty,
 * single-line text. The second test scans the raw bytes line by line and checks that every line
 * with a "#" is a well-formed entry, with numbers strictly rising and below LOC_COUNT.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "files/_language.h"

namespace {

std::string englishFile() {
  // Binary mode keeps any "\r" in the lines, so the entry pattern rejects CRLF line endings. A
  // file that cannot be opened gives an empty string, which the first test asserts against.
  std::ifstream in(std::string(TESSARO_SOURCE_DIR) + "/resources/Local/English.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both ends are included, so range(51, 77) yields 27 numbers, and from > to yields none.
std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int n = from; n <= to; ++n) v.push_back(n);
  return v;
}

// The interface texts that the program's first subsystems name by number.
struct UsedTexts {
  const char* where;
  std::vector<int> numbers;
};
// A number may sit under more than one heading (468, 469, 139, 377, 556), and it is then checked
// once per heading.
const UsedTexts kUsed[] = {
    {"worker pool progress bar", {594}},
    {"background save wait", {621}},
    {"file loading and saving progress", {620, 621}},
    {"document settings: default name and preset caption", {108, 540}},
    {"document close question", {272}},
    {"blend-mode captions", range(51, 77)},
    {"seamless switch of the options bar", {485}},
    {"clone alignment and source", {343, 489, 490}},
    {"canvas presets: default mark", {580}},
    {"item lists: gradient and colour folders, settings pages", {242, 243, 244, 245, 246, 247, 248, 249, 510, 511, 512, 513, 514, 646}},
    {"texture view modes", {634, 635, 636}},
    {"reset menu of the platform menu and the Other menu", {356, 377, 380, 381, 382, 383, 384, 385, 386, 391, 622}},
    {"Selection, Other and Filters menus",
     {155, 156, 157, 158, 159, 160, 161, 162, 163, 165, 378, 379, 420, 457, 460, 465, 470, 493, 581, 644, 697, 703,
      787, 807, 810}},
    {"new-version notice", {196, 197, 263, 264}},
    {"image rotation menu", {468, 469}},
    {"brush settings panel: groups and sliders", range(0, 50)},
    {"brush settings panel: switches", {351, 352, 422, 436, 454, 637, 641, 678, 682, 691}},
    {"menu bar and the File, Edit, Image and Layer menus",
     {25, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149,
      150, 151, 152, 153, 154, 213, 214, 215, 216, 217, 218, 219, 295, 354, 374, 375, 426, 434, 456,
      468, 469, 484, 530, 571, 623, 633, 658, 700, 713, 744, 745, 768}},
    {"View menu", {166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181,
                   182, 183, 189, 192, 439, 556}},
    {"swatches and colour library panels and the library menu", {139, 208, 377, 424, 537, 554, 555, 556, 611, 612}},
    {"curve window", {117, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 265, 266, 267, 268, 269, 270, 271, 526, 619, 625, 690}},
};

}  // namespace

TEST(EnglishTexts, EveryTextTheFirstSubsystemsUseIsThere) {
  const std::string file = englishFile();
  ASSERT_FALSE(file.empty());
  // The texts must be parsed before locText is called in the loop.
  locParse(file);
  for (const UsedTexts& u : kUsed)
    for (int n : u.numbers) {
      std::wstring text = locText(n);
      EXPECT_FALSE(text.empty()) << u.where << ": text " << n;
      EXPECT_EQ(text.find(L'\n'), std::wstring::npos) << u.where << ": text " << n;
    }
}

TEST(EnglishTexts, FileKeepsTheLanguageFileForm) {
  const std::string file = englishFile();
  std::set<int> seen;
  // An entry is three digits, one space, 1 to 249 characters that are not "#", CR or LF, then a
  // closing "#" at the very end of the line.
  std::regex entry("^#([0-9]{3}) ([^#\r\n]{1,249})#$");
  size_t start = 0;
  int prev = -1;
  while (start < file.size()) {
    size_t end = file.find('\n', start);
    // A last line with no newline runs to the end of the file, and start then passes size(), which
    // ends the loop.
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(start, end - start);
    start = end + 1;
    if (line.find('#') == std::string::npos) continue;  // comment lines carry no entry
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, entry)) << line;
    int n = std::stoi(m[1]);
    EXPECT_LT(n, LOC_COUNT) << line;
    // Strictly rising numbers mean the entries are sorted and none repeats.
    EXPECT_GT(n, prev) << "entries are in order and never repeat: " << line;
    prev = n;
    seen.insert(n);
  }
  EXPECT_GT(seen.size(), 700u);
}
