// Copies of layers, folders and the selected layers, grouping and ungrouping, clearing, and
// picking a layer by click. Stacks are written as in layerstack_test; a refusal changes nothing
// and records nothing, and every change undoes and redoes exactly.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

#include "platform/maincode.h"
#include "stackfixture.h"

class Duplicate : public StackTest {
 protected:
  std::string name(int slot) {
    const std::wstring& w = L(slot).name;
    return {w.begin(), w.end()};
  }
  void rename(const char* from, const char* to) {
    std::string t = to;
    L(slotOf(from)).name = std::wstring(t.begin(), t.end());
  }
  // Every slot but the stack's held by the undo history: no slot is free.
  void holdEverySlot() {
    for (int s = 0; s < LAYER_SLOTS - 1; s++)
      if (L(s).arrange < 0) L(s).arrange = -1, L(s).deleted = 1;
  }
};

TEST_F(Duplicate, CopiesNameAfterTheOneRule) {
  struct Case {
    std::vector<const char*> others;  // names of the other layers
    const char* source;
    const char* copy;
  };
  const Case cases[] = {
      {{}, "Ink", "Ink copy"},
      {{"Ink copy"}, "Ink", "Ink copy 1"},
      {{"Ink", "Ink copy", "Ink copy 1"}, "Ink copy 2", "Ink copy 3"},
      {{}, "Daisy", "Daisy copy"},
      // the cut ends at the last y, so the name stays; others holding it give a number
      {{}, "copy of y", "copy of y 1"},
      {{"a copy of y"}, "copy of y", "copy of y 2"},
  };
  for (const Case& c : cases) {
    std::string stack;
    for (size_t i = 0; i < c.others.size(); i++) stack += "O" + std::to_string(i) + ",";
    build(stack + "*S");
    for (size_t i = 0; i < c.others.size(); i++) rename(("O" + std::to_string(i)).c_str(), c.others[i]);
    rename("S", c.source);
    D().duplicateLayer();
    EXPECT_EQ(name(D().CL), c.copy) << c.source;
  }
  // the numbers go on with repeated copies of the same layer
  build("*Ink");
  D().duplicateLayer();
  D().CL = slotOf("Ink");
  D().duplicateLayer();
  D().CL = slotOf("Ink");
  D().duplicateLayer();
  EXPECT_EQ(describe(), "Ink,*Ink copy 2,Ink copy 1,Ink copy");
}

TEST_F(Duplicate, CommandsChangeTheStackOrRefuse) {
  struct Case {
    const char* start;
    std::vector<const char*> bundle;  // empty: the current layer alone
    void (_DOCUMENT::*command)();
    const char* expected;  // "" refused
  };
  auto layer = &_DOCUMENT::duplicateLayer;
  auto folder = &_DOCUMENT::duplicateFolder;
  auto bundle = &_DOCUMENT::duplicateBundle;
  auto group = &_DOCUMENT::groupLayersToFolder;
  auto ungroup = &_DOCUMENT::ungroupFolder;
  const Case cases[] = {
      {"A,*B,C", {}, layer, "A,B,*B copy,C"},
      // the copy goes above the mask and has none of its own
      {"*A^M,B", {}, layer, "A^M,*A copy,B"},
      {"A,*F[B]", {}, layer, ""},
      {"A^*M", {}, layer, ""},
      // a folder with two members and a mask adds four layers; members keep their names
      {"A,*F[B,C]^K,D", {}, folder, "A,F[B,C]^K,*F copy[B,C]^K,D"},
      {"*F[G{B},C]", {}, folder, "F[G{B},C],*F copy[G{B},C]"},
      {"*A,F[B]", {}, folder, ""},
      {"A,*F[B]", {"F", "B", "A"}, folder, ""},
      {"A,B,C,D", {"B", "C"}, bundle, "A,B,C,*B copy,C copy,D"},
      {"A,F[B,C],D", {"F", "B", "C"}, bundle, "A,F[B,C],F copy[*B copy,C copy],D"},
      // the top member's mask goes with it; copies of top-level layers land in the top's folder
      {"A,B^M,C", {"A", "B"}, bundle, "A,B^M,*A copy,B copy^M copy,C"},
      {"A,F[B,C]", {"A", "B"}, bundle, "A,F[B,*A copy,B copy,C]"},
      {"A,B,C,D", {"B", "C"}, group, "A,Layer 4[*B,C],D"},
      {"*A^M,B", {}, group, "Layer 3[*A^M],B"},
      // a folder with the layer above it: the folder's members stay in it
      {"A,F[B],C", {"F", "B", "C"}, group, "A,Layer 4[F[*B],C]"},
      {"A,B,C", {"A", "C"}, group, ""},
      {"A^M", {"M"}, group, ""},
      {"A,F[B,C],D", {"C", "D"}, group, ""},
      {"A,*F[B,C],D", {}, ungroup, "A,B,C,*D"},
      {"A,*F[B,C]", {}, ungroup, "A,B,*C"},
      {"G[*F[B]],A", {}, ungroup, "*G[B],A"},
      {"*F[B]^K,A", {}, ungroup, ""},
      {"A,*B", {}, ungroup, ""},
  };
  for (const Case& c : cases) {
    build(c.start);
    if (!c.bundle.empty()) {
      std::vector<int32_t> arr;
      for (const char* n : c.bundle) arr.push_back(slotOf(n));
      std::sort(arr.begin(), arr.end(), [this](int a, int b) { return L(a).arrange < L(b).arrange; });
      D().lbundle.arr = arr;
      D().CL = arr.front();
    }
    std::ostringstream what;
    what << c.start << " with " << c.bundle.size() << " selected";
    expectStep([&] { (D().*c.command)(); }, c.expected, what.str());
  }
}

TEST_F(Duplicate, CopiesRefuseBeyondTheLayerLimitOrWithoutFreeSlots) {
  struct Case {
    void (_DOCUMENT::*command)();
    const char* stack;  // a stack on which the command would work
  };
  const Case cases[] = {{&_DOCUMENT::duplicateLayer, "*A,F[B]"},
                        {&_DOCUMENT::duplicateFolder, "A,*F[B]"},
                        {&_DOCUMENT::duplicateBundle, "*A,F[B]"},
                        {&_DOCUMENT::groupLayersToFolder, "*A,F[B]"}};
  for (const Case& c : cases) {
    std::string full = c.stack;
    for (int i = 3; i < LAYER_SLOTS - 1; i++) full += ",L" + std::to_string(i);
    build(full);
    ASSERT_EQ(D().numOflayers, 299);
    expectStep([&] { (D().*c.command)(); }, "", std::string(c.stack) + " at 299 layers");
    build(c.stack);
    holdEverySlot();
    expectStep([&] { (D().*c.command)(); }, "", std::string(c.stack) + " without a free slot");
  }
  // one free slot is not enough for a folder of three
  build("A,*F[B,C]");
  holdEverySlot();
  L(LAYER_SLOTS - 2).arrange = -2, L(LAYER_SLOTS - 2).deleted = 0;
  expectStep([&] { D().duplicateFolder(); }, "", "one slot for three copies");
}

TEST_F(Duplicate, ACopyThatRunsOutOfMemoryLeavesNothing) {
  for (auto command : {&_DOCUMENT::duplicateLayer, &_DOCUMENT::duplicateFolder, &_DOCUMENT::duplicateBundle}) {
    build("A,F[B,*C]");
    fillTiles(L(slotOf("C")), 80, 80, 2, 1);
    if (command != &_DOCUMENT::duplicateLayer) select({"F", "B", "C"});
    if (command == &_DOCUMENT::duplicateFolder) D().CL = slotOf("F"), D().lbundle.reset();
    failTileCopyForTest(2);
    expectStep([&] { (D().*command)(); }, "", "out of memory");
    failTileCopyForTest(0);
  }
}

TEST_F(Duplicate, ASelectionWeightsTheCopyAndOneUndoBringsItBack) {
  struct Case {
    uint8_t selection;
    uint8_t alpha;  // of the copied pixel
  };
  for (Case c : {Case{255, 255}, Case{128, 128}, Case{1, 1}, Case{0, 0}}) {
    build("*A");
    put(L(0), 10, 10, 9, 8, 7, 255);
    put(L(0), 200, 10, 9, 8, 7, 255);
    const size_t n = size_t(D().canvas.width) * size_t(D().canvas.height);
    D().selectAll();
    std::memset(D().mdat, 128, n);
    D().mdat[10 * D().canvas.width + 10] = c.selection;
    State before = state();
    std::vector<uint8_t> mask(D().mdat, D().mdat + n);

    D().duplicateLayer();
    settle();
    const uint8_t* px = L(D().CL).pixelAt(10, 10);
    EXPECT_EQ(px ? px[3] : 0, c.alpha) << int(c.selection);
    if (px && c.alpha) EXPECT_EQ(px[0], 9);
    EXPECT_EQ(L(D().CL).pixelAt(200, 10)[3], 128) << "a half-selected pixel";
    EXPECT_FALSE(D().selectEnable) << "the selection is gone";
    EXPECT_EQ(L(0).pixelAt(10, 10)[3], 255) << "the source keeps its pixels";

    undo();
    settle();
    EXPECT_TRUE(state() == before) << describe();
    ASSERT_TRUE(D().selectEnable && D().mdat) << "one undo step restores the selection";
    EXPECT_TRUE(std::equal(mask.begin(), mask.end(), D().mdat));
    redo();
    settle();
    EXPECT_EQ(D().numOflayers, 2);
    EXPECT_FALSE(D().selectEnable);
  }
}

TEST_F(Duplicate, ClearingEmptiesTheLayerOrEverySelectedLayerAndUndoes) {
  struct Case {
    const char* start;
    std::vector<const char*> bundle;
    std::vector<const char*> emptied;  // none: refused
  };
  const Case cases[] = {
      {"A,*B", {}, {"B"}},
      // a folder: its members and their masks; the masks then show their default
      {"A,*F[B^M,C]", {}, {"B", "M", "C"}},
      {"A,B,C", {"A", "C"}, {"A", "C"}},
  };
  for (const Case& c : cases) {
    build(c.start);
    if (slotOf("M") >= 0) put(L(slotOf("M")), 3, 3, 0, 0, 0, 255);
    if (!c.bundle.empty()) select(c.bundle);
    // a selection does not limit the clearing
    D().selectAll();
    State before = state();
    const int records = H().num;
    clearCurrentLayerContent();
    settle();
    for (const char* n : c.emptied) EXPECT_TRUE(L(slotOf(n)).boundsEmpty()) << c.start << " " << n;
    if (std::find(c.emptied.begin(), c.emptied.end(), std::string("A")) == c.emptied.end())
      EXPECT_FALSE(L(slotOf("A")).boundsEmpty()) << "others keep their pixels";
    State after = state();
    // a folder's members become the selection first, which is a step of its own
    const int recordsAfter = H().num;
    while (H().num > records) undo(), settle();
    EXPECT_TRUE(state() == before) << c.start << " undone";
    while (H().num < recordsAfter) redo(), settle();
    EXPECT_TRUE(state() == after) << c.start << " redone";
  }
  // an empty layer is left alone
  build("A,*B");
  L(1).freeAllTiles();
  L(1).calculateMinmaxtileAll();
  int records = H().num;
  clearCurrentLayerContent();
  EXPECT_EQ(H().num, records);
}

TEST_F(Duplicate, AClickPicksTheTopmostLayerWithPaintUnderThePointer) {
  struct Case {
    const char* start;
    std::vector<std::pair<const char*, std::array<int, 3>>> paint;  // layer, x, y, alpha
    float zoom;
    int x, y;             // document point clicked
    const char* picked;   // "" none
  };
  const Case cases[] = {
      {"A,B", {{"A", {50, 50, 255}}, {"B", {50, 50, 255}}}, 1, 50, 50, "B"},
      {"A,B", {{"B", {50, 50, 10}}}, 1, 50, 50, ""},
      {"A,B", {{"B", {50, 50, 11}}}, 1, 50, 50, "B"},
      // the rings: 3 and 10 screen pixels, so 6 and 20 document pixels at zoom 0.5
      {"A,B", {{"B", {53, 50, 255}}}, 1, 50, 50, "B"},
      {"A,B", {{"B", {56, 50, 255}}}, 1, 50, 50, ""},
      {"A,B", {{"B", {56, 50, 255}}}, 0.5f, 50, 50, "B"},
      {"A,B", {{"B", {70, 50, 255}}}, 0.5f, 50, 50, "B"},
      // beside the canvas nothing is hit, even where the grid holds paint
      {"A,B", {{"B", {-5, 50, 255}}}, 1, -5, 50, ""},
      // an unpainted black folder mask hides its layers
      {"A,F[B]^K", {{"A", {50, 50, 255}}, {"B", {50, 50, 255}}}, 1, 50, 50, "A"},
  };
  for (const Case& c : cases) {
    build(c.start);
    for (int s = 0; s < D().numOflayers; s++) L(s).freeAllTiles(), L(s).calculateMinmaxtileAll();
    if (slotOf("K") >= 0) L(slotOf("K")).maskDefault = 1;
    for (const auto& [n, p] : c.paint) put(L(slotOf(n)), p[0], p[1], 1, 2, 3, uint8_t(p[2]));
    D().canvas.zoom = c.zoom;
    D().canvas.offsetX = D().canvas.offsetY = 0;
    mousex = float(c.x) * c.zoom, mousey = float(c.y) * c.zoom;
    int j = D().layerFastSelect(false);
    EXPECT_EQ(j < 0 ? "" : name(j), c.picked) << c.start << " at " << c.x << "," << c.y << " zoom " << c.zoom;
  }
}

TEST_F(Duplicate, PickingInsideClosedFoldersOpensThemAndUndoes) {
  build("G{F{B}},*C");
  put(L(slotOf("B")), 40, 40, 1, 1, 1, 255);
  D().canvas.zoom = 1;
  D().canvas.offsetX = D().canvas.offsetY = 0;
  mousex = mousey = 40;
  State before = state();
  int records = H().num;
  EXPECT_EQ(D().layerFastSelect(true), slotOf("B"));
  settle();
  EXPECT_EQ(describe(), "G[F[*B]],C");
  while (H().num > records) undo(), settle();
  EXPECT_TRUE(state() == before) << describe();
}

// Random commands on random selections; every step undoes and redoes to the same stack and pixels.
TEST_F(Duplicate, RandomSequencesUndoAndRedoExactly) {
  const char* names[] = {"layer", "folder", "bundle", "group", "ungroup", "clear", "swap"};
  // the current layer and the bundle are chosen between the steps and are not compared
  auto plain = [](State s) {
    std::erase(s.stack, '*');
    s.CL = 0;
    return s;
  };
  for (unsigned seed = 1; seed <= 4; seed++) {
    std::mt19937 rng(seed);
    build("A,F[B^M,C],D,G{E}");
    std::vector<State> states{plain(state())};
    std::vector<int> marks{H().num};  // history position after each state
    std::vector<std::string> done;
    for (int step = 0; step < 40; step++) {
      std::vector<int> live;
      for (int s = 0; s < LAYER_SLOTS; s++)
        if (L(s).arrange >= 0 && !L(s).mask) live.push_back(s);
      D().changeLayer(live[rng() % live.size()]);
      for (int extra = int(rng() % 3); extra > 0; extra--) D().lbundle.addToBundle(live[rng() % live.size()]);
      settle();
      const int records = H().num;
      const int pick = int(rng() % 7);
      switch (pick) {
        case 0: D().duplicateLayer(); break;
        case 1: D().duplicateFolder(); break;
        case 2: D().duplicateBundle(); break;
        case 3: D().groupLayersToFolder(); break;
        case 4: D().ungroupFolder(); break;
        case 5: clearCurrentLayerContent(); break;
        case 6: D().swapLayersArrangeBundle(int(rng() % unsigned(D().numOflayers)), -1); break;
      }
      settle();
      ASSERT_EQ(invariants(), "") << "seed " << seed << " step " << step << " " << names[pick] << ": " << describe();
      if (H().num == records) continue;
      states.push_back(plain(state()));
      marks.push_back(H().num);
      done.push_back(names[pick]);
    }
    for (size_t i = states.size() - 1; i > 0; i--) {
      while (H().num > marks[i - 1]) undo(), settle();
      ASSERT_TRUE(plain(state()) == states[i - 1]) << "seed " << seed << " undo of " << done[i - 1] << ": " << describe();
    }
    for (size_t i = 1; i < states.size(); i++) {
      while (H().num < marks[i]) redo(), settle();
      ASSERT_TRUE(plain(state()) == states[i]) << "seed " << seed << " redo of " << done[i - 1] << ": " << describe();
    }
  }
}
