// The recording stand-in: panel drawing runs without a GL context and reports each primitive
// and each control once, in window units and in drawing order; nothing is recorded while a
// panel is only being measured, and the listener goes away with the recorder.
#include <gtest/gtest.h>

#include "support/drawrecorder.h"
#include "ui/_button.h"
#include "ui/uiworld.h"

using tstest::DrawRecorder;

TEST(DrawRecorder, RecordsPrimitivesAndControlsInOrderAndNothingWhileMeasuring) {
  tstest::UiWorld u;
  irf->currentWindow = 8;
  _button b;
  b.x = 3, b.y = 4, b.w = 16, b.h = 16, b.icon = 29, b.owner = 8;
  b.iconColor = themeColour(RED);  // a button without a caption reports its icon tint
  {
    DrawRecorder rec;
    drawRectSimple(1, 2, 30, 40, themeColour(BLACK), 0, 0);
    drawText(5, 6, 1, themeColour(WHITE), L"Zoom");
    drawRazdelitel(0, 40, 140, 40, themeColour(BLACK), 1);
    b.draw();
    setPanelViewport(10, 20, 30, 40);
    ASSERT_EQ(rec.calls.size(), 5u);
    const char* kinds[] = {"rect", "text", "separator", "button", "viewport"};
    for (size_t i = 0; i < 5; i++) EXPECT_STREQ(rec.calls[i].kind, kinds[i]) << i;
    const _drawcall& r = rec.calls[0];
    EXPECT_EQ(r.window, 8);
    EXPECT_EQ((std::vector<float>{r.x, r.y, r.w, r.h}), (std::vector<float>{1, 2, 30, 40}));
    ASSERT_NE(rec.text(L"Zoom"), nullptr);
    const _drawcall* c = rec.control(&b);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->icon, 29);
    EXPECT_FLOAT_EQ(c->colour.r, themeColour(RED).r);
    EXPECT_FLOAT_EQ(rec.calls[4].w, 30);

    rec.clear();
    notRealDrawFl = true;
    drawRectSimple(1, 2, 3, 4, themeColour(BLACK), 0, 0);
    b.draw();
    notRealDrawFl = false;
    EXPECT_TRUE(rec.calls.empty()) << "a measuring pass draws nothing";
  }
  EXPECT_EQ(drawCallTrace, nullptr);
}
