// Update check: off without an address, HTTPS only, the version comparison and its messages.
#include <gtest/gtest.h>

#include <ctime>
#include <cwchar>
#include <fstream>

#include "_includes.h"
#include "platform/_update.h"
#include "support/testsupport.h"

namespace {
// Records the message boxes shown while it lives.
struct Boxes {
  std::vector<std::string> texts;
  // Holds the provider that was active before construction; the destructor puts it back, so later
  // tests see it again.
  DialogProvider old;
  Boxes() {
    // The replacement answers button 1 to every request without showing anything.
    old = setDialogProvider([this](const DialogRequest& r) {
      texts.push_back(r.text);
      return DialogAnswer{1, {}};
    });
  }
  ~Boxes() { setDialogProvider(old); }
};
}  // namespace

// The line must be exactly 20 characters: the fixed 14-character prefix followed by six digits,
// read as two-digit year, month and day.
TEST(UpdateCheck, TheVersionLineIsTheProgramsVersionAndItsBuildDate) {
  const std::wstring v(version);
  ASSERT_EQ(v.size(), 20u) << wstringToString(v);
  EXPECT_EQ(v.substr(0, 14), L"Version: 0.10-");
  int yy = 0, mm = 0, dd = 0;
  ASSERT_EQ(std::swscanf(v.c_str() + 14, L"%2d%2d%2d", &yy, &mm, &dd), 3) << wstringToString(v);
  EXPECT_TRUE(mm >= 1 && mm <= 12 && dd >= 1 && dd <= 31) << wstringToString(v);
  // Built today or earlier, and not before this line was written.
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  gmtime_r(&now, &today);
  // Packs the date as yymmdd so that one integer comparison orders dates. For example, year 27,
  // month 2 and day 3 give 270203.
  const int built = yy * 10000 + mm * 100 + dd;
  EXPECT_GE(built, 261216);
  // The + 1 accepts a build date up to one day later than today's UTC date.
  EXPECT_LE(built, (today.tm_year % 100) * 10000 + (today.tm_mon + 1) * 100 + today.tm_mday + 1);
}

TEST(UpdateCheck, ComparesTheFirst19CharactersOfTheVersionLine) {
  const std::wstring v(version);
  std::wstring lastDigit = v, newer = v;
  // Index 19 is the last character, so it gets a different digit there. Index 12 is the last '0'
  // of "0.10", so the newer line compares as "0.19".
  lastDigit[19] = lastDigit[19] == L'9' ? L'0' : L'9';
  newer[12] = newer[12] == L'9' ? L'0' : L'9';
  EXPECT_TRUE(versionLineIsCurrent(v));
  EXPECT_TRUE(versionLineIsCurrent(lastDigit));  // the last digit is not compared
  EXPECT_TRUE(versionLineIsCurrent(v.substr(0, 19) + L" and more"));
  EXPECT_FALSE(versionLineIsCurrent(newer));
  // A 15-character prefix is shorter than the 19 characters that are compared, so it never counts
  // as current.
  EXPECT_FALSE(versionLineIsCurrent(v.substr(0, 15)));
  EXPECT_FALSE(versionLineIsCurrent(L""));
}

TEST(UpdateCheck, DownloadIsHttpsOnlyLimitedAndTakesTheAddressAsAnArgument) {
  auto args = versionDownloadArgs("https://example.org/-v", "/tmp/x");
  auto at = [&](const std::string& a) { return std::find(args.begin(), args.end(), a) - args.begin(); };
  ASSERT_LT(at("--proto"), long(args.size()) - 1);
  EXPECT_EQ(args[size_t(at("--proto") + 1)], "=https");
  EXPECT_EQ(args[size_t(at("--proto-redir") + 1)], "=https");
  EXPECT_EQ(args[size_t(at("--max-time") + 1)], "60");
  EXPECT_EQ(args[size_t(at("--max-filesize") + 1)], "4096");
  // An address that looks like an option stays an address.
  EXPECT_EQ(args[args.size() - 2], "--");
  EXPECT_EQ(args.back(), "https://example.org/-v");
}

TEST(UpdateCheck, WithoutAnHttpsAddressNothingIsFetched) {
  tstest::TempProfile profile;
  Boxes boxes;
  std::wstring keep = opt.versionFileUrl;
  // With the force flag cleared and the address emptied, the next call is an automatic check with
  // nothing to fetch.
  forceCheackVersion = false;
  opt.versionFileUrl.clear();
  EXPECT_TRUE(_options::defaultVersionFileUrl().empty()) << "no built-in address";
  CheackVersion(false);  // an automatic check with no address says nothing
  EXPECT_TRUE(boxes.texts.empty());
  // A plain http address must be refused like a failed download: one no-connection box and no
  // version.ini written to the profile.
  opt.versionFileUrl = L"http://example.org/version.ini";
  CheackVersion(true);
  // The box is expected only once updatePoll has run after the manual check.
  updatePoll();
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "No internet connection or server not respond");
  EXPECT_FALSE(std::filesystem::exists(profile.profile() / "version.ini"));
  // The address and the force flag are globals, so they are restored for the tests that follow.
  opt.versionFileUrl = keep;
  forceCheackVersion = false;
}

TEST(UpdateCheck, DownloadedFileIsComparedAndReported) {
  tstest::TempProfile profile;
  std::filesystem::create_directories(profile.profile());
  // Each call replaces version.ini in the profile with the given line plus a newline.
  auto write = [&](const std::wstring& line) {
    std::ofstream(profile.profile() / "version.ini") << wstringToString(line) << "\n";
  };
  std::wstring newer(version);
  newer[12] = newer[12] == L'9' ? L'0' : L'9';
  Boxes boxes;
  forceCheackVersion = false;
  write(version);
  macCheckVersion(true);  // automatic and current: silent
  EXPECT_TRUE(boxes.texts.empty());
  forceCheackVersion = true;
  // With forceCheackVersion set, a current version is reported in a box instead of staying silent.
  macCheckVersion(true);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "You have the latest version");
  write(newer);
  macCheckVersion(true);  // newer: the notice window, no message box
  EXPECT_EQ(boxes.texts.size(), 1u);
  std::filesystem::remove(profile.profile() / "version.ini");
  macCheckVersion(true);  // no file: silent
  EXPECT_EQ(boxes.texts.size(), 1u);
  forceCheackVersion = false;
}
