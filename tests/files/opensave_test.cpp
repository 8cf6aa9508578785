// Open and save commands: extensions, where a loaded file goes, reopening an open file, the open
// panel, Save As with the remembered format, the quick save on the save thread and failed saves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "document/docfixture.h"
#include "files/_rastor.h"
#include "files/_recentfilesN.h"
#include "files/_savefile.h"
#include "files/_startfileopen.h"
#include "files/_tsd.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "support/testsupport.h"
#include "ui/uiworld.h"
#include "windows/_wnd.h"

namespace fs = std::filesystem;

namespace {

class OpenSave : public DocTest {
 protected:
  tstest::TempProfile profile;
  tstest::TempDir dir;
  std::vector<std::string> messages;
  std::vector<DialogKind> panels;
  std::vector<std::wstring> panelAnswers;  // one per file panel; empty = cancelled
  int answer = 1;                          // message boxes: 1 Yes/OK, 0 No
  DialogProvider old;

  void SetUp() override {
    old = setDialogProvider([this](const DialogRequest& r) {
      if (r.kind == DialogKind::MessageBox) {
        messages.push_back(r.text + " / " + r.caption);
        return DialogAnswer{answer, {}};
      }
      panels.push_back(r.kind);
      DialogAnswer a;
      if (!panelAnswers.empty()) {
        if (!panelAnswers.front().empty()) a.paths.push_back(panelAnswers.front());
        panelAnswers.erase(panelAnswers.begin());
      }
      return a;
    });
    mySaveFilterIndex = 1;
  }
  void TearDown() override {
    mthr.savepsd.waitForFileSaving_withHDD();
    mthr.savepsd.takeFailure();
    setDialogProvider(old);
    recentN.clearMemoryOnExit();
    DocTest::TearDown();
  }
  fs::path at(const std::string& name) const { return dir.path() / name; }
  // A w x h PNG of one colour, written by ImageMagick.
  fs::path png(const std::string& name, int w, int h) {
    fs::path p = at(name);
    const std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:'#3366cc' '" +
                            p.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return p;
  }
  void startUpDocument() {
    makeDoc(32, 32, 1);
    D().modifiedState = 1;
  }
  std::vector<int> occupied() const {
    std::vector<int> v;
    for (int s = 0; s < DOC_SLOTS; s++)
      if (doc[s].layers) v.push_back(s);
    return v;
  }
  static void paint(_DOCUMENT& d) {
    uint8_t* p = d.layers[d.CL].pixelForWrite(1, 1);
    ASSERT_NE(p, nullptr);
    p[0] = 200, p[1] = 10, p[2] = 20, p[3] = 255;
    d.layers[d.CL].calculateOpt();
    d.modifiedState = 2;
  }
};

TEST(OpenSaveExtensions, LoadTakesTheLastDotAndFixedFormsSaveTheLastThreeCharacters) {
  struct Case {
    const wchar_t* path;
    int load, save;
  } cases[] = {
      {L"/a/b.png", RASTOR_PNG, RASTOR_PNG},   {L"/a/b.Png", RASTOR_PNG, -1},
      {L"/a/b.PNG", RASTOR_PNG, RASTOR_PNG},   {L"/a/b.pNg", -1, -1},
      {L"/a/b.JPG", RASTOR_JPG, RASTOR_JPG},   {L"/a/b.jPg", -1, -1},
      {L"/a/b.jpeg", RASTOR_JPG, -1},          {L"/a/b.JPEG", RASTOR_JPG, -1},
      {L"/a/b.Bmp", RASTOR_BMP, -1},           {L"/a/b.bmp", RASTOR_BMP, RASTOR_BMP},
      {L"/a/b.psd", FILE_PSD, FILE_PSD},       {L"/a/b.Psd", FILE_PSD, -1},
      {L"/a/b.PSD", FILE_PSD, FILE_PSD},       {L"/a/b.tsd", FILE_TSD, FILE_TSD},
      {L"/a/b.TSD", FILE_TSD, FILE_TSD},       {L"/a/b.Tsd", FILE_TSD, -1},
      {L"/a/b.tSd", -1, -1},                   {L"/a.png/b", -1, -1},
      {L"/a/bpng", -1, RASTOR_PNG},            {L"/a/b.tar.tsd", FILE_TSD, FILE_TSD},
      {L"ng", -1, -1},                         {L"", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fileKindForLoad(c.path), c.load) << std::string(c.path, c.path + wcslen(c.path));
    EXPECT_EQ(fileKindForSave(c.path), c.save) << std::string(c.path, c.path + wcslen(c.path));
  }
}

// The untouched start-up document is replaced; after that every file opens in the first free
// slot; with nine documents the Open command warns and asks for no file.
TEST_F(OpenSave, LoadedFilesReplaceTheStartUpDocumentThenTakeTheFirstFreeSlot) {
  startUpDocument();
  const fs::path a = png("a.png", 12, 7), b = png("b.png", 5, 9);
  panelAnswers = {a.wstring()};
  ASSERT_TRUE(LoadFile());
  EXPECT_EQ(occupied(), (std::vector<int>{1}));
  EXPECT_EQ(cd, 1);
  EXPECT_EQ(D().canvas.docWidth, 12);
  EXPECT_EQ(D().name, L"a.png");
  EXPECT_EQ(D().path, a.wstring());
  EXPECT_NE(D().modifiedState, 1);

  panelAnswers = {b.wstring()};
  ASSERT_TRUE(LoadFile());
  EXPECT_EQ(occupied(), (std::vector<int>{1, 2}));
  EXPECT_EQ(cd, 2);
  EXPECT_EQ(D().canvas.docHeight, 9);
  EXPECT_EQ(D().name, L"b.png");
  ASSERT_EQ(recentN.files.size(), 2u);
  EXPECT_EQ(recentN.files[0].path, b.wstring());

  // A cancelled panel changes nothing and says nothing.
  panelAnswers = {L""};
  EXPECT_FALSE(LoadFile());
  EXPECT_EQ(occupied(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(messages.empty());

  for (int s = 3; s <= 9; s++) {
    doc[s].docIndex = s;
    ASSERT_TRUE(doc[s].init(8, 8, 1));
  }
  messages.clear();
  panels.clear();
  EXPECT_FALSE(LoadFile());
  EXPECT_TRUE(panels.empty());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Too many documents. Please close some / Warning");
  EXPECT_EQ(doc[2].canvas.docHeight, 9);
}

// A file from the command line or a drop: with every slot taken it is refused rather than loaded
// over the current document; the untouched start-up document is still replaced.
TEST_F(OpenSave, AHandedOverFileNeverOverwritesADocumentWhenNoSlotIsFree) {
  makeDoc(8, 8, 1);
  D().modifiedState = 2;
  for (int s = 2; s <= 9; s++) {
    doc[s].docIndex = s;
    ASSERT_TRUE(doc[s].init(8, 8, 1));
  }
  const fs::path p = png("dropped.png", 3, 5);
  startfileopen.path = p.wstring();
  startfileopen.openFile();
  EXPECT_EQ(doc[1].canvas.docWidth, 8);
  EXPECT_EQ(doc[1].modifiedState, 2);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Too many documents. Please close some / Warning");

  doc[1].modifiedState = 1;
  startfileopen.openFile();
  EXPECT_EQ(cd, 1);
  EXPECT_EQ(doc[1].canvas.docWidth, 3);
  EXPECT_EQ(doc[1].name, L"dropped.png");
  EXPECT_EQ(doc[1].path, p.wstring());
  EXPECT_EQ(messages.size(), 1u);
}

// A file that can not be opened is refused with one message that names it and says why, the
// same from the open panel as from the command line or a drop, and no document changes: not the
// changed one, not the untouched start-up one a loaded file would replace. Nothing waits on a pipe.
TEST_F(OpenSave, EveryRefusedFileIsNamedWithItsReasonFromEveryEntryPoint) {
  fs::create_directory(at("folder.psd"));
  ASSERT_EQ(mkfifo(at("pipe.png").c_str(), 0600), 0);
  tstest::writeFileBytes(at("empty.png"), {});
  {
    std::vector<unsigned char> psd = tstest::readFileBytes(
        fs::path(TESSARO_FIXTURES) / "psd" / "psdtools-rgb-8bit-raw.psd");
    psd.resize(psd.size() / 2);
    tstest::writeFileBytes(at("cut.psd"), psd);
  }
  fs::copy_file(fs::path(TESSARO_FIXTURES) / "psd" / "psdtools-1layer-v2.psb", at("big.psb"));
  fs::copy_file(fs::path(TESSARO_FIXTURES) / "psd" / "psdtools-1layer-v2.psb", at("large.psd"));
  for (const char* name : {"brushes.ABR", "colours.ase", "notes.txt"}) tstest::writeFileBytes(at(name), {1, 2, 3});
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"pipe.png", "Can not open pipe.png. It is not a regular file."},
      {"folder.psd", "Can not open folder.psd. It is a folder, not a file."},
      {"gone.tsd", "Can not open gone.tsd. The file was not found."},
      {"empty.png", "Can not open empty.png. It is not a picture the program can read, or it is damaged"},
      {"cut.psd", "Can not open cut.psd. The file is damaged: it ends before the data it announces."},
      {"big.psb", "Can not open big.psb. Large document format (PSB) files are not supported yet."},
      {"large.psd", "Can not open large.psd. It is a large document format (PSB) file; those are not supported yet."},
      {"brushes.ABR", "Can not open brushes.ABR. Brush files (ABR) can not be imported yet."},
      {"colours.ase", "Can not open colours.ase. Swatch files (ASE) can not be imported yet."},
      {"notes.txt", "Can not open notes.txt. This type of file is not supported."},
  };
  makeDoc(8, 8, 1);
  paint(D());
  for (int state : {2, 1}) {
    D().modifiedState = state;
    for (bool panel : {true, false}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (panel ? " from the open panel" : " handed over") +
                     (state == 1 ? ", start-up document" : ", changed document"));
        messages.clear();
        if (panel) {
          panelAnswers = {at(c.name).wstring()};
          EXPECT_FALSE(LoadFile());
        } else {
          startfileopen.path = at(c.name).wstring();
          startfileopen.openFile();
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(c.message, 0), 0u) << messages[0];
        EXPECT_EQ(messages[0].substr(messages[0].size() - 8), " / Error");
        EXPECT_EQ(occupied(), (std::vector<int>{1}));
        EXPECT_EQ(cd, 1);
        EXPECT_EQ(D().canvas.docWidth, 8);
        EXPECT_EQ(D().modifiedState, state);
        const uint8_t* p = D().layers[D().CL].pixelAt(1, 1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[0], 200);
      }
    }
  }
}

// Never two documents with one path, whatever the kind and the way in: the document that holds the
// path is shown; when it was changed the user is asked, "No" keeps it as it is, "Yes" reloads the
// file into its slot.
TEST_F(OpenSave, AFileThatIsOpenAlreadyIsShownOrReloadedNeverOpenedTwice) {
  const fs::path png6 = png("same.png", 6, 6);
  const fs::path psd6 = at("same.psd");
  ASSERT_EQ(std::system(("convert -size 6x6 xc:'#3366cc' -depth 8 '" + psd6.string() + "'").c_str()), 0);
  const struct {
    fs::path file;
    int state;   // of the document holding the file when it is opened again
    int answer;  // to the question, when one is asked
    bool asked, reloaded;
  } cases[] = {
      {png6, 0, 1, false, false}, {png6, 2, 0, true, false}, {png6, 2, 1, true, true},
      {psd6, 0, 1, false, false}, {psd6, 2, 0, true, false}, {psd6, 2, 1, true, true},
  };
  for (const auto& c : cases) {
    for (bool panel : {true, false}) {
      SCOPED_TRACE(c.file.filename().string() + " state " + std::to_string(c.state) + " answer " +
                   std::to_string(c.answer) + (panel ? " from the open panel" : " handed over"));
      makeDoc(8, 8, 1);
      D().modifiedState = 2;
      messages.clear();
      ASSERT_TRUE(openFileByPath(c.file.wstring())) << (messages.empty() ? "" : messages[0]);
      ASSERT_EQ(cd, 2);
      if (c.state == 2) paint(D());
      D().modifiedState = c.state;
      D().layers[D().CL].name = L"mine";
      cd = 1;  // another document is current
      messages.clear();
      answer = c.answer;
      if (panel) {
        panelAnswers = {c.file.wstring()};
        EXPECT_TRUE(LoadFile());
      } else {
        startfileopen.path = c.file.wstring();
        startfileopen.openFile();
      }
      EXPECT_EQ(occupied(), (std::vector<int>{1, 2}));
      EXPECT_EQ(cd, 2);
      if (c.asked)
        EXPECT_EQ(messages, std::vector<std::string>{"The document has unsaved changes. Reload it from the file? / Open"});
      else
        EXPECT_TRUE(messages.empty()) << messages[0];
      EXPECT_EQ(D().layers[D().CL].name == L"mine", !c.reloaded);
      EXPECT_EQ(D().modifiedState, c.reloaded ? 0 : c.state);
      EXPECT_EQ(D().path, c.file.wstring());
      delete[] doc;
      doc = nullptr;
      cd = 1;
    }
  }
}

// A new document that memory cannot hold says so once, and not that there are too many.
TEST_F(OpenSave, AnImageTooLargeForMemorySaysSoOnce) {
  makeDoc(8, 8, 1);
  D().modifiedState = 2;
  const fs::path p = png("large.png", 5, 5);
  failCanvasAllocationForTest(1);
  startfileopen.path = p.wstring();
  startfileopen.openFile();
  failCanvasAllocationForTest(0);
  EXPECT_EQ(messages, (std::vector<std::string>{"Not enough memory / Tessaro Studio"}));
  EXPECT_EQ(occupied(), (std::vector<int>{1}));
  EXPECT_EQ(cd, 1);
}

// Each format the program writes opens again as a named document through the Open command.
TEST_F(OpenSave, OwnFormatPsdAndPngOpenAsNamedDocuments) {
  makeDoc(20, 10, 2);
  paint(D());
  for (const char* name : {"work.tsd", "work.psd", "work.png"}) {
    cd = 1;
    panelAnswers = {at(name).wstring()};
    mySaveFilterIndex = 1;
    ASSERT_TRUE(SaveAsFile()) << name;
    ASSERT_TRUE(fs::exists(at(name))) << name;
  }
  for (const char* name : {"work.tsd", "work.psd", "work.png"}) {
    cd = 1;
    doc[1].path.clear();
    ASSERT_TRUE(changeDocMem());  // document 1 shown again, with its view
    ASSERT_NE(doc[1].canvas.tiles, nullptr);
    panelAnswers = {at(name).wstring()};
    ASSERT_TRUE(LoadFile()) << name;
    EXPECT_NE(cd, 1) << name;
    EXPECT_EQ(doc[1].canvas.tiles, nullptr) << name << ": the document put away lets its view go";
    EXPECT_EQ(D().name, fs::path(name).wstring());
    EXPECT_EQ(D().path, at(name).wstring());
    EXPECT_EQ(D().canvas.docWidth, 20) << name;
    EXPECT_EQ(D().canvas.docHeight, 10) << name;
    EXPECT_EQ(D().modifiedState, 0) << name;
    for (int pos = 0; pos < D().numOflayers; pos++) EXPECT_GE(D().findId(pos), 0) << name << ": a layer out of the stack";
    // The painted pixel comes back on the current layer (PSD chooses its own current layer).
    const uint8_t* p = D().layers[D().CL].pixelAt(1, 1);
    if (std::string(name) != "work.psd") {
      ASSERT_NE(p, nullptr) << name;
      EXPECT_EQ(p[0], 200) << name;
    }
  }
  EXPECT_EQ(occupied(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(messages.empty()) << messages[0];
}

// Save As: the remembered format's ending is added to a bare name; a picture format writes the
// picture without marking the document saved, and the next Save asks again.
TEST_F(OpenSave, SaveAsAddsTheEndingAndPicturesDoNotCountAsSaving) {
  makeDoc(16, 16, 1);
  paint(D());
  panelAnswers = {at("bare").wstring()};
  ASSERT_TRUE(SaveAsFile());
  EXPECT_TRUE(fs::exists(at("bare.tsd")));
  EXPECT_EQ(D().path, at("bare.tsd").wstring());
  EXPECT_EQ(D().name, L"bare.tsd");
  EXPECT_EQ(D().modifiedState, 0);

  D().modifiedState = 2;
  panelAnswers = {at("pic.png").wstring()};
  ASSERT_TRUE(SaveAsFile());
  EXPECT_TRUE(fs::exists(at("pic.png")));
  EXPECT_EQ(D().modifiedState, 2);
  EXPECT_EQ(D().path, at("pic.png").wstring());

  panels.clear();
  panelAnswers = {L""};
  EXPECT_FALSE(SaveFile());
  EXPECT_EQ(panels, (std::vector<DialogKind>{DialogKind::SaveWithFormat}));

  // An upper-case PSD is written, but Save takes only the lower-case endings.
  panelAnswers = {at("UP.PSD").wstring()};
  ASSERT_TRUE(SaveAsFile());
  EXPECT_TRUE(fs::exists(at("UP.PSD")));
  EXPECT_EQ(D().modifiedState, 0);
  panels.clear();
  panelAnswers = {L""};
  EXPECT_FALSE(SaveFile());
  EXPECT_EQ(panels.size(), 1u);
  EXPECT_TRUE(messages.empty());
}

TEST_F(OpenSave, QuickSaveWritesOnTheSaveThreadAndFailuresKeepTheDocumentModified) {
  makeDoc(40, 30, 3);
  paint(D());
  D().path = at("quick.tsd").wstring();
  SaveFileInBackground();
  mthr.savepsd.waitForFileSaving_withHDD();
  drawPsdSavingProgressBar();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(D().modifiedState, 0);
  ASSERT_TRUE(fs::exists(at("quick.tsd")));
  ASSERT_EQ(recentN.files.size(), 1u);

  // The file reads back as a second document.
  doc[1].path.clear();
  ASSERT_EQ(loadTsdFormat(at("quick.tsd").wstring().c_str()), 1);
  EXPECT_EQ(cd, 2);
  EXPECT_EQ(D().numOflayers, 3);
  const uint8_t* p = D().layers[D().CL].pixelAt(1, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 200);

  // A folder that does not exist: the thread fails, the next frame says so, the document stays
  // modified.
  for (const char* name : {"gone/quick.tsd", "gone/quick.psd"}) {
    messages.clear();
    paint(D());
    D().path = at(name).wstring();
    SaveFileInBackground();
    mthr.savepsd.waitForFileSaving_withHDD();
    drawPsdSavingProgressBar();
    EXPECT_EQ(D().modifiedState, 2) << name;
    ASSERT_EQ(messages.size(), 1u) << name;
    EXPECT_EQ(messages[0].rfind("Can not write file", 0), 0u) << messages[0];
    EXPECT_FALSE(fs::exists(at("gone")));
  }

  // The same in the foreground.
  messages.clear();
  EXPECT_FALSE(SaveFile());
  EXPECT_EQ(D().modifiedState, 2);
  EXPECT_EQ(messages.size(), 1u);

  // A document that is not an own-format or PSD file goes to Save As.
  panels.clear();
  D().path = at("flat.jpg").wstring();
  panelAnswers = {L""};
  SaveFileInBackground();
  EXPECT_EQ(panels, (std::vector<DialogKind>{DialogKind::SaveWithFormat}));
}

}  // namespace
