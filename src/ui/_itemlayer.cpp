// One row of the layer list: its geometry, its drawing and its click zones.
#include "ui/_itemlayer.h"

#include <algorithm>
#include <cmath>

#include "document/_DOCUMENT.h"
#include "platform/_messages.h"
#include "platform/_mouseFlags.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "recording/_script.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_defcolors.h"
#include "ui/_sheet.h"
#include "windows/_collib.h"
#include "windows/_keyboard.h"
#include "windows/_wnd-rclicklayer.h"
#include "windows/_wnd.h"

namespace {

// Marks window w for a redraw; does nothing when there is no window table or w lies outside 0..79.
void dirty(int w) {
  if (wnd && w >= 0 && w < 80) wnd[w].redraw = 1;
}

// False when there is no keyboard object, so key checks need no null test at each call.
bool keyHeld(int k) { return keyb && keyb->keyDown(k); }

// Falls back to 40 list units when there is no interface object.
int rowHeight() { return irf ? irf->layerRowHeight : 40; }

// Slot at stack position pos, through the list's frame when the layout built it.
int slotAt(const _DOCUMENT& d, const _sheet* s, int pos) {
  // The list's frame is used only when its order has one entry per layer, i.e. when it was built
  // for the current stack; otherwise the document maps the position. Out-of-range positions give
  // -3, the same as _layerframe::at, so callers can pass the result straight to entryOf.
  if (s && int(s->layerFrame.order.size()) == d.numOflayers) return s->layerFrame.at(pos);
  return pos >= 0 && pos < d.numOflayers ? d.findId(pos) : -3;
}

// Null for a null list and for any negative slot such as -3, so a missing neighbour needs no
// separate check.
_itemlayer* entryOf(_sheet* s, int slot) {
  if (!s || slot < 0 || size_t(slot) >= s->layerItems.size()) return nullptr;
  return &s->layerItems[size_t(slot)];
}

// Without a script nothing is recorded; the parameters replace the script's previous ones and are
// stored as a record of kind 8.
void recordLayerAction(std::initializer_list<int> params) {
  if (!script) return;
  script->iparams.assign(params);
  script->addRecord(8);
}

// Isolate view fades the rows of the slots it dims.
bool faded(_DOCUMENT& d, int slot) { return d.sololayer.isolate && d.sololayer.calcOpacForLayer(slot) < 1; }

}  // namespace

// Maps the slider linearly from 20 to 60 units and truncates: s = 0 gives 20, s = 0.5 gives 40, s
// = 1 gives 60.
int layerRowHeightFor(float s) { return int(std::trunc(20 + 40 * s)); }

// ---- Geometry ----

void _itemlayer::getMetrics() {
  // A missing document or an out-of-range slot leaves every metric as it was.
  _DOCUMENT* dp = currentDoc();
  if (!dp || slot < 0 || slot >= LAYER_SLOTS) return;
  _DOCUMENT& d = *dp;
  _sheet* list = sheetOf(owner, listIndex);
  const _layer& l = d.layers[slot];
  const float R = float(rowHeight());
  const float s = R - 4;

  // The thumbnail's aspect follows the canvas, 1 for an empty canvas; e.g. 1600x900 gives a =
  // 1.78.
  float a = d.canvas.docWidth > 0 && d.canvas.docHeight > 0 ? float(d.canvas.docWidth) / float(d.canvas.docHeight) : 1;
  // With content-bound thumbnails the layer's painted rectangle sets the aspect instead; a
  // rectangle of zero width or height falls back to square.
  if (irf && irf->contentBoundsThumbsFl && !l.textLayer && l.pixRect.x1 != PIXRECT_EMPTY) {
    const double cw = l.pixRect.x2 - l.pixRect.x1, ch = l.pixRect.y2 - l.pixRect.y1;
    a = (cw == 0 || ch == 0) ? 1.0f : float(cw / ch);
  }
  if (l.folder || l.textLayer) a = 1;
  float move = 0;
  // A wide thumbnail takes the full side s and is centred vertically by `move`; a tall one keeps
  // height s and stays left-aligned. With R = 40 (s = 36) and a = 2: 36x18, moved down 9; with a =
  // 0.5: 18x36, no move.
  if (a > 1) {
    thumbW = s, thumbH = s / a;
    move = (s - s / a) / 2;
  } else {
    thumbW = a * s, thumbH = s;
  }
  // At least one unit each, so a degenerate aspect still gives a drawable rectangle.
  thumbW = std::max(thumbW, 1.0f), thumbH = std::max(thumbH, 1.0f);

  // A mask sits in its owner's row, the owner being the layer just below it in the stack; it
  // starts one link gap (0.35 R) right of the owner's thumbnail, or 0.35 R from 0 when the owner
  // has no entry.
  if (l.mask) {
    _itemlayer* o = entryOf(list, slotAt(d, list, l.arrange - 1));
    x = (o ? o->thumbRight : 0) + 0.35f * R;
    w = thumbW;
    thumbX = x;
  } else {
    // 37 units after the indent leave room for the eye and the reference marker; clipped layers
    // shift 10 more for the clipping marker.
    thumbX = float(indent) + 37 + (l.clipping ? 10.0f : 0.0f);
  }
  thumbY = y + 2 + move;
  thumbRight = thumbX + thumbW;
  thumbBottom = thumbY + thumbH;
  // With R = 40 the icon is 16 units and the gap 14; the link icon is centred in the gap and
  // vertically in the row.
  iconSize = R / 2.5f;
  linkGap = 0.35f * R;
  linkX = thumbRight + linkGap / 2 - iconSize / 2;
  linkY = y + R / 2 - iconSize / 2;
  linkRight = linkX + iconSize;
  linkBottom = linkY + iconSize;
  nameX = thumbRight + 10;
  // The owner below places the mask's entry, so a mask stops here.
  if (l.mask) return;
  // A mask directly above this layer gets this row's y and height and recomputes its metrics; this
  // must come after thumbRight is set, because the mask's own getMetrics reads it. The name then
  // starts past the mask's thumbnail.
  const int up = slotAt(d, list, l.arrange + 1);
  if (_itemlayer* m = entryOf(list, up); m && d.layers[up].mask) {
    m->y = y, m->h = R;
    m->getMetrics();
    nameX = m->thumbRight + 10;
  }
}

// ---- Drawing ----

void _itemlayer::draw() {
  // Nothing is drawn during a pass that does not really draw, or without an interface.
  if (notRealDrawFl || !irf) return;
  _DOCUMENT* dp = currentDoc();
  _sheet* list = sheetOf(owner, listIndex);
  if (!dp || !list || slot < 0 || slot >= LAYER_SLOTS) return;
  // Rows lying wholly above or below the list's visible height are skipped.
  if (y < -h || y > list->h) return;
  _DOCUMENT& d = *dp;
  _layer& l = d.layers[slot];
  const float R = float(rowHeight());
  const bool fade = faded(d, slot);
  // While a press is waiting to make a layer current (pending >= 0), that layer, not CL, gets the
  // current look.
  const int pending = irf->pendingCurrentLayer;

  // A mask draws only its thumbnail and marks into the owner's row; the owner draws the
  // background, name and icons.
  if (l.mask) {
    const int own = slotAt(d, list, l.arrange - 1);
    drawRectTexturedOpacity(thumbX, thumbY, thumbW, thumbH);
    // The preview is drawn on the full R - 4 square, not on the fitted thumbnail size.
    if (l.previewTex) drawRectTexturedGlint(thumbX, thumbY, R - 4, R - 4, themeColour(RWHITE), l.previewTex);
    if (!l.visible) {
      const float side = std::min(thumbW, thumbH);
      drawRectTextured(thumbX + (thumbW - side) / 2, thumbY + (thumbH - side) / 2, side, side,
                       setColorRGBAFnoGl(255, 0, 0, 255), 132);
    }
    // The current mask and bundle members are marked by a band over the full row height at the
    // thumbnail's x.
    if (slot == d.CL)
      drawRectSimple(thumbX, y, thumbW, R, setColorRGBAFnoGl(80, 100, 130, 100), 0, 0);
    else if (d.lbundle.findNomerInArr(slot) >= 0)
      drawRectSimple(thumbX, y, thumbW, R, brighten(themeColour(SELECTION), 0.9f), 0, 0);
    // A mask fades with its own slot or with its owner.
    if (fade || (own >= 0 && faded(d, own))) {
      _rgbaf c = themeColour(LIGHTGRAY);
      c.a = 0.5f;
      drawRectSimple(thumbX, thumbY, thumbW, thumbH, c, 0, 0);
    }
    return;
  }

  // 1. Background.
  _rgbaf bg = themeColour(LIGHTGRAY);
  // The layer quick mask was entered from is tinted red while quick mask is on.
  if (d.quickMaskOn() && slot == d.qmask.previousLayer) bg = _rgbaf{0.6f, 0.3f, 0.3f, bg.a};
  const bool current = (pending < 0 && slot == d.CL) || slot == pending;
  if (current) bg = themeColour(LIGHTBLACK);
  // A row that is neither CL nor pending is lighter when it is in the bundle or is a closed folder
  // holding the current layer.
  if (slot != d.CL && !current) {
    const bool member = d.lbundle.findNomerInArr(slot) >= 0;
    const bool holdsCurrent = l.folder && !l.folderOpen && d.layerInFolder(d.CL, slot);
    if (member || holdsCurrent) bg = brighten(themeColour(LIGHTBLACK), 0.9f);
  }
  drawRectSimple(x, y, w, h, bg, 0, 0);

  // 2. Colour tag.
  uint32_t tag = l.colorTag;
  // With automatic folder colours, a folder still on the default tag is given a colour that is
  // stored in the layer, so it is assigned once per folder; an untagged child only borrows its
  // parent's tag for drawing.
  if (irf->autoFolderColorsFl && tag == kDefaultColorTag) {
    if (l.folder) {
      _rgba c = irf->setFolderColorForAuto();
      l.colorTag = tag = packColorTag(c);
    } else if (l.parent >= 0 && l.parent < LAYER_SLOTS) {
      tag = d.layers[l.parent].colorTag;
    }
  }
  if (tag != kDefaultColorTag) {
    _rgbaf t = unpackColorTag(tag);
    _rgbaf g = t;
    g.a = 0.3f;
    // The gradient starts a third of the way across; the solid 24-unit strip at the right edge
    // covers the 25-unit bundle click zone.
    drawRectSimpleGradOpacity(x + w / 3, y, w, h, g);
    drawRectSimple(x + w - 23, y, 24, h, t, 0, 0);
  }
  // 3. Folder guides.
  const _layerframe& f = list->layerFrame;
  // Guides are drawn only when the frame holds entries for this slot; its enclosing folders are
  // the count[slot] entries starting at first[slot].
  if (size_t(slot) < f.first.size())
    irf->drawHierarchyGuides(y, h, slot, f.enclosing.data() + f.first[size_t(slot)], f.count[size_t(slot)]);
  // 4. Eye.
  if (l.visible) {
    // The eye of a visible layer is dimmed when a hidden folder encloses it, or when it clips to a
    // hidden base layer.
    bool dim = d.insideHiddenFolder(slot);
    if (!dim && l.clipping) {
      const int base = d.clipFind(slot);
      dim = base >= 0 && !d.layers[base].visible;
    }
    drawRectTextured(x + 5, y + R / 2 - 5, 10, 10, dim ? darken(defc_BLACK, 0.7f) : brighten(themeColour(BLACK), 0.8f), 59);
  } else {
    drawRectTextured(x + 5, y + R / 2 - 5, 10, 10, themeColour(LIGHTBLACK), 26);
  }
  // 5. Reference marker.
  if (slot == d.refLayer) drawRectTextured(x + 22, y + R / 2 - 5, 10, 10, themeColour(BLACK), 60);
  // 6. Locks.
  if (l.preserveOpacity) drawRectTextured(x + w - 20, y + R / 2 - 5, 10, 10, themeColour(BLACK), 45);
  if (l.locked) drawRectTextured(x + w - 35, y + R / 2 - 5, 10, 10, themeColour(BLACK), 89);
  // 7. Separator before the tag strip.
  if (tag == kDefaultColorTag) {
    _rgbaf c = themeColour(DARKGRAY);
    c.a = 0.5f;
    drawRectSimple(x + w - 23, y + 4, 1, R - 8, c, 0, 0);
  }
  // 8. Thumbnail.
  if (l.textLayer) {
    drawRectTextured(thumbX + 2, y + 4, R - 8, R - 8, themeColour(BLACK), 143);
  } else if (l.folder) {
    // The folder icon is placed at x + indent + 37 with its own icon frame for the open and closed
    // states, rather than at thumbX.
    drawRectTextured(float(indent) + x + 37, y + 2, R - 4, R - 4, themeColour(BLACK), l.folderOpen ? 13 : 12);
  } else {
    drawRectTexturedOpacity(thumbX, thumbY, thumbW, thumbH);
    if (l.previewTex) drawRectTexturedGlint(thumbX, thumbY, R - 4, R - 4, themeColour(RWHITE), l.previewTex);
  }
  // 9. Mask link.
  const int up = slotAt(d, list, l.arrange + 1);
  if (up >= 0 && d.layers[up].mask && d.layers[up].chained)
    drawRectTextured(linkX, linkY, iconSize, iconSize, themeColour(BLACK), 86);
  // 10-11. Name.
  const float font = irf->uiFontSize;
  _rgbaf nc = themeColour(BLACK);
  if (fade) nc = darken(nc, 0.7f);
  // The name is fitted to the width left of nameX and set a third of the font size below the row's
  // centre.
  drawTextFit(nameX, y + R / 2 + font / 3, 1, nc, l.name, w - nameX);
  // 12. Faded rows.
  if (fade) {
    _rgbaf c = bg;
    c.a = 0.5f;
    drawRectSimple(x, y, w, h, c, 0, 0);
  }
  // 13. Top separator.
  drawRectSimple(x, y, w + 2, 1, themeColour(DARKGRAY), 0, 0);
  // The clipping marker sits in the 10-unit shift left of the thumbnail.
  if (l.clipping) drawRectTextured(thumbX - 8, y + R / 2 - 8, 16, 16, themeColour(BLACK), 82);
}

// ---- Click zones ----

bool _itemlayer::getMessage(unsigned msg) {
  _DOCUMENT* dp = currentDoc();
  if (!dp || !irf || slot < 0 || slot >= LAYER_SLOTS) return false;
  _DOCUMENT& d = *dp;
  // In quick mask every click goes to the quick-mask handler, and this returns false, so no row is
  // selected.
  if (d.quickMaskOn()) {
    getMessage_forQmask(msg);
    return false;
  }
  // Hover is cleared on every message and set again only by a move inside the row, so moving out
  // repaints the list once.
  if (hovered) {
    hovered = false;
    dirty(owner);
  }
  if (!irf->mouseInRect(x, y, w, h, owner)) return false;
  _layer& l = d.layers[slot];
  _sheet* list = sheetOf(owner, listIndex);
  const float R = float(rowHeight());
  // While a split is pending, folder toggles and selecting clicks are ignored.
  const bool rebuilding = d.splitPending != 0;
  // A message whose pointer flags are already consumed does not toggle a folder, the link or the
  // eye.
  const bool second = mouseFlags.consumed != 0;

  switch (msg) {
    case MSG_MOUSE_MOVE:
      hovered = true;
      dirty(owner);
      return false;
    case MSG_LBUTTON_UP:
      // Releasing on the folder icon of the current folder opens or closes it. File saving is
      // waited for and the undo history is told first, before the folder state changes; true then
      // lets the list treat the click as selecting the row.
      if (slot == d.CL && !rebuilding && !second && l.folder && irf->mouseInRect(x + float(indent) + 35, y + 2, R, R, owner)) {
        mthr.savepsd.waitForFileSaving();
        d.undoHistory.foldClose(slot);
        l.folderOpen = !l.folderOpen;
        if (wnd) wnd[owner].redraw = wnd[owner].redrawAgain = 1;
        return true;
      }
      break;
    case MSG_LBUTTON_DOWN:
      // With the colour-tag tool, a press hands the tag's colour to mlab.paintWnds. Only a changed
      // tag is written, under a LayerEdit hold for this slot, and the document is marked modified
      // after the hold's scope ends.
      if (maintool == TOOL_INTERFACE_COLOR) {
        _rgbaf c = unpackColorTag(l.colorTag);
        mlab.paintWnds(&c);
        const uint32_t tag = packColorTag(c);
        if (tag != l.colorTag) {
          {
            _savepsdthread::LayerEdit hold(mthr.savepsd, d.docIndex, slot);
            l.colorTag = tag;
          }
          d.markModified();
        }
        dirty(owner);
        return false;
      }
      break;
    case MSG_LBUTTON_DBLCLK:
      // A double click on the current layer's name, with neither Shift nor Cmd held, opens the
      // window's first edit field over the name. The field is placed in window coordinates by
      // adding the list's offset, is filled with the name, and the tablet button state is cleared.
      if (slot == d.CL && !keyHeld(KEY_SHIFT) && !keyHeld(KEY_CMD) && irf->mouseInRect(nameX - 6, y, w - (nameX - 6 - x), h, owner) && wnd &&
          !wnd[owner].edits.empty() && list) {
        _edit& e = wnd[owner].edits[0];
        e.x = nameX + list->x - 2;
        e.y = list->y + y + R / 2 - 10;
        e.w = list->x + w - e.x;
        e.h = 1.6f * irf->uiFontSize;
        e.text = e.committed = l.name;
        irf->startInputText(owner, 0);
        if (wacom) wacom->buttonDown.store(0);
      }
      return false;
    default:
      break;
  }

  // Tooltip zones match the click zones: the eye (17 wide), the reference marker (next 15) and the
  // bundle strip (right 25) give tips 0, 1 and 2. A found tip ends the message; otherwise clicks
  // go on.
  if (maintool == TOOL_TOOLTIP && !l.mask) {
    int tip = -1;
    if (irf->mouseInRect(x, y, 17, h, owner)) tip = 0;
    else if (irf->mouseInRect(x + 17, y, 15, h, owner)) tip = 1;
    else if (irf->mouseInRect(x + w - 25, y, 25, h, owner)) tip = 2;
    if (tip >= 0 && tooltips.seekCurrentTip(owner, 5, tip, -1)) return false;
  }

  // Only a release or long press whose press also began in this row acts. The zones are checked in
  // order and the first match wins; e.g. a Cmd-click on the thumbnail makes a selection from the
  // layer instead of adding the layer to the bundle in step 5.
  if ((msg == MSG_LBUTTON_UP || msg == MSG_LONG_PRESS) && !rebuilding && irf->startMouseInRect(x, y, w, h, owner)) {
    hovered = true;
    const bool cmd = keyHeld(KEY_CMD), shift = keyHeld(KEY_SHIFT), alt = keyHeld(KEY_ALT);
    // 1. A selection from the layer.
    if (cmd && irf->mouseInRect(thumbX - 1, y + 2, thumbW + 1, R - 4, owner)) {
      d.selectOnLayerCtrl(slot);
      return false;
    }
    // 2. The gap between a layer's thumbnail and its mask's toggles the link.
    const int up = slotAt(d, list, l.arrange + 1);
    if (!l.mask && !second && up >= 0 && d.layers[up].mask &&
        irf->mouseInRect(thumbRight + 1, y + 2, linkGap - 2, R - 4, owner)) {
      _layer& m = d.layers[up];
      {
        // the writer reads the link with the mask's record
        _savepsdthread::LayerEdit hold(mthr.savepsd, d.docIndex, up);
        // Toggles the chain flag between 0 and 1.
        m.chained = m.chained ? 0 : 1;
      }
      d.markModified();
      // The record holds the action number 18, the mask's stack position and the new chain value.
      recordLayerAction({18, m.arrange, int(m.chained)});
      dirty(owner);
      return false;
    }
    // 3. A range of the bundle.
    if (shift && !alt) {
      d.lbundle.addToBundleShift(slot);
      dirty(owner);
      return false;
    }
    // 4. A mask switches off and on.
    if (l.mask) {
      // A mask click returns true with or without Alt, so the mask row is selected.
      if (alt) d.disableEnableMask(slot);
      return true;
    }
    // 5. Membership of the bundle.
    if (cmd || irf->mouseInRect(x + w - 25, y, 25, h, owner)) {
      d.lbundle.addToBundle(slot);
      dirty(owner);
      return false;
    }
    // 6. The eye.
    if (!second && irf->mouseInRect(x, y, 17, h, owner)) {
      // The eye does not change visibility here: it stores the slot with step 0 as pending for the
      // interface. With Alt held nothing is done yet.
      if (!alt) {
        irf->pendingVisibility = slot;
        irf->pendingVisibilityStep = 0;
        dirty(owner);
      }
      // pending: Alt enters solo view, Alt with Shift isolate view (_sololayer::enterToSolo,
      // enterToIsolate)
      return false;
    }
    // 7. The reference layer.
    if (irf->mouseInRect(x + 17, y, 15, h, owner)) {
      // The reference marker sets this slot as the reference layer; clicking it again does not
      // clear it, and the document is marked modified only on a change.
      if (d.refLayer != slot) {
        d.refLayer = slot;  // the file keeps it with the document's own blocks
        d.markModified();
      }
      dirty(owner);
      return false;
    }
    // Any other part of the row selects the layer.
    return true;
  }
  // A right press anywhere in the row ends the pressed state, resets the cursor and opens the
  // layer menu at the pointer.
  if (msg == MSG_RBUTTON_DOWN) {
    irf->pressedFl = false;
    setMyCursor(unsigned(irf->cursors[0]));
    openLayerMenu(int(mousex), int(mousey), false);
  }
  return false;
}

void _itemlayer::getMessage_forQmask(unsigned msg) {
  _DOCUMENT* dp = currentDoc();
  if (!dp || !irf) return;
  _DOCUMENT& d = *dp;
  if (hovered) {
    hovered = false;
    dirty(owner);
  }
  if (!irf->mouseInRect(x, y, w, h, owner)) return;
  const _layer& l = d.layers[slot];
  if (msg == MSG_MOUSE_MOVE) {
    hovered = true;
    dirty(owner);
    return;
  }
  const float R = float(rowHeight());
  // The same start-in-row and no-split conditions apply as outside quick mask. Apart from a
  // Cmd-click on the thumbnail and the eye of a non-mask row, a release confirms the quick mask.
  if ((msg == MSG_LBUTTON_UP || msg == MSG_LONG_PRESS) && d.splitPending == 0 && irf->startMouseInRect(x, y, w, h, owner)) {
    if (keyHeld(KEY_CMD) && irf->mouseInRect(thumbX - 1, y + 2, thumbW + 1, R - 4, owner)) {
      d.selectOnLayerCtrl(slot);
      return;
    }
    if (!l.mask && mouseFlags.consumed == 0 && irf->mouseInRect(x, y, 17, h, owner)) {
      irf->pendingVisibility = slot;
      irf->pendingVisibilityStep = 0;
      dirty(owner);
      return;
    }
    d.qmask.Confirm(true);
    return;
  }
  // A right press inside the row also confirms the quick mask.
  if (msg == MSG_RBUTTON_DOWN) d.qmask.Confirm(true);
}
