// Document life cycle: slots, switching, the tenth document, closing with the question (and a
// save that fails), placing images and fitting the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "document/docfixture.h"
#include "files/_rastor.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/maincode.h"
#include "windows/_closealldocs.h"
#include "windows/_mydialogbox.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

class Life : public DocTest {
 protected:
  std::vector<std::string> messages;
  std::vector<DialogRequest> saves;
  std::vector<std::wstring> saveAnswers;  // one per save panel; empty = cancelled
  DialogProvider old;
  tstest::TempDir dir;
  tstest::TempProfile profile;  // saves put the document on the recent files

  void SetUp() override {
    old = setDialogProvider([this](const DialogRequest& r) {
      if (r.kind == DialogKind::MessageBox) {
        messages.push_back(r.text + " / " + r.caption);
        return DialogAnswer{1, {}};
      }
      saves.push_back(r);
      DialogAnswer a;
      if (!saveAnswers.empty()) {
        if (!saveAnswers.front().empty()) a.paths.push_back(saveAnswers.front());
        saveAnswers.erase(saveAnswers.begin());
      }
      return a;
    });
  }
  void TearDown() override {
    setDialogProvider(old);
    mydialogbox.open = false;
    _closealldocs::running = false;
    DocTest::TearDown();
  }
  // Documents in the given slots (the first one current), 8 x 8 each.
  void open(std::initializer_list<int> slots) {
    makeDoc(8, 8, 1);
    for (int s : slots) {
      if (s != 1) {
        ASSERT_TRUE(doc[s].init(8, 8, 1));
      }
    }
    if (std::find(slots.begin(), slots.end(), 1) == slots.end()) doc[1].deleteDoc();
    cd = *slots.begin();
  }
  std::vector<int> occupied() const {
    std::vector<int> v;
    for (int s = 0; s < DOC_SLOTS; s++)
      if (doc[s].layers) v.push_back(s);
    return v;
  }
};

TEST_F(Life, NextAndPreviousWalkTheOccupiedSlotsRound) {
  open({7, 1, 4});
  switchToNextDocument();
  EXPECT_EQ(cd, 1);
  cd = 7;
  switchToPreviousDocument();
  EXPECT_EQ(cd, 4);
  cd = 1;
  switchToPreviousDocument();
  EXPECT_EQ(cd, 7);
  // The mixing pad in slot 0 is never chosen.
  ASSERT_TRUE(doc[0].init(8, 8, 1));
  cd = 1;
  switchToPreviousDocument();
  EXPECT_EQ(cd, 7);
  cd = 7;
  switchToNextDocument();
  EXPECT_EQ(cd, 1);
}

TEST_F(Life, ATenthDocumentIsRefused) {
  open({1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_TRUE(doc[0].init(8, 8, 1));  // the mixing pad does not take a user's slot
  EXPECT_TRUE(tooManyDocuments());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Too many documents. Please close some / Warning");
  EXPECT_FALSE(newDoc(16, 16, L"More"));
  EXPECT_EQ(cd, 1);

  doc[5].deleteDoc();
  messages.clear();
  EXPECT_FALSE(tooManyDocuments());
  EXPECT_TRUE(messages.empty());
  ASSERT_TRUE(newDoc(16, 12, L"More"));
  EXPECT_EQ(cd, 5);
  EXPECT_EQ(D().canvas.docWidth, 16);
  EXPECT_EQ(D().name, L"More");
  EXPECT_EQ(D().numOflayers, 1);
  EXPECT_EQ(D().modifiedState, 0);
}

TEST_F(Life, ClosingPicksTheLowestOpenSlotOrMakesAFreshDocument) {
  open({4, 2, 6});
  doc[2].closeDoc(2, true);  // not current, unchanged: goes at once
  EXPECT_EQ(cd, 4);
  EXPECT_EQ(occupied(), (std::vector<int>{4, 6}));
  doc[4].closeDoc(4, true);
  EXPECT_EQ(cd, 6);
  doc[6].closeDoc(6, true);
  // The last one is replaced by an untouched default document, so one is always open.
  ASSERT_EQ(occupied(), (std::vector<int>{1}));
  EXPECT_EQ(cd, 1);
  EXPECT_EQ(D().modifiedState, 1);
  EXPECT_EQ(D().numOflayers, 1);
  EXPECT_TRUE(messages.empty());
}

// "Save, then close" closes only a document that was saved: a cancelled or failed save keeps it
// open and modified and ends a close-all.
TEST_F(Life, AModifiedDocumentClosesOnlyAfterASuccessfulSave) {
  open({1, 3});
  D().name = L"Sketch";
  D().modifiedState = 2;
  D().closeDoc(1, true);
  EXPECT_TRUE(mydialogbox.open);
  EXPECT_EQ(mydialogbox.docIndex, 1);
  EXPECT_NE(mydialogbox.questionText.find(L"Sketch ?"), std::wstring::npos);
  EXPECT_TRUE(doc[1].layers != nullptr);

  // Cancel.
  _closealldocs::running = true;
  mydialogbox.takeResult(2);
  EXPECT_FALSE(_closealldocs::running);
  EXPECT_TRUE(doc[1].layers != nullptr);

  // Save, and the write fails: the folder does not exist.
  D().closeDoc(1, true);
  _closealldocs::running = true;
  saveAnswers = {(dir.path() / "missing" / "Sketch.png").wstring()};
  mydialogbox.takeResult(0);
  ASSERT_TRUE(doc[1].layers != nullptr);
  EXPECT_EQ(doc[1].modifiedState, 2);
  EXPECT_EQ(cd, 1);
  EXPECT_FALSE(_closealldocs::running);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Error saving file / Error");
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));

  // Save, and the save panel is cancelled.
  D().closeDoc(1, true);
  mydialogbox.takeResult(0);
  EXPECT_TRUE(doc[1].layers != nullptr);
  EXPECT_EQ(doc[1].modifiedState, 2);

  // Save to a good place: written, then closed. (A picture format is an export and would leave
  // the document modified.)
  D().closeDoc(1, true);
  fs::path good = dir.path() / "Sketch.tsd";
  saveAnswers = {good.wstring()};
  mydialogbox.takeResult(0);
  EXPECT_TRUE(fs::exists(good));
  EXPECT_TRUE(doc[1].layers == nullptr);
  EXPECT_EQ(cd, 3);

  // Don't save: closed.
  D().modifiedState = 2;
  D().closeDoc(3, true);
  mydialogbox.takeResult(1);
  EXPECT_TRUE(doc[3].layers == nullptr);
  EXPECT_EQ(occupied(), (std::vector<int>{1}));
}

// Quitting closes the documents in slot order, one every third tick; a modified one is asked
// about and nothing moves on until it is answered; cancelling keeps the rest open.
TEST_F(Life, CloseAllAsksAboutEachModifiedDocumentAndStopsOnCancel) {
  open({1, 3, 5});
  doc[3].modifiedState = 2;
  _closealldocs::start();
  auto ticks = [](int n) {
    for (int i = 0; i < n; i++) _closealldocs::calculate();
  };
  // A stroke that has not reached its layer yet holds the close until it has.
  D().canvas.strokeActive.exchange(1);
  ticks(9);
  EXPECT_EQ(occupied(), (std::vector<int>{1, 3, 5}));
  D().canvas.strokeActive.exchange(0);
  ticks(2);
  EXPECT_EQ(occupied(), (std::vector<int>{1, 3, 5}));
  ticks(1);
  EXPECT_EQ(occupied(), (std::vector<int>{3, 5}));
  ticks(3);
  ASSERT_TRUE(mydialogbox.open);
  EXPECT_EQ(mydialogbox.docIndex, 3);
  ticks(9);  // waits for the answer
  EXPECT_EQ(occupied(), (std::vector<int>{3, 5}));
  mydialogbox.takeResult(2);
  EXPECT_FALSE(_closealldocs::running);
  ticks(9);
  EXPECT_EQ(occupied(), (std::vector<int>{3, 5}));
  EXPECT_EQ(doc[3].modifiedState, 2);

  // Again, and "don't save" this time: the close-all goes on with the next document.
  doc[5].modifiedState = 2;
  _closealldocs::start();
  ticks(3);
  ASSERT_TRUE(mydialogbox.open);
  mydialogbox.takeResult(1);
  EXPECT_EQ(occupied(), (std::vector<int>{5}));
  EXPECT_TRUE(_closealldocs::running);
  ticks(3);
  EXPECT_TRUE(mydialogbox.open);
  EXPECT_EQ(mydialogbox.docIndex, 5);
}

TEST_F(Life, PlacingImagesNamesLayersAndLeavesNoneForFailedFiles) {
  open({1});
  const std::string a = (dir.path() / "First.png").string(), b = (dir.path() / "Broken.png").string(),
                    c = (dir.path() / "Third.bmp").string();
  ASSERT_EQ(std::system(("convert -size 4x3 xc:red '" + a + "'").c_str()), 0);
  tstest::writeFileBytes(b, {'n', 'o', 'p', 'e'});
  ASSERT_EQ(std::system(("convert -size 5x2 xc:blue '" + c + "'").c_str()), 0);

  EXPECT_EQ(D().placeImage({fs::path(a).wstring(), fs::path(b).wstring(), fs::path(c).wstring()}), 2);
  EXPECT_EQ(D().numOflayers, 3);
  EXPECT_EQ(L(D().findId(1)).name, L"First");
  EXPECT_EQ(L(D().findId(2)).name, L"Third");
  EXPECT_EQ(D().findId(2), D().CL);
  const uint8_t* p = L(D().findId(1)).pixelAt(0, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(D().modifiedState, 2);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Error opening file\nBroken.png / Error");

  // Only failures: no layer at all.
  messages.clear();
  EXPECT_EQ(D().placeImage({fs::path(b).wstring(), (dir.path() / "gone.jpg").wstring()}), 0);
  EXPECT_EQ(D().numOflayers, 3);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Error opening file\nBroken.png\ngone.jpg / Error");
}

TEST_F(Life, FittingTheViewAndTheFastPreview) {
  makeDoc(200, 100, 1);
  const int ww = WindowWidth, wh = WindowHeight, savedTool = tool;
  WindowWidth = 1000, WindowHeight = 400;
  D().centerCanvasWindow();
  EXPECT_FLOAT_EQ(D().canvas.zoom, 4.0f);
  EXPECT_FLOAT_EQ(D().canvas.offsetX, 100.0f);
  EXPECT_FLOAT_EQ(D().canvas.offsetY, 0.0f);
  // No docked panels and no bars: the canvas fits WindowWidth - 20 by WindowHeight - top.
  D().centerCanvas();
  EXPECT_LE(D().canvas.zoom, 980 / 200.0f);
  EXPECT_FLOAT_EQ(D().canvas.offsetX + D().canvas.zoom * 100, 10 + 980 / 2.0f);
  EXPECT_FLOAT_EQ(D().canvas.rotation, 0.0f);

  // Preview key down and up without a click: the view comes back exactly, rotation included.
  D().canvas.offsetX = 12.75f, D().canvas.offsetY = -40, D().canvas.zoom = 2.5f, D().canvas.rotation = 33;
  tool = 19;
  D().fastPreview(false);
  EXPECT_FLOAT_EQ(D().canvas.zoom, 4.0f);
  EXPECT_FLOAT_EQ(D().canvas.rotation, 0.0f);
  tool = 0;
  D().fastPreview(false);
  EXPECT_FLOAT_EQ(D().canvas.offsetX, 12.0f);  // kept as whole pixels
  EXPECT_FLOAT_EQ(D().canvas.offsetY, -40.0f);
  EXPECT_FLOAT_EQ(D().canvas.zoom, 2.5f);
  EXPECT_FLOAT_EQ(D().canvas.rotation, 33.0f);
  // With a click during the preview the view zooms back around that point, unrotated.
  tool = 19;
  D().fastPreview(false);
  mousex = 500, mousey = 200;
  D().fastPreview(true);
  tool = 0;
  D().fastPreview(false);
  EXPECT_FLOAT_EQ(D().canvas.zoom, 2.5f);
  EXPECT_FLOAT_EQ(D().canvas.rotation, 0.0f);
  EXPECT_FLOAT_EQ(D().canvas.offsetX, 500 + (100 - 500) / 4.0f * 2.5f);
  WindowWidth = ww, WindowHeight = wh, tool = savedTool;
}

}  // namespace
