// The whole application closes a document in quick mask with its tab's close button and saves it:
// the file on disk has the document's own layer and painting, not the quick-mask layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "document/docfixture.h"
#include "files/_tsd.h"
#include "support/testsupport.h"

namespace {

class GuiQuickMaskClose : public DocTest {};

TEST_F(GuiQuickMaskClose, TheTabsCloseButtonSavesTheDocumentWithoutTheMask) {
  tstest::TempDir data;
  const auto file = [&](const std::string& name) { return (data.path() / name).string(); };
  // ImageMagick makes a 400 x 300 canvas of solid magenta (255, 0, 255), the colour the read-back
  // checks at the end expect.
  ASSERT_EQ(std::system(("convert -size 400x300 xc:'#ff00ff' '" + file("canvas.png") + "'").c_str()), 0);
  // The save panel is answered with Sketch.tsd, so the first Ctrl+S in the scenario gives the
  // document that file name.
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = "", .trace = true, .savePanel = "Sketch.tsd"});
  // In the scenario, Ctrl+A selects everything, Shift+Q enters quick mask, and the drag near the
  // canvas centre paints into the mask before the tab's close button is clicked.
  const std::string scenario = std::string(R"SH(
set -e
ts_start
ts_wait_log "opened canvas.png"
xdotool windowfocus "$wid" || true
# saved once as Sketch.tsd: from now on Save writes that file without asking
ts_do xdotool key ctrl+s
cx=$((WIDTH / 2)); cy=$((HEIGHT / 2))
ts_do xdotool key ctrl+a
ts_do xdotool key shift+q
ts_do xdotool mousemove --window "$wid" $((cx - 60)) $((cy - 20))
ts_do xdotool mousedown 1
for s in 1 2 3 4 5 6; do ts_do xdotool mousemove --window "$wid" $((cx - 60 + 20 * s)) $((cy - 20 + 8 * s)); done
ts_do xdotool mouseup 1
read X1 Y1 X2 Y2 < <(ts_note title 6 20)
echo "CLOSE_BUTTON=$X1 $Y1 $X2 $Y2"
ts_do xdotool mousemove --window "$wid" $(((X1 + X2) / 2)) $(((Y1 + Y2) / 2))
ts_do xdotool click 1
bash ")SH") + TESSARO_SOURCE_DIR + R"SH(/tests/support/answer-close-question.sh" "$wid" 0
echo "QUESTIONS=$(grep -c "question box open" "$APP_LOG" || true)"
echo "DRIVEN"
)SH" + tstest::closeAndDontSave();
  // canvas.png is handed to the application to open, which is what "opened canvas.png" waits for.
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 180, {file("canvas.png")});
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  // Only one close question is expected, because Save already has its file and writes without
  // asking again.
  EXPECT_NE(run.output.find("QUESTIONS=1"), std::string::npos) << "the close asked once: " << run.output;

  // An 8 x 8 document is made first, and loadTsdFormat then loads the saved file, returning 1 on
  // success.
  makeDoc(8, 8, 1);
  ASSERT_EQ(loadTsdFormat(std::filesystem::path(file("Sketch.tsd")).wstring().c_str()), 1) << run.output;
  _DOCUMENT& r = doc[cd];
  // A single layer shows that the quick-mask layer was not written.
  EXPECT_EQ(r.numOflayers, 1) << "the picture's layer only";
  const _layer& l = r.layers[r.findId(0)];
  // Pixel (10, 10) lies far from the mask stroke near the centre, so it must still hold the
  // canvas's magenta.
  const uint8_t* p = l.pixelAt(10, 10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 255);
}

}  // namespace
