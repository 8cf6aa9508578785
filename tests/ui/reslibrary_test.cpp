// The texture and tip library lists (list 0 of windows 14 and 12) as a user drives them: a small
// library in a fresh profile, entries pressed, held and dragged in each list-scrolling option, and
// the order the arrangement list keeps after the drop; the brush's own textures and the pack list
// beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "brush/_brush.h"
#include "library/_arrlist.h"
#include "library/_brform.h"
#include "library/_brformspacks.h"
#include "library/_library.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "platform/_messages.h"
#include "support/drawrecorder.h"
#include "support/testsupport.h"
#include "ui/_sheet.h"
#include "ui/uiworld.h"
#include "platform/_wndids.h"

namespace fs = std::filesystem;

namespace {

// Resources named t0 t1 t2 in folder "A", t3 in "B", and a folder "C" without files; the files
// exist, so a drop into another folder moves one on disk.
template <class Resource>
void fillLibrary(std::vector<Resource>& records, std::vector<std::wstring>& folders, const fs::path& profile,
                 const wchar_t* disk) {
  folders = {L"A", L"B", L"C"};
  for (const std::wstring& f : folders) fs::create_directories(profile / disk / f);
  const int folderOf[] = {0, 0, 0, 1};
  records.assign(4, Resource());
  for (int i = 0; i < 4; i++) {
    Resource& t = records[size_t(i)];
    t.folderIndex = folderOf[i];
    t.present = 1;
    t.name = L"t" + std::to_wstring(i);
    t.relativePath = folders[size_t(folderOf[i])] + L"/" + t.name + L".png";
    t.fullPath = appPath(disk) + t.relativePath;
    tstest::writeFileBytes(profile / disk / fs::path(t.relativePath), {0});
  }
}

// The texture library in list 0 of window 14, or the tip library in list 0 of window 12.
class Library {
 public:
  tstest::TempProfile profile;
  tstest::UiWorld ui;
  const bool tex;
  const int window;

  explicit Library(bool textures = true)
      : tex(textures),
        window(textures ? WND_TEXTURES : WND_BRFORMS),
        oldTextures_(texturef),
        oldTexFolders_(texFolderNames),
        oldTexCount_(numberOfTextures),
        oldForms_(brformf),
        oldFormFolders_(brformFolderNames),
        oldFormCount_(numberOfBrforms),
        oldFormFolderCount_(numberOfBrformFolders) {
    fs::create_directories(profile.profile() / "Data");
    if (tex) {
      fillLibrary(texturef, texFolderNames, profile.profile(), L"Brush/Textures/");
      numberOfTextures = 4;
    } else {
      fillLibrary(brformf, brformFolderNames, profile.profile(), L"Brush/Brforms/");
      numberOfBrforms = 4, numberOfBrformFolders = 3;
    }
    arrangement().init();
    ui.place(window, 100, 100, 320, 760);
    wnd[window].sheets.assign(1, _sheet());
    _sheet& s = list();
    s.owner = window;
    s.x = 4, s.y = 30, s.w = 300, s.h = 700;  // the whole library in sight
    s.init();
    if (tex)
      s.initForTextures();
    else
      s.initForBrforms(false);
    s.layout();
  }
  ~Library() {
    texturef = oldTextures_, texFolderNames = oldTexFolders_, numberOfTextures = oldTexCount_;
    brformf = oldForms_, brformFolderNames = oldFormFolders_, numberOfBrforms = oldFormCount_;
    numberOfBrformFolders = oldFormFolderCount_;
    texarr.init();
    brformsarr.init();
  }

  _arrangelist& arrangement() { return tex ? static_cast<_arrangelist&>(texarr) : brformsarr; }
  int32_t& chosen() { return tex ? irf->curTexture : irf->curBrform; }
  _sheet& list() { return wnd[window].sheets[0]; }
  // Screen point of list point (lx, ly).
  float sx(float lx) { return wnd[window].x + list().x + lx; }
  float sy(float ly) { return wnd[window].y + list().y + ly; }

  // One message to the list, then a frame's layout.
  void send(unsigned msg) {
    list().getMessage(msg);
    list().layout();
  }
  void moveTo(float lx, float ly) {
    mouseoldx = mousex, mouseoldy = mousey;
    mousex = sx(lx), mousey = sy(ly);
    send(MSG_MOUSE_MOVE);
  }
  // Presses entry `from`, holds it past the long press, moves it and lets go at (lx, ly).
  void dragEntry(int from, float lx, float ly) {
    const _item& e = list().items[size_t(from)];
    const float x0 = e.x + e.w / 2, y0 = e.y + e.h / 2;
    moveTo(x0, y0);
    mousestartx = mousex, mousestarty = mousey;
    wacom->buttonDown.store(1);
    send(MSG_LBUTTON_DOWN);
    send(MSG_LONG_PRESS);
    moveTo(x0 + 15, y0 + 3);
    moveTo(lx, ly);
    moveTo(lx, ly);
    wacom->buttonDown.store(0);
    send(MSG_LBUTTON_UP);
  }

  // The order the list draws: "A[t1 t0 t2] B[t3] C[]".
  std::string order() {
    std::string out;
    const _arrangelist& arr = arrangement();
    for (int a = 0; a < int(arr.folders.size()); a++) {
      const int f = arr.findFoldIdByArrange(a);
      out += (out.empty() ? "" : " ") + wstringToString(arr.folders[size_t(f)].name) + "[";
      for (int k = 0; k < int(arr.folders[size_t(f)].files.size()); k++)
        out += (k ? " t" : "t") + std::to_string(arr.findFiles_id_ByArrange(f, k));
      out += "]";
    }
    return out;
  }

 private:
  std::vector<_texture> oldTextures_;
  std::vector<std::wstring> oldTexFolders_;
  int oldTexCount_;
  std::vector<_brform> oldForms_;
  std::vector<std::wstring> oldFormFolders_;
  int oldFormCount_, oldFormFolderCount_;
};

}  // namespace

TEST(TextureLibraryList, ViewsFollowTheInterfaceAndTheGridsKeepOneColumn) {
  struct Case {
    const char* why;
    int view;
    float width, entryW, entryH;
  };
  // scroll bars on: w' = width - clamp(width / 20, 10, 16)
  const Case cases[] = {
      {"grid: two columns of 142.5", 0, 300, 141.5f, 140.5f},
      {"grid with names: the same cells", 1, 300, 141.5f, 140.5f},
      {"rows: a quarter of the list width high, the whole width wide", 2, 300, 300, 73},
      {"narrow grid: one column of 100 - 10", 0, 100, 89, 88},
      {"tips: seven columns of 40.7", -1, 300, 285.0f / 7 - 1, 285.0f / 7 - 2},
      {"narrow tips: one column of 35 - 10", -1, 35, 24, 23},
  };
  for (const Case& c : cases) {
    Library lib(c.view >= 0);
    irf->texViewMode = std::max(0, c.view);
    lib.list().w = c.width;
    lib.list().layout();
    EXPECT_FLOAT_EQ(lib.list().items[0].w, c.entryW) << c.why;
    EXPECT_FLOAT_EQ(lib.list().items[0].h, c.entryH) << c.why;
  }
}

TEST(LibraryListDrag, OptionsZeroAndOneDragOnlyTheChosenEntryOptionTwoAnyAndChoosesIt) {
  struct Case {
    const char* why;
    int option, chosen, dragged;
    const char* order;
    int chosenAfter;
  };
  // t0 dragged onto the right half of t1 (same folder): t0 takes t1's place
  const Case cases[] = {
      {"option 0, the chosen entry after a long press", LIST_SCROLL_DRAG, 0, 0, "A[t1 t0 t2] B[t3] C[]", 0},
      {"option 0, another entry stays", LIST_SCROLL_DRAG, 2, 0, "A[t0 t1 t2] B[t3] C[]", 2},
      {"option 1, the chosen entry", LIST_SCROLL_DRAG_AND_BARS, 0, 0, "A[t1 t0 t2] B[t3] C[]", 0},
      {"option 1, another entry stays", LIST_SCROLL_DRAG_AND_BARS, 2, 0, "A[t0 t1 t2] B[t3] C[]", 2},
      {"option 2, the chosen entry", LIST_SCROLL_BARS, 0, 0, "A[t1 t0 t2] B[t3] C[]", 0},
      {"option 2, any entry, chosen on the drop", LIST_SCROLL_BARS, 2, 0, "A[t1 t0 t2] B[t3] C[]", 0},
  };
  for (bool textures : {true, false}) {
    for (const Case& c : cases) {
      Library lib(textures);
      irf->listScrolling = c.option;
      irf->scrollBarsFl = c.option != LIST_SCROLL_DRAG;
      lib.chosen() = c.chosen;
      lib.list().layout();
      const _item target = lib.list().items[1];
      lib.dragEntry(c.dragged, target.x + target.w * 0.75f, target.y + target.h / 2);
      EXPECT_EQ(lib.order(), c.order) << c.why << (textures ? ", textures" : ", tips");
      EXPECT_EQ(lib.chosen(), c.chosenAfter) << c.why;
      EXPECT_FALSE(irf->pressedFl) << c.why;
      EXPECT_NE(tool.load(), textures ? TOOL_TEXTURE_DRAG : TOOL_FORM_DRAG) << c.why;
    }
  }
}

TEST(LibraryListDrag, DropsOnTheirOwnPlaceDoNothingAndAnOpenEmptyFolderTakesOne) {
  for (bool textures : {true, false}) {
    SCOPED_TRACE(textures ? "textures" : "tips");
    Library lib(textures);
    irf->listScrolling = LIST_SCROLL_BARS;
    lib.list().layout();
    const _item t0 = lib.list().items[0], t1 = lib.list().items[1];
    lib.dragEntry(1, t1.x + 10, t1.y + t1.h / 2);  // back onto its own cell
    EXPECT_EQ(lib.order(), "A[t0 t1 t2] B[t3] C[]");
    lib.dragEntry(1, t0.x + t0.w * 0.75f, t0.y + t0.h / 2);  // the right half of the one it came after
    EXPECT_EQ(lib.order(), "A[t0 t1 t2] B[t3] C[]");

    // C is open and empty: its header keeps a row below it and takes the drop when the dragged
    // copy's top comes near it; the file moves there
    const _folder c = lib.list().folders[2];
    lib.dragEntry(2, 50, c.y + 2 + lib.list().items[2].h / 2);
    EXPECT_EQ(irf->toolArg, 1) << "the place was an empty folder";
    EXPECT_EQ(lib.order(), "A[t0 t1] B[t3] C[t2]");
    EXPECT_TRUE(fs::exists(lib.profile.profile() / (textures ? "Brush/Textures" : "Brush/Brforms") / "C/t2.png"));
    EXPECT_EQ(lib.list().items[2].folder, 2) << "the entry follows its file into C";

    // a folder dragged by its header above another: C before A
    lib.list().layout();
    const _folder a = lib.list().folders[0];
    const _folder cc = lib.list().folders[2];
    lib.moveTo(cc.x + 60, cc.y + cc.h / 2);
    mousestartx = mousex, mousestarty = mousey;
    wacom->buttonDown.store(1);
    lib.send(MSG_LBUTTON_DOWN);
    lib.moveTo(cc.x + 60, cc.y + cc.h / 2 - 10);
    lib.moveTo(a.x + 60, a.y + a.h / 2);
    wacom->buttonDown.store(0);
    lib.send(MSG_LBUTTON_UP);
    EXPECT_EQ(lib.order(), "C[t2] A[t0 t1] B[t3]");
    EXPECT_EQ(irf->cursheetgroup, 2) << "the dragged folder is the current one";
  }
}

TEST(TextureLibraryList, SideListsShowTheBrushsTexturesAndThePacksWithTheCurrentBrushFirst) {
  Library lib;
  // the brush's own textures: at most the list's 50 entries, squares of w'
  const int oldCurrent = currentBrush;
  brushf.clear();
  brushf.push_back(_brush());
  currentBrush = 0;
  brushf[0].ownTextures.names.assign(60, L"t1");
  wnd[WND_TEXTURES].sheets.resize(2);
  _sheet& own = wnd[WND_TEXTURES].sheets[1];
  own.owner = WND_TEXTURES, own.listIndex = 1, own.w = 100, own.h = 300;
  own.layout();
  ASSERT_EQ(own.items.size(), size_t(kOwnTextureEntries));
  const float side = 100 - own.barWidth();
  EXPECT_FLOAT_EQ(own.contentHeight, 50 * side);
  EXPECT_FLOAT_EQ(own.items[49].y, own.offset + 49 * side);
  EXPECT_FALSE(own.items[49].visible && own.items.size() > 50);
  brushf.clear();
  currentBrush = oldCurrent;
  own.layout();
  EXPECT_FLOAT_EQ(own.contentHeight, 0) << "no brush, nothing shown";

  // the packs: "Current brush", then each shown pack folder with its present packs
  const _brformspacks oldPacks = bfp;
  bfp = _brformspacks();
  bfp.folders = {{L"Inks", true, 1}, {L"Gone", true, 0}, {L"Chalk", true, 1}};
  bfp.packs.assign(5, _pack());
  const int folderOf[] = {0, 2, 0, 1, 2};
  for (int j = 0; j < 5; j++) bfp.packs[size_t(j)].folderIndex = folderOf[j];
  bfp.packs[4].present = 0;
  lib.ui.place(WND_BRFORMS, 500, 100, 220, 400);
  wnd[WND_BRFORMS].sheets.assign(3, _sheet());
  _sheet& packs = wnd[WND_BRFORMS].sheets[2];
  packs.owner = WND_BRFORMS, packs.listIndex = 2, packs.w = 200, packs.h = 300;
  irf->scrollBarsFl = false, irf->listScrolling = LIST_SCROLL_DRAG;
  packs.initForBfpacks();
  packs.layout();
  // rows of 50: Current brush, Inks, pack 2, Chalk, pack 1; "Gone" and pack 4 are not shown
  EXPECT_FLOAT_EQ(packs.items[0].y, 0);
  EXPECT_FLOAT_EQ(packs.folders[0].y, 50);
  EXPECT_FLOAT_EQ(packs.items[2].y, 66);
  EXPECT_FLOAT_EQ(packs.folders[2].y, 116);
  EXPECT_FLOAT_EQ(packs.items[1].y, 132);
  EXPECT_LE(packs.folders[1].y, -10000);
  EXPECT_LE(packs.items[3].y, -10000);
  EXPECT_LE(packs.items[4].y, -10000);
  EXPECT_FLOAT_EQ(packs.contentHeight, 182);
  packs.takeResult(2, MSG_LBUTTON_UP);
  EXPECT_EQ(bfp.current, 2);
  bfp = oldPacks;
}

TEST(TextureLibraryList, ADoubleClickOnAShownNameStartsItsRenameAndTheFieldRenamesTheFile) {
  struct Case {
    const char* why;
    int view;
    float fx, fy;  // the pointer as fractions of the chosen entry's width and height
    bool starts;
  };
  const Case cases[] = {
      {"rows: on the name beside the thumbnail", 2, 0.5f, 0.5f, true},
      {"rows: on the thumbnail", 2, 0.1f, 0.5f, false},
      {"grid with names: on the strip along the bottom", 1, 0.5f, 0.95f, true},
      {"grid with names: on the picture", 1, 0.5f, 0.4f, false},
      {"plain grid: no names to edit", 0, 0.5f, 0.95f, false},
  };
  for (const Case& c : cases) {
    Library lib;
    wnd[WND_TEXTURES].edits.assign(1, _edit());
    wnd[WND_TEXTURES].edits[0].window = WND_TEXTURES;
    irf->texViewMode = c.view;
    irf->curTexture = 1;
    lib.list().layout();
    const _item e = lib.list().items[1];
    lib.moveTo(e.x + e.w * c.fx, e.y + e.h * c.fy);
    lib.send(MSG_LBUTTON_DBLCLK);
    _edit& field = wnd[WND_TEXTURES].edits[0];
    EXPECT_EQ(field.text, c.starts ? L"t1" : L"") << c.why;
    EXPECT_EQ(tool.load() == TOOL_TEXT_INPUT, c.starts) << c.why;
    if (!c.starts) continue;
    field.text = L"linen";
    field.confirm(false);
    EXPECT_EQ(texturef[1].relativePath, L"A/linen.png") << c.why;
    EXPECT_TRUE(fs::exists(lib.profile.profile() / "Brush/Textures/A/linen.png")) << c.why;
  }
}

TEST(TextureLibraryList, RowsDrawNamesTheChosenFrameAndTheDropLineAndPacksStartWithTheCurrentBrush) {
  Library lib;
  irf->listScrolling = LIST_SCROLL_BARS;
  irf->texViewMode = 2;
  irf->curTexture = 1;
  lib.list().layout();
  // entry 0 picked up and held over t2's row
  const _item t0 = lib.list().items[0], t2 = lib.list().items[2];
  lib.moveTo(t0.x + 150, t0.y + t0.h / 2);
  mousestartx = mousex, mousestarty = mousey;
  wacom->buttonDown.store(1);
  lib.send(MSG_LBUTTON_DOWN);
  lib.moveTo(t0.x + 150, t0.y + t0.h / 2 + 12);
  lib.moveTo(t2.x + 150, t2.y + t2.h / 2 + 2);
  ASSERT_EQ(tool.load(), TOOL_TEXTURE_DRAG);

  tstest::DrawRecorder rec;
  lib.list().draw();
  for (const wchar_t* name : {L"t0", L"t1", L"t2", L"t3"}) EXPECT_TRUE(rec.text(name)) << "the row of " << name;
  const _item t1 = lib.list().items[1];
  bool framed = false;
  for (const _drawcall& c : rec.of("frame"))
    framed |= c.x == t1.x && c.y == t1.y && c.w == t1.w && c.h == t1.h && c.colour.r == themeColour(SHINE).r;
  EXPECT_TRUE(framed) << "the chosen texture is framed";
  const _resdrop& d = lib.list().resDrop;
  ASSERT_EQ(d.target, 2);
  bool line = false;
  for (const _drawcall& c : rec.of("rect")) line |= c.y == d.lineY && c.h == 3 && c.colour.r == themeColour(RED).r;
  EXPECT_TRUE(line) << "the red line under t2, where t0 would land";
  wacom->buttonDown.store(0);
  lib.send(MSG_LBUTTON_UP);
  EXPECT_EQ(lib.order(), "A[t1 t2 t0] B[t3] C[]");

  // the pack list names the current brush's own pack on top, then the folder's packs
  const _brformspacks oldPacks = bfp;
  bfp = _brformspacks();
  bfp.folders = {{L"Inks", true, 1}};
  bfp.packs.assign(2, _pack());
  bfp.packs[1].name = L"Liners";
  lib.ui.place(WND_BRFORMS, 500, 100, 220, 400);
  wnd[WND_BRFORMS].sheets.assign(3, _sheet());
  _sheet& packs = wnd[WND_BRFORMS].sheets[2];
  packs.owner = WND_BRFORMS, packs.listIndex = 2, packs.w = 200, packs.h = 300;
  rec.clear();
  packs.draw();
  const _drawcall *own = rec.text(L"Current brush"), *folder = rec.text(L"Inks"), *pack = rec.text(L"Liners");
  ASSERT_TRUE(own && folder && pack);
  EXPECT_LT(own->y, folder->y);
  EXPECT_LT(folder->y, pack->y);
  bfp = oldPacks;
}
