// The layer list (window 9): rows from the top of the stack down, indented by folder depth and
// hidden inside closed folders, a mask in its layer's row; a press selects a row, a drag moves
// the layer, folder or mask to the place the insertion line shows.
#include "render/_shaders.h"  // GL with the 2.x entry points

#include <algorithm>
#include <cmath>

#include "document/_DOCUMENT.h"
#include "platform/_globalFUNC.h"
#include "platform/_messages.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_sheet.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"

namespace {

// Sets the redraw flag of window `w`. It does nothing when the window array is null or `w` is
// outside 0..79.
void dirty(int w) {
  if (wnd && w >= 0 && w < 80) wnd[w].redraw = 1;
}

// Reads bit 0 of the tablet's button state, and reads false when there is no tablet object.
bool held() { return wacom && (wacom->buttonDown.load() & 1) != 0; }
bool keyHeld(int k) { return keyb && keyb->keyDown(k); }
// A layer drag counts as running only while the drag tool is set and the interface's press flag is
// still up. Layout and drawing both test this, so clearing either one ends the preview.
bool layerDragRunning() { return tool == TOOL_LAYER_DRAG && irf && irf->pressedFl; }

// Index into `irf->cursors` of the cursor shown while a row rests under the pointer or is dragged.
constexpr int kMoveCursor = 8;

}  // namespace

// ---- The stack as one frame sees it ----

void _layerframe::build(const _DOCUMENT& d) {
  // A negative layer count is treated as zero. `order` maps each stack position to a slot, and -3
  // marks a position that no slot claims.
  const int n = std::max(d.numOflayers, 0);
  order.assign(size_t(n), -3);
  depth.assign(LAYER_SLOTS, 0);
  hidden.assign(LAYER_SLOTS, 0);
  members.assign(LAYER_SLOTS, 0);
  first.assign(LAYER_SLOTS, 0);
  count.assign(LAYER_SLOTS, 0);
  enclosing.clear();
  // With no layer array the vectors keep their sizes, but every position stays -3 and every depth
  // is 0.
  if (!d.layers) return;
  // A slot whose `arrange` lies outside 0..n-1 gets no position. If two slots share a position,
  // the higher slot wins.
  for (int s = 0; s < LAYER_SLOTS; s++) {
    const int a = d.layers[s].arrange;
    if (a >= 0 && a < n) order[size_t(a)] = s;
  }
  int chain[LAYER_SLOTS];
  // Walks the stack from the top, so each row's ancestors are recorded in the same order the list
  // shows them.
  for (int pos = n - 1; pos >= 0; pos--) {
    const int s = order[size_t(pos)];
    if (s < 0) continue;
    // The parent chain, innermost first; a damaged chain cannot loop past the slot count.
    int k = 0;
    for (int p = d.layers[s].parent; p >= 0 && p < LAYER_SLOTS && k < LAYER_SLOTS; p = d.layers[p].parent) chain[k++] = p;
    // `depth` is capped at 100 for indenting, but `count` keeps the full chain length. Example: a
    // layer in folder B, inside folder A, gives chain [B, A], k = 2 and depth 2.
    depth[size_t(s)] = std::min(k, 100);
    first[size_t(s)] = int32_t(enclosing.size());
    count[size_t(s)] = k;
    // Ancestors are appended outermost first, so `enclosing[first .. first+count)` reads A then B.
    // The row is hidden if any ancestor is closed.
    for (int i = k - 1; i >= 0; i--) {
      const int p = chain[i];
      enclosing.push_back(p);
      if (!d.layers[p].folderOpen) hidden[size_t(s)] = 1;
      // Every ancestor, at any depth, counts each of its non-deleted descendants once.
      if (d.layers[s].deleted == 0) members[size_t(p)]++;
    }
  }
}

// ---- The list ----

void _sheet::initForLayers() {
  // One entry per slot, whatever the document's layer count. The loop copies each entry's slot,
  // owner and list index.
  layerItems.assign(LAYER_SLOTS, _itemlayer());
  for (int s = 0; s < LAYER_SLOTS; s++) {
    _itemlayer& e = layerItems[size_t(s)];
    e.slot = s;
    e.owner = owner;
    e.listIndex = listIndex;
  }
  dropTarget = -1, dropGroup = -1;
}

// `u` is taken off the width of every row. Rows that get no place keep y = -10000, which drawing
// and hit testing treat as not shown.
float _sheet::layoutItemsForLayers(float u) {
  for (_itemlayer& e : layerItems) e.y = -10000;
  _DOCUMENT* dp = currentDoc();
  // Without a document, interface or full entry set, every row stays off and the content height is
  // 0.
  if (!dp || !irf || layerItems.size() < size_t(LAYER_SLOTS)) return 0;
  _DOCUMENT& d = *dp;
  const int R = irf->layerRowHeight;
  layerFrame.build(d);
  const bool qmask = d.quickMaskOn();
  float content = 0;
  int k = 0;
  // `k` counts the rows actually placed, so row k sits at `offset + R*k + 1`. Hidden rows leave no
  // gap.
  for (int pos = d.numOflayers - 1; pos >= 0; pos--) {
    const int s = layerFrame.at(pos);
    if (s < 0) continue;
    _itemlayer& e = layerItems[size_t(s)];
    // Integer indent of a third of the row height per depth level. Example: R = 30 and depth 2
    // give 20. It is set even for rows skipped below.
    e.indent = (R / 3) * layerFrame.depth[size_t(s)];
    // A mask shares the row of the layer below it, which places it.
    if (layerFrame.hidden[size_t(s)] || d.layers[s].mask || (qmask && s == d.CL)) continue;
    e.x = 0;
    e.y = offset + float(R * k) + 1;
    e.w = w - u;
    e.h = float(R);
    e.getMetrics();
    content += float(R);
    k++;
  }
  layerDrop = _dropplace();
  // During a drag, the drop place is worked out from the copy's current top. `dropLayer` later
  // reads it through `dropTarget` and `dropGroup`.
  if (layerDragRunning()) {
    const float top = dragCopyTop();
    calcSdvigOnSwap(top, float(R) / 2, float(R));
    layerDrop = layerDropPlace(d, layerFrame, layerItems, d.lbundle.dragId, top, R);
    dropTarget = layerDrop.target, dropGroup = layerDrop.group;
  }
  // Two units of margin below the last row.
  return content + 2;
}

// Converts the pointer and the press from screen to list units: subtract the window's y, divide by
// the scale, subtract the sheet's y. The copy keeps the grab offset. Example: a press at 45 on a
// row whose top is 30, with the pointer now at 100, gives a top of 85.
float _sheet::dragCopyTop() const {
  const _DOCUMENT* d = currentDoc();
  if (!d || !wnd || owner < 0 || owner >= 80) return 0;
  const int W = d->lbundle.dragId;
  const float S = Scale(owner);
  const float pointer = (mousey - wnd[owner].y) / S - y;
  const float press = (pressY - wnd[owner].y) / S - y;
  // When the drag id is not a slot, the row top is taken as 0.
  const float rowTop = W >= 0 && size_t(W) < layerItems.size() ? layerItems[size_t(W)].y : 0;
  return pointer - (press - rowTop);
}

float _sheet::drawItemsForLayers(float u) {
  _DOCUMENT* dp = currentDoc();
  if (!dp || !irf || layerItems.size() < size_t(LAYER_SLOTS)) return contentHeight;
  _DOCUMENT& d = *dp;
  // Draws only the rows layout placed, from the top of the stack down.
  for (int pos = d.numOflayers - 1; pos >= 0; pos--) {
    const int s = layerFrame.at(pos);
    if (s >= 0 && layerItems[size_t(s)].y > -10000) layerItems[size_t(s)].draw();
  }
  if (!layerDragRunning()) return contentHeight;

  const int W = d.lbundle.dragId;
  const float R = float(irf->layerRowHeight);
  const float top = dragCopyTop();
  // A dragged mask that is alone in its bundle is drawn as an R×R square at its row's x. Anything
  // else gets a full-width veil plus a faded copy of the row.
  if (validSlot(d, W) && d.layers[W].mask && d.lbundle.arr.size() <= 1) {
    drawRectSimple(layerItems[size_t(W)].x, top, R, R, _rgbaf{1, 1, 1, 70.0f / 255}, 0, 0);
  } else {
    drawRectSimple(0, top, w - u, R, _rgbaf{1, 1, 1, 50.0f / 255}, 0, 0);
    drawSwapPreviewOpacity_forLayers(0, top, W);
  }
  const _dropplace& p = layerDrop;
  // The insertion line is 3 units high and runs from `lineX` to the row's right edge. It is a
  // capsule when the shader renderer is enabled.
  if (p.line && shirf.enabled)
    shirf.drawCapsule(p.lineX, p.lineY, w - u - p.lineX, 3, themeColour(RED), 0);
  else if (p.line)
    drawRectSimple(p.lineX, p.lineY, w - u - p.lineX, 3, themeColour(RED), 0, 0);
  if (p.frame) drawRectSimple(p.frameX, p.frameY, p.frameW, p.frameH, themeColour(RED), 1, 0);
  return contentHeight;
}

// Draws the row into the shared texture off-screen, then shows it at 60% alpha at (x0, y0). It
// does nothing on a measuring pass or when the slot has no entry.
void _sheet::drawSwapPreviewOpacity_forLayers(float x0, float y0, int slot) {
  if (notRealDrawFl || !irf || slot < 0 || size_t(slot) >= layerItems.size()) return;
  const float S = Scale(owner);
  // The shared texture's size, used for the viewport, the projection and the texture coordinates
  // below.
  constexpr int TW = 1024, TH = 2048;
  // The row at (0, 0) of the shared texture over theme colour 13.
  GLint previousFbo = 0, previousTex = 0, vp[4];
  // The bound framebuffer, its colour attachment and the viewport are saved so the list's own
  // target can be put back exactly.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                        &previousTex);
  glGetIntegerv(GL_VIEWPORT, vp);
  const GLuint tex = borrowSharedTexture1024();
  _itemlayer copy = layerItems[size_t(slot)];
  if (GLuint(previousTex) == tex) {
    copy.draw();  // the list itself lives in the shared texture: no room for the copy
    return;
  }
  // `prepareOrtho` and `resetMatrix` overwrite the shader matrices, so they are saved here and
  // restored after the copy is drawn.
  const glm::mat4 proj = shirf.projection, view = shirf.view, model = shirf.model;
  glBindFramebuffer(GL_FRAMEBUFFER, windowFramebuffer());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  glViewport(0, 0, TW, TH);
  // Both fixed-function stacks are pushed and set to a pixel ortho with y pointing down. They are
  // popped after the copy is drawn.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, TW, TH, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  shirf.prepareOrtho(0, 0, TW, TH);
  shirf.resetMatrix();
  // Cleared rather than painted: row drawing leaves alpha alone, and the copy needs it opaque.
  GLfloat clearWas[4];
  // The previous clear colour is restored right after the clear, so later clears elsewhere are not
  // affected.
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearWas);
  const _rgbaf bg = themeColour(RWHITE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(clearWas[0], clearWas[1], clearWas[2], clearWas[3]);
  // Moves the copy to the origin and shifts its inner y values by the same amount. Example: a row
  // at y = 120 with `thumbY` = 124 ends with `thumbY` = 4.
  const float dy = -copy.y;
  copy.x = 0, copy.y = 0;
  copy.thumbY += dy, copy.thumbBottom += dy, copy.linkY += dy, copy.linkBottom += dy;
  copy.draw();
  // Back to the list inside window 9's texture.
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFbo));
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(previousTex), 0);
  glViewport(vp[0], vp[1], vp[2], vp[3]);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  shirf.projection = proj, shirf.view = view, shirf.model = model;

  // The copy's size in pixels and as a fraction of the texture. Example: w = 300 at scale 2 gives
  // pw = 600 and u ≈ 0.586.
  const float pw = S * copy.w, ph = S * copy.h;
  const float u = pw / float(TW), v = ph / float(TH);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);  // the panel stays opaque under the copy
  glColor4f(1, 1, 1, 0.6f);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(S * x0, S * y0);
  glTexCoord2f(u, 0);
  glVertex2f(S * x0 + pw, S * y0);
  glTexCoord2f(u, -v);
  glVertex2f(S * x0 + pw, S * y0 + ph);
  glTexCoord2f(0, -v);
  glVertex2f(S * x0, S * y0 + ph);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Puts the colour back to opaque white for the drawing that follows.
  glColor4f(1, 1, 1, 1);
}

// ---- Messages ----

void _sheet::getMessage_forLayers(unsigned msg) {
  Crumb trail("getMessage_forLayers");
  _DOCUMENT* dp = currentDoc();
  if (!dp || !irf || layerItems.size() < size_t(LAYER_SLOTS)) return;
  _DOCUMENT& d = *dp;
  // A release during a layer drag always drops, before the split and active-window checks below.
  if (msg == MSG_LBUTTON_UP && tool == TOOL_LAYER_DRAG) {
    dropLayer(d);
    return;
  }
  // While a split is pending, or another window is active, presses do nothing.
  if (d.splitPending || irf->activeWnd != owner) return;
  // The frame is rebuilt here only if the layer count changed since the last layout.
  if (int(layerFrame.order.size()) != d.numOflayers) layerFrame.build(d);

  const int option = irf->listScrolling;
  const bool inside = pointerInList();
  const bool hand = keyHeld(KEY_SPACE);
  if (hand && tool != TOOL_LAYER_DRAG) pressY = -1000;
  const float R = float(irf->layerRowHeight);
  // True once the held pointer has moved more than 6 scaled units vertically since the press
  // began.
  const bool crossed = held() && std::fabs(mousey - mousestarty) > 6 * ScaleFactor();

  // Selection by a press.
  bool maskActed = false;
  // Walks the stack top-down. After a mask takes the message, the next slot in this order is
  // skipped once.
  for (int pos = d.numOflayers - 1; pos >= 0; pos--) {
    const int s = layerFrame.at(pos);
    if (s < 0) continue;
    _itemlayer& e = layerItems[size_t(s)];
    if (maskActed) {
      maskActed = false;
      continue;
    }
    // Selection is allowed only outside a layer drag, inside the list, and not while a scroll-drag
    // press or a pending bars selection is in progress.
    const bool may = tool != TOOL_LAYER_DRAG && (option != LIST_SCROLL_DRAG || !irf->pressedFl) &&
                     (option != LIST_SCROLL_BARS || (!hand && irf->pendingCurrentLayer < 0)) && inside;
    if (!may) {
      // Rows that may not react lose their hover and the window is redrawn.
      if (e.hovered) e.hovered = false, dirty(owner);
      continue;
    }
    if (!e.getMessage(msg)) continue;
    maskActed = d.layers[s].mask != 0;
    // In drag-scroll mode a long press, and in drag-and-bars mode a pointer that has crossed the
    // threshold, leave the selection alone.
    const bool skipPending = (option == LIST_SCROLL_DRAG && msg == MSG_LONG_PRESS) ||
                             (option == LIST_SCROLL_DRAG_AND_BARS && crossed);
    if (!skipPending) {
      // A press on another layer makes it pending and copies its opacity as the slider's maximum.
      // A press on the current layer resets the bundle.
      if (s != d.CL) {
        irf->pendingCurrentLayer = s;
        // A press in the R×R square at indent + 35 of a folder row waits for any file save in
        // progress.
        if (d.layers[s].folder && irf->mouseInRect(e.x + float(e.indent) + 35, e.y + 2, R, R, owner))
          mthr.savepsd.waitForFileSaving();
        dirty(owner);
        irf->layerOpacityValue.max = d.layers[s].opacity;
        // In bars mode, a new pending layer ends handling here, so no drag starts from this press.
        if (option == LIST_SCROLL_BARS) {
          pressX = mousex, pressY = mousey;
          return;
        }
      } else {
        d.lbundle.reset();
        // pending: restarts the moved-layer highlight (_shinelayers::startMakeBuf) when enabled
      }
    }
    // Every row that took the message records the press point.
    pressX = mousex, pressY = mousey;
  }

  startLayerDrag(d, msg, option);
}

// Only one drag at a time: an existing layer drag is left alone.
void _sheet::startLayerDrag(_DOCUMENT& d, unsigned msg, int option) {
  if (tool == TOOL_LAYER_DRAG) return;
  const float R = float(irf->layerRowHeight);
  const bool blocked = keyHeld(KEY_CMD) || keyHeld(KEY_SHIFT) || keyHeld(KEY_SPACE);
  const float px = (mousex - wnd[owner].x) / Scale(owner) - x;  // pointer x in list units
  for (int pos = d.numOflayers - 1; pos >= 0; pos--) {
    const int s = layerFrame.at(pos);
    if (s < 0) continue;
    _itemlayer& e = layerItems[size_t(s)];
    if (e.y <= -10000) continue;
    const _layer& l = d.layers[s];
    const float right = option == LIST_SCROLL_DRAG ? 30.0f : 25.0f;
    // The grip covers a whole mask row. For a layer it starts at 35, and for a folder at indent +
    // R + 35. Example: e.x = 0, e.w = 300, indent 20, R = 30 in drag mode gives gx = 85 and gw =
    // 185.
    const float gx = l.mask ? e.x : e.x + (l.folder ? float(e.indent) + R + 35 : 35);
    const float gw = l.mask ? e.w : e.x + e.w - right - gx;
    const bool member = d.lbundle.layerInBundle(s);
    // In drag-scroll mode, a press on a bundle member's grip arms `irf->wp`, and a long press on a
    // hovered member starts the drag.
    if (option == LIST_SCROLL_DRAG) {
      if (msg == MSG_LBUTTON_DOWN && !irf->pressedFl && irf->mouseInRect(gx, e.y, gw, e.h, owner)) {
        pressY = -1000;
        if (member) {
          int hi = s, lo = s;
          d.lbundle.getMaxMinLayerArrangeInBundle(hi, lo);
          // The armed area runs from the top member's row for (highest - lowest arrange + 1) rows
          // and is clipped to the sheet. Example: arranges 7 and 5 give 3 rows.
          const float topY = std::max(0.0f, layerItems[size_t(hi)].y);
          const float span = float(d.layers[hi].arrange - d.layers[lo].arrange + 1) * R;
          irf->wp.set(x + e.x, y + topY, e.w, std::min(span, h - topY), owner);
        }
      } else if (msg == MSG_LONG_PRESS && held() && px >= 40 && px <= w - 25 && e.hovered && member && !irf->pressedFl) {
        beginLayerDrag(d, s);
        return;
      }
      continue;
    }
    // From here on a single blocking condition ends the whole search, not just this row.
    if (option == LIST_SCROLL_BARS && irf->pendingCurrentLayer >= 0) return;
    if ((irf->pressedFl && tool != TOOL_LIST_ENTRY_REST) || irf->activeWnd != owner || blocked) return;
    if (!irf->startMouseInRect(gx, e.y, gw, e.h, owner) || !pointerInList()) continue;
    pressY = -1000;
    // In bars mode any row can be grabbed. Otherwise only bundle members can.
    const bool grabbable = option == LIST_SCROLL_BARS || member;
    if (!grabbable) continue;
    // The row rests with the move cursor. The drag starts only after more than 6 scaled units of
    // vertical travel, with the pointer between x = 35 and w - 30.
    tool = TOOL_LIST_ENTRY_REST;
    irf->pressedFl = true;
    setMyCursor(unsigned(irf->cursors[kMoveCursor]));
    if (held() && std::fabs(mousey - mousestarty) > 6 * ScaleFactor() && px >= 35 && px <= w - 30) {
      beginLayerDrag(d, s);
      return;
    }
  }
}

void _sheet::beginLayerDrag(_DOCUMENT& d, int slot) {
  tool = TOOL_LAYER_DRAG;
  irf->pressedFl = true;
  // The press point is reset to where the button went down, so `dragCopyTop` keeps the grab offset
  // from the start of the press.
  pressX = mousestartx, pressY = mousestarty;
  d.lbundle.dragId = slot;
  setMyCursor(unsigned(irf->cursors[kMoveCursor]));
  dirty(owner);
}

// The drag state is cleared first, so every return below leaves the list idle. The target comes
// from the last layout.
void _sheet::dropLayer(_DOCUMENT& d) {
  irf->pressedFl = false;
  dirty(owner);
  const int target = dropTarget, group = dropGroup;
  dropTarget = -1;
  layerDrop = _dropplace();
  tool = TOOL_OVER_WINDOW;
  setMyCursor(unsigned(irf->cursors[0]));
  if (target < 0 || target >= LAYER_SLOTS) return;
  // The quick mask is confirmed before any layer moves.
  d.qmask.Confirm(true);
  int W = d.CL;
  // In bars mode the dragged layer may not be current yet. If it is neither current nor in the
  // bundle, it becomes current with an undo step, and the bundle is reset.
  if (irf->listScrolling == LIST_SCROLL_BARS) {
    W = d.lbundle.dragId;
    if (W != d.CL && !d.lbundle.layerInBundle(W) && validSlot(d, W)) {
      d.undoHistory.changeLayer(W);
      d.changeLayer(W);
      d.lbundle.reset();
      // pending: restarts the moved-layer highlight (_shinelayers::startMakeBuf) when enabled
    }
  }
  mthr.savepsd.waitForFileSaving();
  // A bundle of two or more moves as a whole. Otherwise the single layer `W` is placed.
  if (d.lbundle.cnum() >= 2) {
    d.swapLayersArrangeBundle(target, group);
    return;
  }
  applyLayerDrop(d, W, target, group);
}
