// Brush category icons (declared in _groupicon.h).
#include "library/_groupicon.h"

#include "library/_brform.h"
#include "library/_iconimage.h"
#include "platform/_globalFUNC.h"

// The id comes from the stored file name alone, so it stays the same however the folder path is
// written.
void _groupicon::getWri() { wri = imageWriFromPath(path); }

// The old texture is deleted first, so a reload never keeps two textures; when the read fails, the
// field is left at 0.
void _groupicon::loadData(const std::wstring& fullPath) {
  deleteIconTexture(texture);
  _iconimage image;
  if (!image.load(fullPath)) {
    MessageBoxW(0, L"cannot load groupicon", L"Application", 0);
    return;
  }
  // This is 0 when no GL context is current.
  texture = image.upload();
}

void _groupicon::destructor() { deleteIconTexture(texture); }
