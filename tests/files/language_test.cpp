#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "files/_language.h"
#include "support/testsupport.h"

namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

// A resource folder with the given language files and a "language.txt".
struct LangSetup {
  tstest::TempDir dir;
  fs::path local() const { return dir.path() / "Local"; }
  fs::path languageTxt() const { return dir.path() / "profile" / "language.txt"; }
};

}  // namespace

TEST(Language, ParsesNumberedLines) {
  struct Case {
    const char* file;
    int number;
    const wchar_t* text;
  } cases[] = {
      {"#005 Layers\n", 5, L"Layers\n"},             // a line break not closed by "#" stays
      {"#005 Layers#\n", 5, L"Layers"},
      {"#05 Layers#", 5, L"ayers"},                  // two digits: the separator ends the number
      {"x #012 Brush size# more", 12, L"Brush size"},  // the first "#" starts the entry
      {"#849|Last#", 849, L"Last"},
      {"#007 Ö 日本 😀#", 7, L"Ö 日本 😀"},
      {"#008 one#\n#008 two#\n", 8, L"two"},          // a later line wins
      {"#009 a#b#c#\n", 9, L"a"},
      {"#010#", 10, L""},
  };
  for (const Case& c : cases) {
    locParse(c.file);
    SCOPED_TRACE(c.file);
    EXPECT_STREQ(locText(c.number), c.text);
  }
  // Numbers outside the table and lines without "#" are ignored; every load clears the table.
  locParse("#850 out#\n#-01 neg#\nno entry here\n");
  for (int n = 0; n < LOC_COUNT; ++n) EXPECT_STREQ(locText(n), L"") << n;
  EXPECT_STREQ(locText(-1), L"");
  EXPECT_STREQ(locText(850), L"");
}

TEST(Language, CrlfLfAndByteOrderMarkReadAlike) {
  const std::string lf = "#001 Open#\n#002 Save\n#003 Close#\n";
  std::string crlf;
  for (char ch : lf) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  for (const std::string& f : {lf, crlf, "\xEF\xBB\xBF" + lf, "\xEF\xBB\xBF" + crlf}) {
    locParse(f);
    EXPECT_STREQ(locText(1), L"Open");
    EXPECT_STREQ(locText(2), L"Save\n");
    EXPECT_STREQ(locText(3), L"Close");
  }
  // A byte-order mark directly before the first "#" does not hide the first entry.
  locParse("\xEF\xBB\xBF#000 First#");
  EXPECT_STREQ(locText(0), L"First");
}

TEST(Language, LongLinesKeepAtMost249Characters) {
  std::string longText(400, 'a');
  locParse("#004 " + longText + "\n#005 " + std::string(300, 'b') + "#x\n");
  EXPECT_EQ(std::wcslen(locText(4)), 249u);
  EXPECT_EQ(std::wcslen(locText(5)), 249u);
  // The rest of a long line is a read of its own: a "#" in it starts an entry.
  locParse("#006 " + std::string(249, 'c') + "#007 tail#\n");
  EXPECT_EQ(std::wcslen(locText(6)), 249u);
  EXPECT_STREQ(locText(7), L"tail");
}

TEST(Language, MalformedUtf8DoesNotStopTheLoad) {
  locParse("#001 a\xFF" "b#\n#002 ok#\n");
  EXPECT_STREQ(locText(1), L"a\uFFFDb");
  EXPECT_STREQ(locText(2), L"ok");
}

TEST(Language, NamesAndFontFamilies) {
  struct Case {
    const char* line;
    const wchar_t* language;
    int font;
  } cases[] = {
      {"English", L"English", 0},     {"Japanese", L"Japanese", 1}, {"Chinese", L"Chinese", 1},
      {"Russian", L"Russian", 3},     {"Korean", L"Korean", 4},     {"Portuguese", L"Portuguese", 0},
      {"Russian\r\n", L"Russian", 3}, {"\xEF\xBB\xBFGerman\n", L"German", 0},
      {"english", L"", 0},            {"Klingon", L"", 0},          {"", L"", 0},
      {"EnglishEnglishEnglishEnglish", L"", 0},
  };
  for (const Case& c : cases) {
    std::wstring lang = locLanguageName(c.line);
    EXPECT_EQ(lang, c.language) << c.line;
    EXPECT_EQ(locFontFamily(lang), c.font) << c.line;
  }
}

TEST(Language, LoadsTheNamedLanguageAndFallsBackToEnglish) {
  LangSetup s;
  writeText(s.local() / "English.txt", "#001 Open#\n");
  writeText(s.local() / "Russian.txt", "#001 Открыть#\n");
  struct Case {
    const char* languageTxt;  // null: no file
    const wchar_t* text;
    const wchar_t* language;
    bool fallback;
    int font;
  } cases[] = {
      {"Russian", L"Открыть", L"Russian", false, 3},
      {"English", L"Open", L"English", false, 0},
      {"English\n", L"Open", L"English", false, 0},
      {"Klingon", L"Open", L"English", true, 0},   // unknown language
      {"German", L"Open", L"English", true, 0},    // known, but its file does not come with us
      {nullptr, L"Open", L"English", true, 0},     // no "language.txt"
  };
  for (const Case& c : cases) {
    fs::remove(s.languageTxt());
    if (c.languageTxt) writeText(s.languageTxt(), c.languageTxt);
    _locload r = loadLocFrom(s.languageTxt(), s.local());
    SCOPED_TRACE(c.languageTxt ? c.languageTxt : "(none)");
    EXPECT_EQ(r.languageTxtRead, c.languageTxt != nullptr);
    EXPECT_EQ(r.language, c.language);
    EXPECT_EQ(r.fallback, c.fallback);
    EXPECT_EQ(YaHei, c.font);
    EXPECT_STREQ(locText(1), c.text);
  }
  // Without any language file the table is left empty.
  fs::remove(s.local() / "English.txt");
  writeText(s.languageTxt(), "German");
  _locload r = loadLocFrom(s.languageTxt(), s.local());
  EXPECT_TRUE(r.language.empty());
  EXPECT_STREQ(locText(1), L"");
}

TEST(Language, RelabelFollowsTextsOfTheOldTable) {
  locParse("#001 Open#\n#002 Save#\n#003 Open#\n");
  std::vector<std::wstring> old;
  for (int n = 0; n < LOC_COUNT; ++n) old.emplace_back(locText(n));
  locParse("#001 Öffnen#\n#002 Speichern#\n#003 Offen#\n");
  struct Case {
    const wchar_t* caption;
    const wchar_t* after;
    bool changed;
  } cases[] = {
      {L"Open", L"Öffnen", true},  // the first old text with these words decides
      {L"Save", L"Speichern", true},
      {L"My brush", L"My brush", false},
  };
  for (const Case& c : cases) {
    std::wstring cap = c.caption;
    EXPECT_EQ(locRelabel(old, cap), c.changed);
    EXPECT_EQ(cap, c.after);
  }
}

TEST(Language, LoadLocReadsTheProfileAndTheResources) {
  tstest::TempProfile prof;
  writeText(prof.profile() / "language.txt", "English");
  loadLoc();
  // English ships with the program and is loaded from the resource folder.
  EXPECT_NE(std::wstring(locText(5)), L"");
  EXPECT_EQ(YaHei, 0);
}
