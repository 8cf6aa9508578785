// The command of every shortcut table entry.
#include <cmath>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "files/_clipboard.h"
#include "files/_fastexport.h"
#include "files/_savefile.h"
#include "history/_ctrlz.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "ui/_INTERFACE.h"
#include "windows/_commands.h"
#include "windows/_holdkeys.h"
#include "windows/_keyboard.h"
#include "windows/_menus.h"
#include "windows/_tools.h"
#include "windows/_wnd.h"
#include "windows/_wnd-up.h"

namespace {

void dirty(int w) {
  if (wnd && w >= 0 && w < 80) wnd[w].redraw = 1;
}

void setCursorSlot(int slot) {
  if (irf && slot >= 0 && slot < 50) setMyCursor(irf->cursors[slot]);
}

_brush* chosenBrush() {
  return brushf.validIndex(currentBrush) ? &brushf[size_t(currentBrush)] : nullptr;
}

// A tool chosen by a spring-loaded key: stays when tapped, lasts while held (see _holdkeys).
void chooseTool(int entry, int t, int cursor) {
  holdkeys.set(entry);
  maintool = tool = t;
  toolcursor = cursor;
  dirty(18), dirty(15);
  setCursorSlot(cursor);
}

}  // namespace

void _keyboard::runAfterStroke() {
  if (afterStroke.empty() || !doc || doc[cd].canvas.strokeActive.load() != 0) return;
  const std::vector<int> waiting = std::move(afterStroke);
  afterStroke.clear();
  for (int i : waiting) runCommand(i, true);
}

void _keyboard::runCommand(int i, bool down) {
  _DOCUMENT* d = doc ? &doc[cd] : nullptr;
  if (!d || !d->layers) return;
  _canvas& view = d->canvas;
  const int active = irf ? irf->activeWnd : -1;
  // A panel's key does what its View menu item does, and nothing while the item is greyed.
  if (const int panel = viewPanelOfEntry(i); panel >= 0) {
    if (down && !sameAsLast && irf) irf->wndEnableDisable(panel);
    return;
  }
  switch (i) {
    case 0:
      d->centerCanvas();
      break;
    case 1:
      view.canvasRotate();
      break;
    case 2:
      if (tool == TOOL_ROTATE_VIEW && irf) irf->savedViewAngle = view.rotation;
      if (tool == TOOL_ROTATE_VIEW || tool == TOOL_ZOOM) dirty(8);
      view.canvasMove();
      break;
    case 3:
    case 4:
      if (active != 37) view.zoomRequest = i - 2;
      break;
    case 5:
    case 6:
      if (_brush* b = chosenBrush()) {
        if (irf) irf->brushResizeKey = i == 5 ? 1 : 2;
        b->sizeChange(i == 5 ? view.resizeStep : 2 - view.resizeStep, false);
        dirty(0);
      }
      break;
    case 8:
      if (down) view.reverseCanvas();
      break;
    case 10:
    case 12:
      // The stroke is not in the layer yet: the step waits for it instead of being lost.
      if (view.strokeActive.load() != 0) afterStroke.push_back(i);
      else if (i == 10) ctrlz();
      else ctrly();
      break;
    case 13:
      holdkeys.set(13);
      dirty(18);
      maintool = TOOL_BRUSH;
      toolcursor = 3;
      // pending: when the brush was already chosen the brush list scrolls to it (centerSheetOnCur)
      if (irf) {
        const _brush* b = chosenBrush();
        irf->brushChange(b && b->eraser ? irf->lastPaintBrush : currentBrush);
      }
      dirty(15), dirty(11);
      tool = maintool;
      setCursorSlot(toolcursor);
      break;
    case 14:
      if ((maintool == TOOL_BRUSH || maintool == TOOL_FILL || maintool == TOOL_GRADIENT) &&
          tool != TOOL_BRUSH_RESIZE && active == -1) {
        tool = TOOL_COLOR_PICKER;
        // pending: cursor 15 when the brush picks an area colour
        setCursorSlot(7);
        if (irf) irf->toolArg = -2;
      }
      // pending: the move tool's duplicate-and-move (tool 79) while Alt is held
      break;
    case 15:
      if (irf) irf->pressedFl = true;
      tool = TOOL_FIT_PREVIEW;
      setCursorSlot(0);
      d->fastPreview(false);
      break;
    case 17:
      holdkeys.set(17);
      // pending: when the brush stays the same the brush list scrolls to it (centerSheetOnCur)
      changeBrushToEraser();
      tool = maintool;
      setCursorSlot(toolcursor);
      break;
    case 63:
      swapMainSecondColor(4);
      break;
    case 66:
      if (irf) irf->brushChange(irf->lastPaintBrush);
      break;
    case 69:
      if (_brush* b = chosenBrush()) b->eraser = !b->eraser;
      dirty(0);
      break;
    case 136:
      toggleBlackwhiteColor();
      break;
    case 18:
      deselectCommand();
      break;
    case 23:
      d->selectionInvert();
      break;
    case 25:
      d->selectAll();
      break;
    case 162:
      d->Reselect();
      break;
    case 161:
      d->qmask.toggle();
      break;
    case 7:
      d->hideSelection = d->hideSelection ? 0 : 1;
      dirty(31);
      break;
    case 35:
      view.canvasFastZoom();
      break;
    case 34:  // the picked colour becomes the second colour
    case 45:
    case 74:  // picks at every pointer move, without a press
      if (active == -1 && !(i == 45 && someSelectToolChoosen())) {
        if (i == 74 && irf) irf->pressedFl = false;
        tool = TOOL_COLOR_PICKER;
        setCursorSlot(i == 34 ? 21 : 7);
        if (irf) irf->toolArg = i == 34 ? -3 : i == 45 ? -4 : -5;
      }
      break;
    case 46:
      if (down && !sameAsLast) newDocumentCommand();
      break;
    case 120:
    case 121:
      // as the Edit menu's flips, and nothing while they are greyed
      if (menuItemEnabled(29, i == 120 ? EDIT_FLIP_H : EDIT_FLIP_V, currentMenuState())) d->Flip(i == 120, true);
      break;
    case 131:
      if (irf) setStrokeOption(!irf->strokeOption);
      dirty(18);
      break;
    case 132:
      if (irf) irf->greyscaleView = irf->greyscaleView ? 0 : 1;
      dirty(25);
      break;
    case 78:
      if (validSlot(*d, d->refLayer)) {
        _layer& l = d->layers[d->refLayer];
        l.visible = l.visible ? 0 : 1;
        d->layerVisible(d->refLayer, l.visible != 0);
        dirty(9);
      }
      break;
    case 36:
      SaveFileInBackground();
      break;
    case 37:
      SaveAsFile();
      break;
    case 47:
      LoadFile();
      break;
    case 38:
      if (irf) irf->disableTool();
      break;
    case 39:
    case 40:
    case 41:
      switchPreset(i - 39);
      break;
    case 51:
      newLayer();
      break;
    case 52:
      if (d->selectEnable) d->deleteAllFromSelection();
      else deleteLayer();
      break;
    case 9:
      d->selectOnLayerCtrl(d->CL);
      break;
    case 43:
      d->fillAll(false);
      break;
    case 58:
      chooseTool(58, 58, 22);
      break;
    case 59:
      chooseTool(59, 2, 1);
      break;
    case 61:
      chooseTool(61, 15, 7);
      break;
    case 62:
      view.centerCanvas100();
      break;
    case 65:
      view.rotateCanvasAlf(0, float(view.rotation * M_PI / 180.0));
      dirty(8);
      if (irf) irf->savedViewAngle = 0;
      break;
    case 71:
      clippingLayerOnOff();
      break;
    case 44:
      if (active == -1 && !d->quickMaskOn()) {
        tool = TOOL_LAYER_HIGHLIGHT;
        setCursorSlot(8);
        if (irf) irf->brushResizeKey = 0;
      }
      break;
    case 50:
      duplicateCommand(true);
      break;
    case 70:
      preserveLayerOpacityOnOff();
      break;
    case 73:
      if (!d->quickMaskOn() && validSlot(*d, d->CL)) {
        _layer& l = d->layers[d->CL];
        l.visible = l.visible ? 0 : 1;
        d->layerVisible(d->CL, l.visible != 0);
        dirty(9);
      }
      break;
    case 76:
      if (active == -1) {  // the right button held: a left click lists the layers under the pointer
        tool = TOOL_LAYER_PICK;
        setCursorSlot(8);
      }
      break;
    case 85:
      clearCurrentLayerContent();
      break;
    case 16:
      mergeCommand();
      break;
    case 75:
      d->ctrlAltShiftE();
      break;
    case 116:
      d->dropToDownLayer();
      break;
    case 88:
      // pending: the brush library's own grouping of selected brushes comes first
      // (_brushtool::onGroupLayersHotkey)
      d->groupLayersToFolder();
      break;
    case 89:
      d->ungroupFolder();
      break;
    case 80:
      // pending: refused while the action recorder plays (_script::deny)
      d->closeDoc(cd, true);
      break;
    case 86:
      moveLayerAbove();
      break;
    case 87:
      moveLayerBelow();
      break;
    case 117:
      newMaskLayer();
      break;
    case 21:
      setClipBoard(false, false);
      break;
    case 22:
      getClipBoard();
      break;
    case 24:
      setClipBoard(true, false);
      break;
    case 114:
      setClipBoard(false, true);
      break;
    case 149:
      // cut to a new layer
      if (d->selectEnable && validSlot(*d, d->CL) && !d->layers[d->CL].mask && !d->layers[d->CL].folder) {
        setClipBoard(true, false);
        getClipBoard();
      }
      break;
    case 124:
      if (down && !sameAsLast) switchToNextDocument();
      break;
    case 128:
      if (down && !sameAsLast) switchToPreviousDocument();
      break;
    case 135:
      d->centerCanvasWindow();
      break;
    case 137:
    case 138:
      if (down && !sameAsLast) fastexport.doExport(0, true, i == 137);
      break;
    case 155:
      view.centerCanvas100_nocenter();
      break;
    case 54:
      holdkeys.set(54);
      chooseRectTool();
      break;
    case 55:
      holdkeys.set(55);
      chooseLassoTool();
      break;
    case 19:
      holdkeys.set(19);
      chooseMagicwandTool();
      break;
    case 56:
      // pending: the background loader finishes the fill tool's texture first
      chooseTool(56, TOOL_FILL, 9);
      break;
    case 57:
      chooseTool(57, TOOL_GRADIENT, 15);
      setGradsMiniWithMaincolor(false);
      break;
    case 150: case 151: case 152: case 153: case 154:
      chooseLassoTool();
      if (irf) {
        static constexpr int kAction[5] = {1, 3, 4, 2, 0};  // fill, delete, cut, gradient, nothing
        irf->lassoAction = kAction[i - 150];
      }
      dirty(18);
      break;
    case 32:
      guidesOnOff();
      dirty(18);
      break;
    case 33:
      if (irf) irf->aidsFlag = !irf->aidsFlag;
      dirty(18);
      break;
    case 53:
      snapToGuidesOnOff();
      dirty(18);
      break;
    case 77:
      rulerOnOff();
      dirty(18);
      break;
    case 92:
      if (doc && (doc[cd].ruler.enabled || doc[cd].guideMode != -1 || doc[cd].mirrors[0].on)) {
        doc[cd].ruler.changeShiftDirection();
        dirty(18);
      }
      break;
    // Entries whose commands are tested elsewhere: the stroke (60, 67), the panels key in the
    // dispatcher (127) and the hold-key pop-ups (111, 156, 157, 164..172); 42 and 84 do nothing.
    case 42: case 60: case 67: case 84: case 111: case 127: case 156: case 157:
    case 164: case 165: case 166: case 167: case 168: case 169: case 170: case 171: case 172:
      break;
    case 20:
      if (down) freeTransformCommand();
      break;
    // pending: the tooltip tool's shortcut calls tooltips.toggleTool() once the table gives it one
    // pending: 11 move tool
    // pending: 26..31 workspaces
    // pending: 48/49 adjustments
    // pending: 64 drag resize, 68, 72 and 79 tools and layer toggles
    // pending: 81..83 tools, 90, 91 and 110 (the panel switches 93..109 go by their View menu items above)
    // pending: 112, 113, 115, 118, 119, 122, 123, 125, 126, 129, 130, 133, 134, 139..148, 158..160, 163, 173, 174 their owners' commands
    default:
      break;
  }
}
