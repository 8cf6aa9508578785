// Building the interface: the windows in their creation order, the icon table with its unused
// slots and the drawing order it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/_globalFUNC.h"
#include "render/gltarget.h"
#include "ui/uiworld.h"

using tstest::sharedGL;

TEST(InterfaceInit, BuildsEveryWindowOnceInOrderAndLeavesTheDrawingOrderById) {
  if (!sharedGL().ok()) GTEST_SKIP() << sharedGL().why();
  tstest::UiWorld world;
  std::vector<std::string> boxes;
  DialogProvider old = setDialogProvider([&](const DialogRequest& r) {
    boxes.push_back(r.caption + ": " + r.text);
    return DialogAnswer{1, {}};
  });
  for (int i = 0; i < 80; i++) wnd[i].order = 79 - i;  // a shuffled order from before

  irf->init();
  setDialogProvider(old);

  std::vector<int> created;
  for (const std::string& e : world.log)
    if (e.rfind("create ", 0) == 0) created.push_back(std::stoi(e.substr(7)));
  // The menus hang from the top menu bar, so they are built right after it; 43 is a free slot.
  std::vector<int> want = {0, 1, 2, 3, 4, 5, 6, 7, 25, 29, 30, 31, 32, 33, 8, 9, 10, 11, 12, 13, 14,
                           19, 15, 16, 18, 17, 20, 21, 22, 23, 27, 28, 24, 26, 34};
  for (int i = 35; i < 80; i++)
    if (i != 43 && std::find(want.begin(), want.end(), i) == want.end()) want.push_back(i);
  EXPECT_EQ(created, want);

  for (int i = 0; i < 80; i++) EXPECT_EQ(wnd[i].order, i) << "window " << i;

  ASSERT_EQ(irf->iconTextures.size(), 212u);
  const std::vector<size_t> unused = {3, 11, 38, 39, 71, 72, 73, 74, 75, 76};
  for (size_t n = 0; n < 212; n++) {
    const bool isUnused = std::find(unused.begin(), unused.end(), n) != unused.end();
    if (isUnused) EXPECT_EQ(irf->iconTextures[n], 0u) << "icon slot " << n;
    else EXPECT_NE(irf->iconTextures[n], 0u) << "icon slot " << n;
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}
