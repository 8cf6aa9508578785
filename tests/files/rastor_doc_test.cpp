// Raster files with documents: images into layers, the composite out to files, the background
// JPEG snapshot and the layer PNG pair.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/docfixture.h"
#include "files/_rastor.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

using tstest::toolPath;
using tstest::runOut;

// Wraps a path in single quotes so the shell passes it to the ImageMagick commands as one
// argument.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// Odd sides on both axes; the "7x5" sizes in the commands below must change together with these.
constexpr int kW = 7, kH = 5;

// Distinct colours, alpha from 0 (pixel 0) to 255.
std::vector<unsigned char> picture() {
  // Pixel i gets R = i*7, G = 255 - i*5, B = i*3 + 40, A = i*255/34, in the byte order of
  // ImageMagick's rgba map: pixel 0 has alpha 0, pixel 17 has alpha 127 and pixel 34 has alpha
  // 255.
  std::vector<unsigned char> px(kW * kH * 4);
  for (int i = 0; i < kW * kH; ++i) {
    px[i * 4 + 0] = static_cast<unsigned char>(i * 7);
    px[i * 4 + 1] = static_cast<unsigned char>(255 - i * 5);
    px[i * 4 + 2] = static_cast<unsigned char>(i * 3 + 40);
    px[i * 4 + 3] = static_cast<unsigned char>(i * 255 / (kW * kH - 1));
  }
  return px;
}

class RastorDoc : public DocTest {
 protected:
  tstest::TempDir dir;
  std::vector<std::string> messages;
  DialogProvider old;

  void SetUp() override {
    // Every dialog is recorded as "text / caption" and answered with 1, so loads and saves that
    // report errors run without stopping and the tests can check the exact messages.
    old = setDialogProvider([this](const DialogRequest& r) {
      messages.push_back(r.text + " / " + r.caption);
      return DialogAnswer{1, {}};
    });
  }
  void TearDown() override {
    // The previous provider goes back before the document teardown, so later tests do not record
    // into this fixture's vector.
    setDialogProvider(old);
    DocTest::TearDown();
  }
  fs::path at(const std::string& name) const { return dir.path() / name; }
  // Each call overwrites the same src.rgba file, which the convert and compare commands read as
  // raw 7x5 RGBA.
  fs::path rawFile(const std::vector<unsigned char>& px) {
    fs::path p = at("src.rgba");
    tstest::writeFileBytes(p, px);
    return p;
  }
  // Reads the layer back pixel by pixel at canvas size; where pixelAt gives null (nothing stored
  // there) the four bytes stay 0.
  std::vector<unsigned char> layerPixels(_layer& l) {
    std::vector<unsigned char> out(kW * kH * 4, 0);
    for (int i = 0; i < kW * kH; ++i)
      if (const uint8_t* p = l.pixelAt(i % kW, i / kW)) std::memcpy(&out[i * 4], p, 4);
    return out;
  }
};

// A PNG keeps its alpha and its fully transparent pixels stay unwritten; a 32-bit BMP with
// transparency and a grey JPEG come in opaque.
TEST_F(RastorDoc, ImagesLoadIntoTheGivenLayerWithTheAlphaRules) {
  makeDoc(kW, kH, 2);
  std::vector<unsigned char> src = picture();
  fs::path raw = rawFile(src);
  ASSERT_EQ(std::system((toolPath("convert") + " -size 7x5 -depth 8 rgba:" + q(raw) + " " + q(at("a.png"))).c_str()), 0);
  ASSERT_EQ(std::system((toolPath("convert") + " -size 7x5 -depth 8 rgba:" + q(raw) +
                         " -define bmp:format=bmp4 -type TrueColorAlpha " + q(at("a.bmp")))
                            .c_str()),
            0);
  ASSERT_EQ(std::system((toolPath("convert") + " -size 7x5 xc:'rgb(90,90,90)' -colorspace Gray -quality 100 " +
                         q(at("g.jpg")))
                            .c_str()),
            0);

  ASSERT_TRUE(loadBmpJpg(at("a.png").wstring().c_str(), &L(0), false, RASTOR_PNG));
  std::vector<unsigned char> got = layerPixels(L(0));
  // Pixel 0 has alpha 0, so it may be left unstored or stored as transparent; both are accepted.
  EXPECT_EQ(L(0).pixelAt(0, 0) == nullptr || L(0).pixelAt(0, 0)[3] == 0, true);
  // Starts at 1 because pixel 0 was handled above; every other pixel must match the source in all
  // four bytes.
  for (int i = 1; i < kW * kH; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(0, std::memcmp(&got[i * 4], &src[i * 4], 4));
  }

  ASSERT_TRUE(loadBmpJpg(at("a.bmp").wstring().c_str(), &L(1), false, RASTOR_BMP));
  got = layerPixels(L(1));
  for (int i = 0; i < kW * kH; ++i) {
    SCOPED_TRACE(i);
    // Only the colour bytes are compared, because the BMP path forces alpha to 255.
    EXPECT_EQ(0, std::memcmp(&got[i * 4], &src[i * 4], 3));
    EXPECT_EQ(got[i * 4 + 3], 255);
  }

  // Loads into L(1) again, over the BMP pixels; got[0..3] is then the first pixel of the grey
  // JPEG.
  ASSERT_TRUE(loadBmpJpg(at("g.jpg").wstring().c_str(), &L(1), false, RASTOR_JPG));
  got = layerPixels(L(1));
  // The JPEG round trip may move the grey by one step; equal R, G and B show grey became three
  // equal channels.
  EXPECT_NEAR(got[0], 90, 1);
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(got[1], got[2]);
  EXPECT_EQ(got[3], 255);
  EXPECT_TRUE(messages.empty());
}

TEST_F(RastorDoc, AFileNoDecoderAcceptsChangesNothing) {
  makeDoc(kW, kH, 1);
  tstest::writeFileBytes(at("bad.png"), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  EXPECT_FALSE(loadBmpJpg(at("bad.png").wstring().c_str(), &L(0), true, RASTOR_PNG));
  EXPECT_FALSE(loadBmpJpg(at("missing.jpg").wstring().c_str(), &L(0), true, RASTOR_JPG));
  // One message per failed load, in call order, with the reason that differs between unreadable
  // content and a missing file.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Can not open bad.png. It is not a picture the program can read, or it is damaged. / Error",
                          "Can not open missing.jpg. The file was not found. / Error"}));
  // No new document was opened and the canvas and layer are untouched.
  EXPECT_EQ(cd, 1);
  EXPECT_EQ(D().canvas.width, kW);
  EXPECT_TRUE(L(0).boundsEmpty());
}

// The composite goes out unchanged as BMP and at quality 100 as JPEG; a failed write is reported.
TEST_F(RastorDoc, TheCompositeIsWrittenAsBmpAndJpeg) {
  makeDoc(kW, kH, 1);
  std::vector<unsigned char> src = picture();
  // The render buffer is filled with picture() directly; the BMP comparison below expects exactly
  // these bytes back.
  std::memcpy(D().renderData, src.data(), src.size());
  fs::path raw = rawFile(src);

  ASSERT_EQ(saveBmpJpg(at("c.bmp").wstring().c_str(), RASTOR_BMP), 1);
  EXPECT_EQ(runOut(toolPath("identify") + " -format '%w %h %m' " + q(at("c.bmp"))), "7 5 BMP");
  // The AE metric counts differing pixels, so "0" means the BMP holds the source exactly, alpha
  // included.
  EXPECT_EQ(runOut(toolPath("compare") + " -metric AE -size 7x5 -depth 8 rgba:" + q(raw) + " " +
                   q(at("c.bmp")) + " null:"),
            "0");

  ASSERT_EQ(saveBmpJpg(at("c.jpg").wstring().c_str(), RASTOR_JPG), 1);
  EXPECT_EQ(runOut(toolPath("identify") + " -format '%w %h %m %Q' " + q(at("c.jpg"))), "7 5 JPEG 100");

  EXPECT_EQ(saveBmpJpg(at("no/such/c.bmp").wstring().c_str(), RASTOR_BMP), 0);
  // Kind 7 is no known kind: the call still returns 1 and writes nothing.
  EXPECT_EQ(saveBmpJpg(at("c.gif").wstring().c_str(), 7), 1);
  EXPECT_FALSE(fs::exists(at("c.gif")));
}

// The background snapshot releases the saver before it encodes and writes quality 100.
TEST_F(RastorDoc, BackgroundJpegSnapshot) {
  makeDoc(kW, kH, 1);
  std::vector<unsigned char> src = picture();
  std::memcpy(D().renderData, src.data(), src.size());
  // The saver flags are set as a running save would hold them; the snapshot must leave them at -1,
  // -1 and 0.
  mthr.savepsd.docSaving.store(1);
  mthr.savepsd.layerSaving.store(0);
  mthr.savepsd.renderDataInUse.store(1);
  saveJpgFormat_THREAD(at("step.jpg").wstring().c_str());
  EXPECT_EQ(mthr.savepsd.docSaving.load(), -1);
  EXPECT_EQ(mthr.savepsd.layerSaving.load(), -1);
  EXPECT_EQ(mthr.savepsd.renderDataInUse.load(), 0);
  // Sampling 2x2,1x1,1x1 means the chroma planes are halved both ways.
  EXPECT_EQ(runOut(toolPath("identify") + " -format '%w %h %Q %[jpeg:sampling-factor]' " + q(at("step.jpg"))),
            "7 5 100 2x2,1x1,1x1");
}

// One layer out as a canvas-sized PNG (alpha 254 written as 255) and back into another layer.
TEST_F(RastorDoc, LayerPngRoundTrip) {
  makeDoc(kW, kH, 2);
  // Alpha 254 here is expected back as 255, while 128 at (6,4) must survive unchanged.
  put(L(0), 1, 1, 10, 20, 30, 254);
  put(L(0), 6, 4, 200, 100, 50, 128);
  ASSERT_EQ(saveLayer(at("layer.png").wstring().c_str(), 0), 1);
  EXPECT_EQ(runOut(toolPath("identify") + " -format '%w %h %m' " + q(at("layer.png"))), "7 5 PNG");
  ASSERT_TRUE(loadLayer(at("layer.png").wstring().c_str(), 1));
  std::vector<unsigned char> got = layerPixels(L(1));
  const unsigned char a[] = {10, 20, 30, 255}, b[] = {200, 100, 50, 128};
  EXPECT_EQ(0, std::memcmp(&got[(1 * kW + 1) * 4], a, 4));
  EXPECT_EQ(0, std::memcmp(&got[(4 * kW + 6) * 4], b, 4));
  // Alpha of pixel (0,0), never painted, so the canvas-sized PNG keeps it transparent.
  EXPECT_EQ(got[3], 0);

  // Only a four-channel PNG is taken.
  ASSERT_EQ(std::system((toolPath("convert") + " -size 4x4 xc:gray -define png:color-type=0 " +
                         q(at("grey.png")))
                            .c_str()),
            0);
  // A one-channel grey PNG is refused and produces exactly one error dialog.
  EXPECT_FALSE(loadLayer(at("grey.png").wstring().c_str(), 1));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Can not load mixer.png / Error");
}

}  // namespace
