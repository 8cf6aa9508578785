// The program loaders, the GPU engine's set-up and gates, and the kit's matrices.
#include <gtest/gtest.h>

#include <fstream>

#include <glm/gtc/matrix_transform.hpp>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "document/_seamless.h"
#include "files/_options.h"
#include "library/_gradientmini.h"
#include "platform/_globalFUNC.h"
#include "render/gltarget.h"

using tstest::sharedGL;

// The macro is a bare if statement. When the shared context failed, it skips the test and reports
// the reason.
#define NEED_GL()                                             \
  if (!sharedGL().ok()) GTEST_SKIP() << sharedGL().why()

TEST(ShaderPrograms, EveryProgramOfBothFoldersCompilesAndLinks) {
  NEED_GL();
  EXPECT_TRUE(shad.supported);
  for (GLuint p : {shad.progCircle, shad.progBlendGrab, shad.progBlendCalc, shad.progSimple,
                   shad.progBlur, shad.progHybr, shad.progMtoLay, shad.progPickArea}) {
    EXPECT_NE(p, 0u);
    GLint linked = 0;
    // A program is counted as built only from its link status, not merely from a nonzero name.
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
  }
  // The platform answers "no" above 2.1, so compute bristles are never built and every pass flushes.
  EXPECT_FALSE(shad.computeAvailable);
  EXPECT_TRUE(shad.flushEachPass);
  // ASSERT stops the test here, so the kit loop never runs when the kit is disabled.
  ASSERT_TRUE(shirf.enabled);
  for (GLuint p : {shirf.progRect, shirf.progCapsule, shirf.progRecttex, shirf.progScircle,
                   shirf.progCanvas, shirf.progTexpreview, shirf.progTexView, shirf.progShinel,
                   shirf.progKalei, shirf.progOnebpp, shirf.progTexregion,
                   shirf.progPaperPreview}) {
    EXPECT_NE(p, 0u);
  }
  EXPECT_NE(shirf.sliderGradTex, 0u);
}

// Message boxes of one test answer OK at once and are remembered.
class ScriptedBoxes {
 public:
  // The constructor installs a provider that records each request as caption, colon, text and
  // answers with button 1. The previous provider, returned by setDialogProvider, is kept in old_,
  // and the destructor puts it back. The lambda holds this, so the object must stay in place for
  // the whole test.
  ScriptedBoxes()
      : old_(setDialogProvider([this](const DialogRequest& r) {
          texts.push_back(r.caption + ": " + r.text);
          DialogAnswer a;
          a.button = 1;
          return a;
        })) {}
  ~ScriptedBoxes() { setDialogProvider(old_); }
  std::vector<std::string> texts;

 private:
  DialogProvider old_;
};

static void writeText(const std::filesystem::path& p, const std::string& s) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before any loader reads it.
  std::ofstream(p) << s;
}

TEST(ShaderPrograms, BuildResultFollowsCompileAndLinkStatusNotTheLog) {
  NEED_GL();
  ScriptedBoxes boxes;
  tstest::TempDir dir;
  // The trailing slash matters because the loader joins folder and name directly. The fragment
  // file is looked up as name + _f.vsh, as the expected message shows.
  const std::wstring folder = dir.path().wstring() + L"/";
  writeText(dir.path() / "vert.vsh",
            "#version 120\nattribute vec3 position; varying vec2 texCoords;\n"
            "void main(){ texCoords = position.xy; gl_Position = vec4(position, 1.0); }\n");
  // A warning fills the log but the program is good.
  writeText(dir.path() / "warn_f.vsh",
            "#version 120\n#extension GL_TS_no_such_extension : warn\nvarying vec2 texCoords;\n"
            "void main(){ gl_FragColor = vec4(texCoords, 0.0, 1.0); }\n");
  writeText(dir.path() / "broken_f.vsh", "#version 120\nvoid main(){ gl_FragColor = nope; }\n");
  writeText(dir.path() / "empty_f.vsh", "");
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"warn", true}, {"broken", false}, {"empty", false}, {"missing", false}};
  for (const Case& c : cases) {
    // prog starts nonzero, so the check below proves that a failure writes 0 rather than leaving
    // the old value.
    GLuint prog = 12345;
    EXPECT_EQ(loadShader(prog, c.name, false, folder), c.ok) << c.name;
    EXPECT_EQ(prog != 0, c.ok) << c.name;
    if (prog) glDeleteProgram(prog);
  }
  GLuint prog = 1;
  EXPECT_TRUE(loadShader_H(prog, folder, 6));
  glDeleteProgram(prog);
  // An unknown built-in type has no fragment stage and is a failed build.
  EXPECT_FALSE(loadShader_H(prog, folder, 5));
  EXPECT_EQ(prog, 0u);
  // Only the missing file raised a message box; the broken, empty and warning cases did not.
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Error: Error load shader at " + (dir.path() / "missing_f.vsh").string());
}

TEST(ShaderPrograms, TextFileReadGivesZeroTerminatedTextOrNothing) {
  ScriptedBoxes boxes;
  tstest::TempDir dir;
  writeText(dir.path() / "a.txt", "void main(){}\n");
  writeText(dir.path() / "empty.txt", "");
  // On success the result is a heap buffer ending in a zero byte, and the caller frees it with
  // free. An empty file and a missing file both give null.
  char* t = textFileRead((dir.path() / "a.txt").wstring());
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t, "void main(){}\n");
  free(t);
  EXPECT_EQ(textFileRead((dir.path() / "empty.txt").wstring()), nullptr);
  EXPECT_EQ(textFileRead((dir.path() / "none.txt").wstring()), nullptr);
}

TEST(GpuEngine, WorkTextureSideFollowsTheMaximumBrushSize) {
  struct {
    float max;
    int side;
  } cases[] = {{400, 1024}, {1000, 1024}, {1000.9f, 1024}, {1001, 2048},
               {2000, 2048}, {2001, 4096}, {4000, 4096}};
  for (auto c : cases) EXPECT_EQ(_mshaders::workSizeFor(c.max), c.side) << c.max;
}

TEST(GpuEngine, InitWithGpuPaintingOffLeavesEveryPurposeOnTheCpu) {
  NEED_GL();
  _mshaders e;
  e.preinit();
  ASSERT_TRUE(e.supported);
  opt.gpuBrushes = false;
  e.init();
  // The option is restored right after init, so later tests see GPU brushes on again.
  opt.gpuBrushes = true;
  EXPECT_FALSE(e.enabled);
  // unsupported is cleared, so any refusal below comes only from enabled being false.
  e.unsupported = false;
  for (int purpose : {0, 1, 2}) EXPECT_FALSE(e.Enable(purpose)) << purpose;
  e.destroy();
}

TEST(GpuEngine, InitBuildsWorkTexturesOfTheChosenSideAndDestroyClearsThem) {
  NEED_GL();
  _mshaders e;
  e.preinit();
  const float oldMax = opt.maxBrushSize.max;
  // 1500 falls in the 2048 band of workSizeFor. The option is restored as soon as init has read
  // it.
  opt.maxBrushSize.max = 1500;
  e.init();
  opt.maxBrushSize.max = oldMax;
  ASSERT_TRUE(e.enabled);
  EXPECT_EQ(e.workSize, 2048);
  ASSERT_NE(e.workTex[1], 0u);
  GLint side = 0;
  glBindTexture(GL_TEXTURE_2D, e.workTex[1]);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &side);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(side, 2048);
  EXPECT_NE(e.readbackBuf, nullptr);
  // The handle is saved before destroy zeroes the field. glIsTexture then shows the texture was
  // deleted, not just forgotten.
  const GLuint work = e.workTex[0];
  e.destroy();
  EXPECT_EQ(e.workTex[0], 0u);
  EXPECT_EQ(e.readbackBuf, nullptr);
  EXPECT_FALSE(glIsTexture(work));
}

TEST(GpuEngine, EnableAnswersByPurpose) {
  _mshaders e;
  e.supported = true;
  e.enabled = true;
  e.unsupported = true;
  // Purpose 0 needs only supported and enabled, so unsupported does not block it. Purpose 1 also
  // needs unsupported to be false. Purpose 2 is refused when computeAvailable is false.
  EXPECT_TRUE(e.Enable(0));
  EXPECT_FALSE(e.Enable(1));
  e.unsupported = false;
  EXPECT_TRUE(e.Enable(1));
  e.computeAvailable = false;
  EXPECT_FALSE(e.Enable(2));
  e.supported = false;
  EXPECT_FALSE(e.Enable(0));
}

TEST(GpuEngine, SupportRuleSendsToolsAndSmallBrushesToTheCpu) {
  struct Case {
    const char* what;
    void (*set)(_gpugateinputs&);
    bool unsupported;
  } cases[] = {
      {"plain brush", [](_gpugateinputs&) {}, false},
      {"crop tool", [](_gpugateinputs& g) { g.maintool = 64; }, true},
      {"transform tool", [](_gpugateinputs& g) { g.maintool = 33; }, true},
      {"move-layer tool", [](_gpugateinputs& g) { g.maintool = 14; }, true},
      {"state 79", [](_gpugateinputs& g) { g.tool = 79; }, true},
      {"seamless painting", [](_gpugateinputs& g) { g.seamless = true; }, true},
      {"clone stamp", [](_gpugateinputs& g) { g.cloneStamp = true; }, true},
      {"colour balance preview", [](_gpugateinputs& g) { g.imageToolActive = true; }, true},
      {"paused", [](_gpugateinputs& g) { g.gpuPaused = true; }, true},
      {"dab kind without a GPU writer", [](_gpugateinputs& g) { g.dabKindOnGpu = false; }, true},
      {"brush GPU switch off", [](_gpugateinputs& g) { g.brushGpuOn = false; }, true},
      {"size 39, small on CPU",
       [](_gpugateinputs& g) { g.smallBrushesOnCpu = true, g.nominalSize = 39; }, true},
      {"size 40, small on CPU",
       [](_gpugateinputs& g) { g.smallBrushesOnCpu = true, g.nominalSize = 40; }, false},
      {"size 39 wet",
       [](_gpugateinputs& g) { g.smallBrushesOnCpu = true, g.nominalSize = 39, g.wet = true; },
       false},
      {"bristles without compute",
       [](_gpugateinputs& g) { g.bristleBrush = true, g.gpuBristlesOn = true; }, true},
      {"bristles squeezed",
       [](_gpugateinputs& g) {
         g.bristleBrush = g.gpuBristlesOn = g.computeAvailable = true;
         g.bristleSqueezeX = 0.98f;
       },
       true},
      {"bristles with compute",
       [](_gpugateinputs& g) { g.bristleBrush = g.gpuBristlesOn = g.computeAvailable = true; },
       false},
      {"bristles under symmetry",
       [](_gpugateinputs& g) {
         g.bristleBrush = g.gpuBristlesOn = g.computeAvailable = true;
         g.symmetryOn = true;
       },
       true},
  };
  for (const Case& c : cases) {
    // Fresh inputs for each case keep one case's fields out of the next.
    _gpugateinputs g;
    c.set(g);
    EXPECT_EQ(gpuUnsupportedFor(g), c.unsupported) << c.what;
  }
}

// The rule sees the brush the user chose and the document being painted, so a brush whose dab
// kind is drawn on the CPU gets CPU positions (truncated for tips), never GPU ones.
TEST(GpuEngine, SupportCheckReadsTheCurrentBrushAndDocument) {
  // gatherGateInputs reads doc[cd].mirrors, so a document array must exist with slot 1 selected.
  // The array is deleted and nulled at the end.
  doc = new _DOCUMENT[DOC_SLOTS];
  cd = 1;
  const int oldBrush = currentBrush;
  // A new brush is appended and selected; the end of the test removes it and restores the old
  // selection.
  brushf.emplace_back().init();
  currentBrush = int(brushf.size()) - 1;
  struct Case {
    const char* what;
    void (*set)(_brush&);
    bool (*seen)(const _gpugateinputs&);
  } cases[] = {
      {"size", [](_brush& b) { b.size.max = 12; },
       [](const _gpugateinputs& g) { return g.nominalSize == 12; }},
      {"wet", [](_brush& b) { b.wet = true; }, [](const _gpugateinputs& g) { return g.wet; }},
      {"clone stamp", [](_brush& b) { b.cloneOn = true; },
       [](const _gpugateinputs& g) { return g.cloneStamp; }},
      {"own GPU switch", [](_brush& b) { b.gpuOn = false; },
       [](const _gpugateinputs& g) { return !g.brushGpuOn; }},
      {"bristles", [](_brush& b) { b.vorsOn = true; },
       [](const _gpugateinputs& g) { return g.bristleBrush; }},
      {"squeeze control", [](_brush& b) { b.controls[CTRL_SQUEEZE_Y].usePressure = true; },
       [](const _gpugateinputs& g) { return g.squeezeControlsOn; }},
      {"seamless", [](_brush&) { seaml.on = 1; }, [](const _gpugateinputs& g) { return g.seamless; }},
      {"symmetry", [](_brush&) { doc[cd].mirrors[0].on = 1; },
       [](const _gpugateinputs& g) { return g.symmetryOn; }},
  };
  _mshaders e;
  e.supported = e.enabled = true;
  for (const Case& c : cases) {
    _brush& b = brushf[size_t(currentBrush)];
    // The brush, seamless flag and first mirror are reset for each case. The "before" check
    // therefore sees the input clear, and the "after" check proves it is read from the brush or
    // document at gather time.
    b = _brush();
    b.init();
    seaml.on = 0;
    doc[cd].mirrors[0].on = 0;
    EXPECT_FALSE(c.seen(e.gatherGateInputs())) << c.what << " before";
    c.set(b);
    EXPECT_TRUE(c.seen(e.gatherGateInputs())) << c.what;
  }
  // No dab kind has a GPU writer yet: every brush paints on the CPU while the canvas stays on it.
  for (auto [mode, bristles] : {std::pair{1, false}, {2, false}, {1, true}}) {
    _brush& b = brushf[size_t(currentBrush)];
    b.brMode = mode, b.vorsOn = bristles;
    // cheackSupportFunc sets e.unsupported. By the purpose rules above, this blocks purpose 1 but
    // not purpose 0.
    e.cheackSupportFunc();
    EXPECT_TRUE(e.unsupported) << mode << bristles;
    EXPECT_FALSE(e.Enable(1)) << mode << bristles;
    EXPECT_TRUE(e.Enable(0));
  }
  seaml.on = 0;
  brushf.erase(brushf.size() - 1);
  currentBrush = oldBrush;
  delete[] doc;
  doc = nullptr;
}

TEST(ShaderKit, MatricesComposeInCallOrder) {
  _mshadersirf k;
  // For a 200 x 100 window, place turns clip space back into pixels with x = (vx + 1) * 100 and y
  // = (1 - vy) * 50.
  k.prepareOrtho(0, 0, 200, 100);
  auto place = [&](glm::vec2 p) {
    glm::vec4 v = k.projection * k.model * glm::vec4(p, 0, 1);
    // back from clip space to pixels (y down)
    return glm::vec2((v.x + 1) * 100, (1 - v.y) * 50);
  };
  k.resetMatrix();
  k.sirfTranslate(10, 20);
  k.sirfScale(30, 40);
  // Translate and then scale maps (1, 1) to (10 + 30, 20 + 40) = (40, 60).
  glm::vec2 far = place({1, 1});
  EXPECT_FLOAT_EQ(far.x, 40);
  EXPECT_FLOAT_EQ(far.y, 60);
  // Scale first: the translation is scaled too.
  k.resetMatrix();
  k.sirfScale(2, 3);
  k.sirfTranslate(10, 20);
  glm::vec2 o = place({0, 0});
  // The origin lands at (2 * 10, 3 * 20) = (20, 60).
  EXPECT_FLOAT_EQ(o.x, 20);
  EXPECT_FLOAT_EQ(o.y, 60);
  // Rotation by 90 degrees turns +x into +y (clockwise on the y-down screen).
  k.resetMatrix();
  k.sirfRotate(90);
  glm::vec2 r = place({10, 0});
  EXPECT_NEAR(r.x, 0, 1e-4);
  EXPECT_NEAR(r.y, 10, 1e-4);
  // The render-to-texture projection has y up.
  k.prepareOrtho_ForRenderToTexture(0, 0, 200, 100);
  k.resetMatrix();
  // Under this projection y = 100, the top of the range, maps to clip y +1.
  glm::vec4 top = k.projection * k.model * glm::vec4(0, 100, 0, 1);
  EXPECT_FLOAT_EQ(top.y, 1);
}

TEST(ShaderKit, SliderGradientTexelLayout) {
  _gradientmini g;
  g.count = 2;
  g.stops[0].position = 0, g.stops[0].link = 1, g.stops[0].r = 1, g.stops[0].a = 1;
  g.stops[1].position = 1, g.stops[1].b = 1, g.stops[1].a = 1;
  // The result is 1024 floats, that is 256 RGBA texels. Texel 0 holds the stop count, texels 1 and
  // 2 hold the stop data, and texels 3 and 4 hold the colours.
  std::vector<float> t = _mshadersirf::sliderGradTexels(g);
  ASSERT_EQ(t.size(), 1024u);
  EXPECT_EQ(t[0], 2);
  EXPECT_EQ(t[4 + 0], 1.0f);  // texel 1: the float after the position, position, link flag
  EXPECT_EQ(t[4 + 1], 0);
  EXPECT_EQ(t[4 + 2], 1);
  EXPECT_EQ(t[8 + 1], 1);      // texel 2: the second stop's position
  EXPECT_EQ(t[12 + 0], 1);     // texel 3: the first colour
  EXPECT_EQ(t[16 + 2], 1);     // texel 4: the second colour
  // With two stops, every float from texel 5 onward stays zero.
  for (size_t i = 20; i < t.size(); i++) ASSERT_EQ(t[i], 0) << i;
}
