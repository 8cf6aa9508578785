// Replay of undo records in either direction, with the chains that bind records into one step.
#include <cstring>

#include "document/_DOCUMENT.h"
#include "history/_ctrlz.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "render/_shaders.h"
#include "windows/_wnd.h"

// und true undoes record i and false redoes it. Nothing happens while a stroke is active, or when
// i is outside first..top or its record is empty.
void _ctrlz::undo(int i, bool und) {
  if (!buf || i < 0 || i >= CTRLZ_RECORDS) return;
  _DOCUMENT* d = docOf(this);
  if (!d) return;
  if (d->canvas.strokeActive.load() != 0) return;
  if (i < first || i > top || buf[i].empty()) return;

  // Waits for the save thread to get past this record before it is changed.
  mthr.savepsd.waitForUndo(i, docIndex);
  Crumb crumb("undo");
  // either way the picture is no longer the one last saved
  d->markModified();
  _ctrlzbuf& b = buf[i];
  // prev/next stop only at the buffer bounds. A neighbour outside first..top is turned away by the
  // guard of the recursive call.
  auto prev = [&](int k) -> const _ctrlzbuf* { return i - k >= 0 ? &buf[i - k] : nullptr; };
  auto next = [&](int k) -> const _ctrlzbuf* { return i + k < CTRLZ_RECORDS ? &buf[i + k] : nullptr; };
  const _ctrlzbuf* p1 = prev(1);
  const _ctrlzbuf* n1 = next(1);
  // Records counted as replayed without a call of their own.
  int extraSteps = 0;  // records counted as replayed without a call of their own

  try {
    switch (b.type) {
      case CTRLZ_PIXELS:
      case CTRLZ_MERGE_DOWN:
      case CTRLZ_MERGE_BUNDLE:
      case CTRLZ_MERGE_PAIR:
        restorePixels(i, und);
        break;
      case CTRLZ_SELECTION:
        restoreSelection(i, und);
        break;
      case CTRLZ_TRANSFORM_START:
      case CTRLZ_TRANSFORM_APPLY:
      case CTRLZ_BUNDLE_PIXELS:
      case CTRLZ_COLOR_CORRECTION:
        restoreBundle(i, und);
        break;
      case CTRLZ_CHANGE_LAYER:
      case CTRLZ_MOVE_LAYER:
      case CTRLZ_SWAP_LAYERS:
      case CTRLZ_DELETE_LAYER:
      case CTRLZ_NEW_LAYER:
      case CTRLZ_DELETE_FOLDER:
      case CTRLZ_OPACITY:
      case CTRLZ_FOLDER_OPEN:
      case CTRLZ_BLEND_MODE:
      case CTRLZ_CLIPPING:
      case CTRLZ_MOVE_BUNDLE:
      case CTRLZ_FLIP_BUNDLE:
        restoreStructure(i, und);
        break;
      case CTRLZ_STRUCTURE:
        removeLayersBundleBuf(i, und);
        break;
      case CTRLZ_BUNDLE_PARAMS:
        removeLayersBundleParams(i, und);
        break;
      case CTRLZ_CANVAS_RESIZE:
        restoreCanvasResize(i, und);
        break;
      case CTRLZ_IMAGE_RESIZE:
        restoreImageResize(i, und);
        break;
      case CTRLZ_DOC_SETTINGS:
        change_DocSet(i, und);
        break;
      case CTRLZ_TEXT:
        // a text record made for a new text layer goes back with that layer's record instead
        if (!(und && !b.texts.empty() && b.texts[0].newLayer)) textDo(i, und);
        break;
      case CTRLZ_TEXT_BUNDLE:
        removeBufBundle_text(i, und);
        break;
      case CTRLZ_TEXT_RASTERIZE:
        removeBufBundle_text_rasterize(i, und);
        break;
      case CTRLZ_IMAGE_ROTATE:
        removeImageRotate(i, und);
        break;
      case CTRLZ_CROP_DELETE:
        removeCropWithDel(i, und);
        break;
      case CTRLZ_QMASK_ENTER:
        enterToQmask_und(i, und);
        break;
      case CTRLZ_QMASK_EXIT:
        exitFromQmask_und(i, und);
        break;
      default:
        break;
    }

    // chains: a neighbour replayed with this record moves num by its own step
    if (und) {
      switch (b.type) {
        case CTRLZ_CHANGE_LAYER:
          if (b.closesStep()) replayStep(i, true);
          break;
        case CTRLZ_MOVE_LAYER:
          if (p1 && ((p1->type == CTRLZ_STRUCTURE && p1->par5 == -23) ||
                     (p1->type == CTRLZ_NEW_LAYER && p1->par7 == 1)))
            undo(i - 1, true);
          break;
        case CTRLZ_DELETE_LAYER:
        case CTRLZ_MERGE_BUNDLE:
        case CTRLZ_STRUCTURE:
          if (b.par5 == (b.type == CTRLZ_STRUCTURE ? -33 : -4)) undo(i - 1, true);
          break;
        case CTRLZ_MERGE_DOWN:
        case CTRLZ_TRANSFORM_APPLY:
        case CTRLZ_QMASK_ENTER:
          undo(i - 1, true);
          break;
        case CTRLZ_SELECTION:
          if (i >= 2) {
            if (b.closesStep()) {
              replayStep(i, true);
            } else if (b.par5 == 22 || b.par5 == 3 || b.par7 == 333 ||
                       (p1 && p1->type == CTRLZ_NEW_LAYER && b.par5 == 33)) {
              undo(i - 1, true);
            }
          }
          break;
        case CTRLZ_TRANSFORM_START:
          // the mask as the transform found it is set directly from the record before
          if (p1 && i - 1 >= first && p1->type == CTRLZ_SELECTION && p1->par5 == 3) {
            const _ctrlzbuf& s = *p1;
            int64_t wh = int64_t(d->canvas.width) * int64_t(d->canvas.height);
            int64_t lenA = s.par3 >= 0 && s.par1 >= s.par3 ? int64_t(s.par1) - s.par3 : 0;
            if (wh > 0) {
              delete[] d->mdat;
              d->mdat = new uint8_t[size_t(wh)]();
              if (lenA > 0 && lenA <= int64_t(s.extra.size()) && s.par3 + lenA <= wh)
                std::memcpy(d->mdat + s.par3, s.extra.data(), size_t(lenA));
              d->selectEnable = 1;
              d->prepareSelectRect(_rectd{0, 0, d->canvas.width, d->canvas.height});
            }
            extraSteps = 1;
          }
          break;
        case CTRLZ_MOVE_BUNDLE:
          if (p1 && p1->type == CTRLZ_STRUCTURE && p1->par5 == -23) undo(i - 1, true);
          break;
        case CTRLZ_MERGE_PAIR:
          if (b.par3 == 1) undo(i - 1, true);
          break;
        case CTRLZ_TEXT:
          if (!b.texts.empty() && b.texts[0].newLayer) undo(i - 1, true);
          break;
        case CTRLZ_QMASK_EXIT:
          if (d->selectEnable) undo(i - 1, true);
          break;
        default:
          break;
      }
    } else {
      switch (b.type) {
        case CTRLZ_PIXELS:
          if (n1 && n1->type == CTRLZ_SELECTION && n1->par5 == 22) undo(i + 1, false);
          break;
        case CTRLZ_DELETE_LAYER:
          if (n1 && n1->type == CTRLZ_MERGE_DOWN) undo(i + 1, false);
          break;
        case CTRLZ_NEW_LAYER:
          if (n1 && ((n1->type == CTRLZ_MOVE_LAYER && b.par7 == 1) ||
                     (n1->type == CTRLZ_SELECTION && n1->par5 == 33) || n1->type == CTRLZ_TEXT ||
                     b.par7 == 333))
            undo(i + 1, false);
          break;
        case CTRLZ_SELECTION:
          if (b.opensStep()) {
            replayStep(i, false);
          } else if ((n1 && n1->type == CTRLZ_TRANSFORM_START && b.par5 == 3) || b.par7 == 444 ||
                     b.par7 == 333) {
            undo(i + 1, false);
          }
          break;
        case CTRLZ_TRANSFORM_START:
          if (n1 && n1->type == CTRLZ_TRANSFORM_APPLY) undo(i + 1, false);
          break;
        case CTRLZ_TRANSFORM_APPLY:
          if (n1 && !n1->empty() && n1->par5 == 3) undo(i + 1, false);
          break;
        case CTRLZ_STRUCTURE:
          if (b.par5 == -23 && n1 && (n1->type == CTRLZ_MOVE_LAYER || n1->type == CTRLZ_MOVE_BUNDLE))
            undo(i + 1, false);
          break;
        case CTRLZ_MERGE_BUNDLE:
          undo(i + 1, false);
          break;
        case CTRLZ_MERGE_PAIR:
          if (b.par3 == 0) undo(i + 1, false);
          break;
        case CTRLZ_TEXT_RASTERIZE:
          if (b.par5 == -5) undo(i + 1, false);
          break;
        default:
          break;
      }
    }
  } catch (...) {
    // Records the type of the failing record, then passes the exception on.
    mtry.addToStrInt("ctrlz-buf[nm].type", b.type, true);
    throw;
  }

  // end step
  num += und ? -(1 + extraSteps) : 1;
  if (wnd) {
    wnd[WND_LAYERS].redraw = 1;
    wnd[WND_NAVIGATOR].redraw = 1;
    wnd[WND_REF].redraw = 1;
    wnd[WND_UP].redraw = 1;
  }
  // the mixing pad has no layer panel to refresh
  if (docIndex != 0 && d->layers && d->CL >= 0 && d->CL < LAYER_SLOTS) {
    // The preview is made with uploads off, and the previous setting is put back afterwards.
    bool was = shad.layerUploadsOn;
    shad.layerUploadsOn = false;
    d->layers[d->CL].makePreviewTexture();
    shad.layerUploadsOn = was;
  }
}

// Scans up to CTRLZ_STEP_RECORDS-1 neighbours in the replay direction for the record that opens
// the step (undo) or closes it (redo). The scan stops at the first record not in use, and without
// a match nothing is replayed.
void _ctrlz::replayStep(int i, bool und) {
  int end = -1;
  for (int k = 1; k < CTRLZ_STEP_RECORDS && end < 0; k++) {
    const int j = und ? i - k : i + k;
    if (!inUse(j)) break;
    if (und ? buf[j].opensStep() : buf[j].closesStep()) end = j;
  }
  // each record replays with its own chains, which may take more than one record along
  for (int j = und ? i - 1 : i + 1; end >= 0 && (und ? j >= end : j <= end);) {
    const int before = num;
    undo(j, und);
    const int moved = num > before ? num - before : before - num;
    if (moved == 0) break;
    j += und ? -moved : moved;
  }
}
