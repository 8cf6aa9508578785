// Window, screen and log services without a window or screen, and the log file's first-line rule.
#include <gtest/gtest.h>

#include "_includes.h"
#include "support/testsupport.h"

// With no window open, every metric index tried reads 0, GetWindowRect zeroes the rectangle it is
// given, and the refresh rate falls back to 120.
TEST(Services, NoWindowOrScreenGivesZeros) {
  ASSERT_EQ(macWindow, nullptr);
  for (int n : {-1, 0, 1, 2, 3, 4}) EXPECT_EQ(GetSystemMetrics(n), 0) << n;
  RECT r{1, 2, 3, 4};
  GetWindowRect(0, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);
  EXPECT_FLOAT_EQ(GetMainScreenRefreshRate(), 120.0f);
}

// The first write of a run truncates the log it finds and later writes append, each entry ending
// with a newline.
TEST(Services, LogStartsEmptyEachRunThenAppends) {
  tstest::TempProfile profile;
  std::filesystem::create_directories(profile.profile());
  tstest::writeFileBytes(profile.profile() / "log.txt", {'o', 'l', 'd', '\n'});
  saveToLOGchar("first");
  saveToLOGchar("second");
  auto bytes = tstest::readFileBytes(profile.profile() / "log.txt");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first\nsecond\n");
}
