// Files named on the command line open as documents: the first in place of the untouched
// start-up document, the next in a new slot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/testsupport.h"

TEST(OpenFromCommandLine, FilesNamedAtStartOpenAsDocuments) {
  tstest::TempDir data;
  const std::string first = (data.path() / "first.png").string(), second = (data.path() / "second.png").string();
  ASSERT_EQ(std::system(("convert -size 37x21 xc:'#ff8000' '" + first + "'").c_str()), 0);
  ASSERT_EQ(std::system(("convert -size 16x48 xc:'#0080ff' '" + second + "'").c_str()), 0);
  const std::string scenario = std::string(R"(
ts_start
ts_wait_log "opened second.png"
)") + tstest::closeWindow();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 90, {first, second});
  EXPECT_NE(run.output.find("Tessaro Studio: opened first.png in document 1 (37 x 21)"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Tessaro Studio: opened second.png in document 2 (16 x 48)"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
}
