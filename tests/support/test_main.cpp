// The main of every test binary: a dialog that no test answers is written to stderr, with the test
// that asked, and answered as a box nobody could see (OK, No or Cancel; no path), so a run never
// waits on a real window when DISPLAY is set.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/_globalFUNC.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setDialogProvider([](const DialogRequest& r) {
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "unanswered dialog in %s.%s: %s\n%s\n", t ? t->test_suite_name() : "?", t ? t->name() : "?",
                 r.caption.c_str(), r.text.c_str());
    DialogAnswer a;
    a.button = r.type == 3 ? 2 : r.type == 4 ? 0 : 1;
    return a;
  });
  return RUN_ALL_TESTS();
}
