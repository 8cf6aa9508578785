#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdlib>

#include "support/testsupport.h"

// The harness itself: a private profile folder and a GL context without a display.
TEST(Harness, TempProfileRedirectsDataHome) {
  std::string path;
  {
    tstest::TempProfile prof;
    path = std::getenv("XDG_DATA_HOME");
    EXPECT_EQ(path, prof.dataHome().string());
    EXPECT_TRUE(std::filesystem::is_directory(path));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Harness, OffscreenGLContext) {
  tstest::OffscreenGL gl;
  ASSERT_TRUE(gl.ok()) << gl.why();
  const char* ver = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_NE(ver, nullptr);
  EXPECT_GE(ver[0], '2');
}
