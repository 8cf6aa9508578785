// Replay of the undo records of document-wide changes and of text layers.
#include "document/_DOCUMENT.h"
#include "history/_ctrlz.h"

void _ctrlz::restoreCanvasResize(int, bool) {
  // pending: resizes the canvas back to the record's old or new size and shift
}

void _ctrlz::restoreImageResize(int, bool) {
  // pending: puts every layer's tiles, offsets and text back at the old or new image size
}

void _ctrlz::textDo(int, bool) {
  // pending: puts the current text layer's content and style back before or after
}

void _ctrlz::removeBufBundle_text(int, bool) {
  // pending: puts the text properties of the bundle's text layers back before or after
}

void _ctrlz::removeBufBundle_text_rasterize(int, bool) {
  // pending: turns the rasterized layers back into text layers, or rasterizes them again
}

void _ctrlz::removeImageRotate(int, bool) {
  // pending: puts every layer's tiles, offsets and text back before or after the rotation
}

void _ctrlz::removeCropWithDel(int, bool) {
  // pending: puts the cropped layers' tiles and the canvas size back before or after the crop
}

void _ctrlz::enterToQmask_und(int, bool) {
  // pending: leaves or re-enters quick mask with the quick-mask layer's tiles
}

void _ctrlz::exitFromQmask_und(int, bool) {
  // pending: re-enters or leaves quick mask with the quick-mask layer's tiles
}

void _ctrlz::copyTexts(int, bool) {
  // pending: copies the lines and parameters of the record's text layers, before or after
}

void _ctrlz::restoreTexts(int, bool) {
  // pending: puts the record's text layers back and renders them into their layers
}
