// The texture library (window 14, list 0) and the tip library (window 12, list 0): entries under
// folder headers in the user's order of the arrangement lists, placed by _reslists.h.
#include <algorithm>

#include "library/_arrlist.h"
#include "library/_brform.h"
#include "library/_texture.h"
#include "render/_draw.h"
#include "ui/_reslists.h"
#include "ui/_savefoldernames.h"
#include "ui/_sheet.h"
#include "windows/_wndids.h"

namespace {

constexpr int kEntryTint = 13, kFormTint = 7, kFolderColour = 5, kHeaderColour = 10;

bool textures(const _sheet& s) { return s.owner == WND_TEXTURES; }

int resourceCount(const _sheet& s) {
  return textures(s) ? std::min(numberOfTextures, int(texturef.size())) : std::min(numberOfBrforms, int(brformf.size()));
}

void makeFolders(_sheet& s, const std::vector<std::wstring>& names) {
  s.folders.assign(names.size(), _folder());
  for (size_t f = 0; f < names.size(); f++) {
    _folder& h = s.folders[f];
    h.name = names[f].c_str();  // the library keeps its names until the next rebuild
    h.owner = s.owner;
    h.listIndex = s.listIndex;
    h.colour = themeColour(kFolderColour);
  }
}

// One entry per texture or tip: its folder, present flag and preview texture.
template <class Resource>
void makeEntries(_sheet& s, const std::vector<Resource>& resources, int tint) {
  const int n = resourceCount(s);
  s.items.assign(size_t(n), _item());
  for (int i = 0; i < n; i++) {
    _item& e = s.items[size_t(i)];
    const Resource& r = resources[size_t(i)];
    e.owner = s.owner;
    e.listIndex = s.listIndex;
    e.colour = themeColour(tint);
    e.folder = r.folderIndex;
    e.visible = r.present != 0;
    e.texture = r.previewTexture ? int32_t(r.previewTexture) : -1;
  }
}

}  // namespace

void _sheet::initForTextures() {
  makeEntries(*this, texturef, kEntryTint);
  makeFolders(*this, texFolderNames);
  _saveFolderNames::restore(folders, saveFolderNames.textures);
}

void _sheet::initForBrforms(bool keepFolders) {
  makeEntries(*this, brformf, kFormTint);
  if (!keepFolders || folders.size() != brformFolderNames.size()) makeFolders(*this, brformFolderNames);
  _saveFolderNames::restore(folders, saveFolderNames.brforms);
}

float _sheet::layoutItemsForResources(float u) {
  const bool tex = textures(*this);
  _arrangelist& arr = tex ? static_cast<_arrangelist&>(texarr) : static_cast<_arrangelist&>(brformsarr);
  const std::vector<std::wstring>& names = tex ? texFolderNames : brformFolderNames;
  if (int(items.size()) != resourceCount(*this) || folders.size() != names.size()) {
    if (tex)
      initForTextures();
    else
      initForBrforms(false);
  }
  arr.proverka();
  std::vector<bool> open(folders.size());
  for (size_t f = 0; f < folders.size(); f++) open[f] = folders[f].open;
  const std::vector<_resfolder> order =
      displayOrder(arr, open, [&](int id) { return size_t(id) < items.size() && items[size_t(id)].visible; });
  // pending: the texture view mode of the Textures window's drop-down; until then the grid
  const _resshape shape = tex ? textureShape(0, w, u) : brformShape(w, u);
  const _reslayout l = layoutResources(shape, order, int(items.size()), int(folders.size()), offset);
  for (size_t i = 0; i < items.size(); i++) {
    const _resrect& r = l.entries[i];
    items[i].x = r.x, items[i].y = r.y, items[i].w = r.w, items[i].h = r.h;
  }
  for (size_t f = 0; f < folders.size(); f++) {
    const _resrect& r = l.folders[f];
    folders[f].x = r.x, folders[f].y = r.y, folders[f].w = r.w, folders[f].h = r.h;
    folders[f].colour = themeColour(kHeaderColour);
  }
  return l.contentHeight;
}

void _sheet::drawItemsForResources(float) {
  for (_folder& f : folders) f.draw();
  for (_item& e : items)
    if (e.y > -10000) e.draw();
  // pending: the chosen entry's frame and the current folder's mark, with the library windows'
  // choice; the names of texture view 1 and the rows of view 2
}
