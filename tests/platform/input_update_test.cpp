// Update check: off without an address, HTTPS only, the version comparison and its messages.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/_includes.h"
#include "platform/_update.h"
#include "support/testsupport.h"

namespace {
// Records the message boxes shown while it lives.
struct Boxes {
  std::vector<std::string> texts;
  DialogProvider old;
  Boxes() {
    old = setDialogProvider([this](const DialogRequest& r) {
      texts.push_back(r.text);
      return DialogAnswer{1, {}};
    });
  }
  ~Boxes() { setDialogProvider(old); }
};
}  // namespace

TEST(UpdateCheck, ComparesTheFirst19CharactersOfTheVersionLine) {
  EXPECT_TRUE(versionLineIsCurrent(L"Version: 2.50-120423"));
  EXPECT_TRUE(versionLineIsCurrent(L"Version: 2.50-120429"));  // the last digit is not compared
  EXPECT_TRUE(versionLineIsCurrent(L"Version: 2.50-12042 and more"));
  EXPECT_FALSE(versionLineIsCurrent(L"Version: 2.51-120423"));
  EXPECT_FALSE(versionLineIsCurrent(L"Version: 2.50-12"));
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
  forceCheackVersion = false;
  opt.versionFileUrl.clear();
  EXPECT_TRUE(_options::defaultVersionFileUrl().empty()) << "no built-in address";
  CheackVersion(false);  // an automatic check with no address says nothing
  EXPECT_TRUE(boxes.texts.empty());
  opt.versionFileUrl = L"http://example.org/version.ini";
  CheackVersion(true);
  updatePoll();
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "No internet connection or server not respond");
  EXPECT_FALSE(std::filesystem::exists(profile.profile() / "version.ini"));
  opt.versionFileUrl = keep;
  forceCheackVersion = false;
}

TEST(UpdateCheck, DownloadedFileIsComparedAndReported) {
  tstest::TempProfile profile;
  std::filesystem::create_directories(profile.profile());
  auto write = [&](const char* line) {
    std::ofstream(profile.profile() / "version.ini") << line << "\n";
  };
  Boxes boxes;
  forceCheackVersion = false;
  write("Version: 2.50-120424");
  macCheckVersion(true);  // automatic and current: silent
  EXPECT_TRUE(boxes.texts.empty());
  forceCheackVersion = true;
  macCheckVersion(true);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "You have the latest version");
  write("Version: 2.51-130101");
  macCheckVersion(true);  // newer: the notice window, no message box
  EXPECT_EQ(boxes.texts.size(), 1u);
  std::filesystem::remove(profile.profile() / "version.ini");
  macCheckVersion(true);  // no file: silent
  EXPECT_EQ(boxes.texts.size(), 1u);
  forceCheackVersion = false;
}
