// The colour-mixing pad, document 0 (declared in _mixer.h): its files, the swap with the colour
// mode, the pointer test and the automatic undo. The two file services belong to the interface
// object (_INTERFACE::saveMixer, _INTERFACE::loadMixer) and live here with the rest of the pad.
#include "tools/_mixer.h"

#include <string>

#include "document/_DOCUMENT.h"
#include "document/_layer.h"
#include "files/_rastor.h"
#include "files/_tsd.h"
#include "selection/_colorrange.h"
#include "history/_ctrlz.h"
#include "platform/_fps.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "render/_draw.h"
#include "filters/_ctrlb.h"
#include "filters/_ctrlu.h"
#include "filters/_fblur.h"
#include "filters/_fraw.h"
#include "filters/_liquify.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

// The pad stays where it is while anything is under way in the current document.
bool swapMustWait(_DOCUMENT& d) {
  if (d.canvas.strokeActive.load() != 0 || d.needRedraw.load() != 0) return true;
  // pending: the document's busy flag once layer writes raise one
  if (wacom && wacom->buttonDown.load() != 0) return true;
  if (d.cut.active) return true;
  return (fraw && fraw->active) || liq.active || ctrlb.active || ctrlu.active || crange.active || fblur.active;
}

// RGB white bytes mean L 100, a +127, b +127 in a Lab pad: an orange-red ground. A Lab pad with
// exactly that preset ground (a blank pad made before Lab pads had their own) gets Lab white.
void mendLabGround(_DOCUMENT& pad) {
  uint8_t* bg = pad.bgColor;
  if (pad.colorMode == 0 || pad.bgPreset != 0 || bg[0] != 255 || bg[1] != 255 || bg[2] != 255) return;
  bg[1] = bg[2] = 128;
}

// An empty white pad of the colour family of `mode`, not yet changed.
void makeBlankPad(int mode) {
  _DOCUMENT& pad = doc[0];
  pad.docIndex = 0;
  if (!pad.init(kPadWidth, kPadHeight, 1)) return;  // memory ran out: the user was told
  pad.colorMode = mode == 0 ? 0 : 1;
  mendLabGround(pad);
  pad.fillBufferByBgc(pad.underlayer);
}

}  // namespace

void _INTERFACE::saveMixer() {
  if (!doc || !doc[0].layers || doc[0].modifiedState == 0 || doc[0].path.empty()) return;
  Crumb crumb("saveMixer");
  mthr.savepsd.waitForFileSaving_withHDD();
  const int back = cd;
  cd = 0;
  _tsd t;
  // Written through a temporary file: a failed write keeps the pad file that was there.
  if (t.saveFile(doc[0].path, 0)) doc[0].modifiedState = 0;
  cd = back;
}

void _INTERFACE::loadMixer() {
  if (!doc) return;
  Crumb crumb("loadMixer");
  const int back = cd == 0 ? mixer.returnDoc : cd;
  const int mode = back > 0 && back < DOC_SLOTS && doc[back].layers ? doc[back].colorMode : 0;
  const std::wstring path = appPath(mode == 0 ? kPadFileRgb : kPadFileLab);
  mthr.savepsd.waitForFileSaving_withHDD();
  cd = 0;
  doc[0].docIndex = 0;
  doc[0].deleteDoc();
  _tsd t;
  // An unreadable file was reported by the reader and left on disk; a file of the other colour
  // family would be swapped out again at every look, so both give a blank pad instead.
  const bool read = t.loadFileSimple(path, 0) == 1;
  if (read && !sameColorFamily(doc[0].colorMode, mode)) {
    MessageBoxW(0, (L"The mixing pad " + path + L" is not a pad for this colour mode").c_str(), L"Error", 0);
    doc[0].deleteDoc();
  }
  if (!doc[0].layers) makeBlankPad(mode);
  _DOCUMENT& pad = doc[0];
  if (pad.layers) {
    pad.path = path;
    pad.modifiedState = 0;
    mendLabGround(pad);
    pad.refresh();
    pad.fillUnderlayerByBgc();
    pad.canvas.drawSubImage();
    // pending: the engine rebuilds the pad's tile textures (_mshaders::onLoadMixer(back))
    if (previewlayer) {
      previewlayer->init(pad.canvas.docWidth, pad.canvas.docHeight, 999);
      loadBmpJpg(getExePath(kPreviewLayerImage).c_str(), previewlayer, false, RASTOR_BMP);
    }
  }
  cd = back;
}

void _mixer::calcTimer() {
  if (!doc || cd == 0 || !doc[cd].layers) return;
  timer += float(FPSherz);
  if (timer <= kPadSwapPeriod) return;
  timer = 0;
  _DOCUMENT& d = doc[cd];
  if (swapMustWait(d)) return;
  if (doc[0].layers && sameColorFamily(d.colorMode, doc[0].colorMode)) {
    unsaved = 0;  // the next swap writes again
    return;
  }
  if (unsaved) return;  // the writer said so once; the pad waits for the next swap
  irf->saveMixer();
  // Loading the other pad deletes this one: strokes that did not reach the file stay in memory.
  if (doc[0].layers && doc[0].modifiedState != 0) {
    unsaved = 1;
    return;
  }
  irf->loadMixer();
  if (wnd) wnd[WND_PALETTE].redraw = 1;
}

bool _mixer::mouseInMixer() {
  if (!wnd || !irf || !wnd[WND_PALETTE].visible) return false;
  const _wnd& w = wnd[WND_PALETTE];
  return irf->mouseInRect(0, 0, w.width, w.height, WND_PALETTE);
}

void _mixer::calcAutoUndo() {
  if (!autoUndo || padMode != 1 || !irf) return;
  const int16_t saved = irf->activeWnd;
  irf->activeWnd = WND_PALETTE;
  ctrlz();
  irf->activeWnd = saved;
  if (wnd) wnd[WND_PALETTE].redraw = 1;
}

void _mixer::toPad(float& x, float& y) const {
  if (cd != 0 || !(active || drawing) || !wnd || !irf) return;
  const _wnd& w = wnd[WND_PALETTE];
  const float s = Scale(WND_PALETTE);
  x -= w.x + s * irf->paletteRect[0];
  y -= w.y + s * irf->paletteRect[1];
}
