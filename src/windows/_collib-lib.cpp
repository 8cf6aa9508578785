// Colour library: entries and folders, their stack moves, picking, and the ".tsrcollib" file
// (declared in _collib.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "document/_DOCUMENT.h"
#include "platform/_globalFUNC.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

// Gives the colour mode of the active document, or 0 when there is no document array or the index
// cd is outside 0..DOC_SLOTS-1.
int documentMode() { return doc && cd >= 0 && cd < DOC_SLOTS ? doc[cd].colorMode : 0; }

// Rounds to the nearest step and treats NaN as 0, so 0.5 gives 127.5 and then 128, while
// truncatedByte below drops the fraction and gives 127.
uint8_t roundedByte(float v) { return uint8_t(std::clamp(std::lround(std::isnan(v) ? 0.0f : v * 255), 0L, 255L)); }
uint8_t truncatedByte(float v) { return uint8_t(std::clamp(std::isnan(v) ? 0.0f : v * 255, 0.0f, 255.0f)); }

void failed(const std::wstring& text) { MessageBoxW(0, text, L"Tessaro Studio", 0); }

}  // namespace

// Starts with three plain colours whose index and stack position are both 0, 1 and 2, named "Color
// 0" to "Color 2".
_collib::_collib() {
  for (int i = 0; i < 3; i++) {
    _colorlib_color& c = colors.emplace_back();
    c.id = c.arrange = i;
    c.name = L"Color " + std::to_wstring(i);
  }
}

// ---------------------------------------------------------------------------------------------
// Queries

int _collib::findId(int n) const {
  // Maps a stack position to a vector index by linear search, and returns -3 for a negative or
  // unused position.
  if (n < 0) return -3;
  for (size_t i = 0; i < colors.size(); i++)
    if (colors[i].arrange == n) return int(i);
  return -3;
}

// Counts the parent links from i up to the top level, stopping after 100 steps so that a looping
// chain still ends, and adds that depth to base.
int _collib::layerInNumFolder(int i, int base) const {
  int depth = 0;
  while (i >= 0 && i < getSize() && colors[size_t(i)].parent != -1 && depth < 100) i = colors[size_t(i)].parent, depth++;
  return base + depth;
}

bool _collib::layerInFolder(int i, int f) const {
  // Walks the parent chain of i and stops after getSize()+1 steps so that a loop cannot hang it; a
  // negative f never matches.
  for (int steps = 0; i >= 0 && i < getSize() && steps <= getSize(); steps++) {
    i = colors[size_t(i)].parent;
    if (i == f && f >= 0) return true;
  }
  return false;
}

int _collib::numLayersInFolder(int f) const {
  int n = 0;
  // Counts every entry at any depth below f, not only its direct children.
  for (int i = 0; i < getSize(); i++) n += layerInFolder(i, f);
  return n;
}

void _collib::redraw() {
  if (wnd) wnd[WND_COLORLIB].redraw = 1;
}

void _collib::renumber() {
  // Makes each id equal its vector index again after entries have been erased or rebuilt.
  for (size_t i = 0; i < colors.size(); i++) colors[i].id = int32_t(i);
}

// ---------------------------------------------------------------------------------------------
// New entries and moves

void _collib::newColor(int kind) {
  // The new entry is appended at the top position n and then moved; the clamp picks the entry it
  // is placed next to.
  const int cur = std::clamp(current, 0, getSize() - 1);
  const int n = getSize();
  _colorlib_color& fresh = colors.emplace_back();
  fresh.id = fresh.arrange = n;
  const _colorlib_color& c = colors[size_t(cur)];
  // Inside an open folder the entry takes the folder's position, so the folder moves up one and
  // the entry becomes its child. Otherwise it goes just above the current entry as a sibling.
  if (c.folder && c.open) {
    swapLayersArrange(n, c.arrange);
    colors[size_t(n)].parent = cur;
  } else {
    swapLayersArrange(n, c.arrange + 1);
    colors[size_t(n)].parent = colors[size_t(cur)].parent;
  }
  _colorlib_color& e = colors[size_t(n)];
  e.folder = kind == 1 ? 1 : 0;
  // Each main-colour component is masked to its low byte, so a value of 300 becomes 44 and is
  // stored as 44/255; alpha is always 1.
  e.color = _rgbaf{float(int(maincolor.r) & 255) / 255, float(int(maincolor.g) & 255) / 255,
                   float(int(maincolor.b) & 255) / 255, 1.0f};
  e.colorMode = documentMode();
  // For example a folder created when the library holds 5 entries is named "Folder 5".
  e.name = std::wstring(kind == 1 ? L"Folder" : L"Color") + L" " + std::to_wstring(n);
  current = n;
  reinitSheet();
  redraw();
}

// Takes stack positions, not indices. Entries between the two positions shift one step toward
// from, so moving 2 to 5 sends 3, 4 and 5 down to 2, 3 and 4.
void _collib::swapLayersArrange(int from, int to) {
  const int A = findId(from);
  if (A < 0 || to < 0 || to >= getSize()) return;
  bool adjusted = false;
  const int T = findId(to);
  // When moving down onto a closed folder, the target drops below the folder's whole content. A
  // closed folder at 6 holding 2 entries turns a move from 8 to 6 into a move to 4.
  if (T >= 0 && colors[size_t(T)].folder && !colors[size_t(T)].open && to < from) {
    to = std::max(0, to - numLayersInFolder(T));
    adjusted = true;
  }
  for (_colorlib_color& e : colors) {
    if (from < to && e.arrange > from && e.arrange <= to) e.arrange--;
    if (to < from && e.arrange >= to && e.arrange < from) e.arrange++;
  }
  _colorlib_color& a = colors[size_t(A)];
  a.arrange = to;
  current = A;
  const int oldParent = a.parent;
  a.parent = -1;
  // An entry moved to the top position has no entry above it and stays at the top level.
  if (to == getSize() - 1) return;
  const int above = findId(to + 1);
  // The parent is taken from the entry now directly above it: that entry itself if it is a folder,
  // otherwise that entry's parent. The rules after this override it in order, so the last matching
  // rule wins.
  int candidate = colors[size_t(above)].folder ? above : colors[size_t(above)].parent;
  a.parent = candidate;
  const int below = to > 0 ? findId(to - 1) : -3;
  if (to > 0 && to < from && candidate >= 0 && colors[size_t(candidate)].folder && !colors[size_t(candidate)].open &&
      below >= 0) {
    candidate = colors[size_t(below)].parent;
    a.parent = candidate;
  }
  if (adjusted || oldParent != candidate) a.parent = below >= 0 ? colors[size_t(below)].parent : -1;
  // A directly overlying open folder always adopts the entry, and position 0 always forces the top
  // level.
  if (colors[size_t(above)].folder && colors[size_t(above)].open) a.parent = above;
  if (to == 0) a.parent = -1;
  // A colour only ever lands in a folder; a folder moved here never ends up inside itself.
  if (a.parent == A || (a.parent >= 0 && layerInFolder(a.parent, A))) a.parent = -1;
}

void _collib::swapFoldersArrange(int from, int to) {
  const int F = findId(from), T = findId(to);
  // Refuses a move onto itself and a target that sits inside the moving folder.
  if (from == to || F < 0 || T < 0 || layerInFolder(T, F)) return;
  if (colors[size_t(T)].folder && !colors[size_t(T)].open && to < from) to = std::max(0, to - numLayersInFolder(T));
  int s = 1;
  while (from - s >= 0 && layerInFolder(findId(from - s), F)) s++;
  const int n = getSize(), low = from - s + 1;
  if (to > from) {
    // The block is lifted above every real position by adding n, the others close the gap, and the
    // block then drops into place. With n=10, block 3..5 and to=8: the block goes to 13..15,
    // entries 6..8 go to 3..5, and the block goes to 6..8.
    for (_colorlib_color& e : colors)
      if (e.arrange >= low && e.arrange <= from) e.arrange += n;  // the block, lifted out
      else if (e.arrange > from && e.arrange <= to) e.arrange -= s;
    for (_colorlib_color& e : colors)
      if (e.arrange >= n) e.arrange = e.arrange - n - from + to;
  } else {
    if (to > low) return;  // inside its own block
    // Moving down works the same way. For block 3..5 and to=1, entries 1..2 become 4..5 and the
    // block lands on 1..3.
    for (_colorlib_color& e : colors)
      if (e.arrange >= low && e.arrange <= from) e.arrange += n;
      else if (e.arrange >= to && e.arrange < low) e.arrange += s;
    for (_colorlib_color& e : colors)
      if (e.arrange >= n) e.arrange = e.arrange - n - low + to;
  }
  current = F;
  // The folder's parent is taken from the entry above its new top, and is cleared when that would
  // nest the folder in itself.
  const int top = colors[size_t(F)].arrange;
  const int above = findId(top + 1);
  int parent = -1;
  if (above >= 0 && to != 0) parent = colors[size_t(above)].folder ? above : colors[size_t(above)].parent;
  if (parent == F || (parent >= 0 && layerInFolder(parent, F))) parent = -1;
  colors[size_t(F)].parent = parent;
}

void _collib::moveLayerAbove() {
  if (current < 0 || current >= getSize()) return;
  const _colorlib_color& c = colors[size_t(current)];
  if (c.folder || c.arrange >= getSize() - 1) return;
  const int above = findId(c.arrange + 1);
  // Refuses the move when the entry above lies anywhere inside a closed folder, checking each of
  // that entry's ancestors up the chain.
  for (int p = above >= 0 ? colors[size_t(above)].parent : -1, steps = 0; p >= 0 && steps <= getSize();
       p = colors[size_t(p)].parent, steps++)
    if (!colors[size_t(p)].open) return;
  // dropParent is set to -2 before each of these single-step swaps.
  dropParent = -2;
  swapLayersArrange(c.arrange, c.arrange + 1);
}

void _collib::moveLayerBelow() {
  if (current < 0 || current >= getSize()) return;
  const _colorlib_color& c = colors[size_t(current)];
  if (c.folder || c.arrange <= 0) return;
  const int below = findId(c.arrange - 1);
  // Refuses to step down onto a closed folder, which would hide the colour inside it.
  if (below >= 0 && colors[size_t(below)].folder && !colors[size_t(below)].open) return;
  dropParent = -2;
  swapLayersArrange(c.arrange, c.arrange - 1);
}

// ---------------------------------------------------------------------------------------------
// Deleting

void _collib::deleteCLC() {
  // Never deletes the last entry. A folder is deleted only if some colour exists outside it;
  // otherwise nothing happens.
  if (getSize() <= 1 || current < 0 || current >= getSize()) return;
  if (!colors[size_t(current)].folder) return deleteColor();
  for (int i = 0; i < getSize(); i++)
    if (!colors[size_t(i)].folder && !layerInFolder(i, current)) return deleteFolder();
}

void _collib::deleteColor() {
  if (getSize() <= 1 || current < 0 || current >= getSize()) return;
  const int gone = current, pos = colors[size_t(gone)].arrange;
  const int gonesParent = colors[size_t(gone)].parent;
  for (_colorlib_color& e : colors) {
    if (e.arrange > pos) e.arrange--;
    // Children of the erased entry move up to its parent. Because erasing shifts every later index
    // down by one, a parent index of 5 becomes 4 when entry 3 goes.
    if (e.parent == gone) e.parent = gonesParent > gone ? gonesParent - 1 : gonesParent;
    else if (e.parent > gone) e.parent--;
  }
  colors.erase(colors.begin() + gone);
  renumber();
  // Selects the entry just below the removed position, or position 0.
  current = std::max(0, findId(pos > 0 ? pos - 1 : 0));
  reinitSheet();
  redraw();
}

void _collib::deleteFolder() {
  if (current < 0 || current >= getSize()) return;
  const int f = current;
  // Marks the folder and all of its descendants for removal.
  std::vector<char> gone(colors.size(), 0);
  int lowest = colors[size_t(f)].arrange;
  for (int i = 0; i < getSize(); i++)
    if (i == f || layerInFolder(i, f)) gone[size_t(i)] = 1, lowest = std::min(lowest, colors[size_t(i)].arrange);
  if (std::count(gone.begin(), gone.end(), 1) >= getSize()) return;  // the library keeps one entry
  std::vector<int> newIndex(colors.size(), -1);
  std::vector<_colorlib_color> kept;
  for (size_t i = 0; i < colors.size(); i++)
    if (!gone[i]) newIndex[i] = int(kept.size()), kept.push_back(colors[i]);
  // Only entries outside the removed block remain, and their parents are also outside it, so
  // newIndex always yields a valid index for them.
  for (_colorlib_color& e : kept) e.parent = e.parent >= 0 ? newIndex[size_t(e.parent)] : -1;
  // Positions compacted in stack order, so the ones above the block move down by its size.
  std::vector<int> order(kept.size());
  for (size_t i = 0; i < kept.size(); i++) order[i] = int(i);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return kept[size_t(a)].arrange < kept[size_t(b)].arrange; });
  for (size_t p = 0; p < order.size(); p++) kept[size_t(order[p])].arrange = int32_t(p);
  colors = std::move(kept);
  renumber();
  // Positions below the removed block keep their numbers, so lowest-1 still names the entry that
  // was just below it.
  current = std::max(0, findId(lowest > 0 ? lowest - 1 : 0));
  reinitSheet();
  redraw();
}

void _collib::ungroup() {
  if (current < 0 || current >= getSize() || !colors[size_t(current)].folder) return;
  const int f = current;
  // An empty folder is removed outright. Otherwise its direct children are handed to the folder's
  // own parent before the now-empty folder is erased as a single entry.
  if (numLayersInFolder(f) == 0) return deleteFolder();
  for (_colorlib_color& e : colors)
    if (e.parent == f) e.parent = colors[size_t(f)].parent;
  deleteColor();
}

// ---------------------------------------------------------------------------------------------
// Picking

void _collib::pickColorFromCol(int i) {
  if (i < 0 || i >= getSize() || colors[size_t(i)].folder) return;
  const _colorlib_color& e = colors[size_t(i)];
  // Colour modes 1 and 2 are grouped together. An entry from the same group as the document is
  // rounded to bytes as stored; otherwise it is truncated and converted toward the document's
  // group before being passed on.
  const bool madeInLab = e.colorMode == 1 || e.colorMode == 2;
  const bool labDoc = documentMode() == 1 || documentMode() == 2;
  uint8_t c[3];
  if (madeInLab == labDoc) {
    c[0] = roundedByte(e.color.r), c[1] = roundedByte(e.color.g), c[2] = roundedByte(e.color.b);
  } else {
    c[0] = truncatedByte(e.color.r), c[1] = truncatedByte(e.color.g), c[2] = truncatedByte(e.color.b);
    if (labDoc) mlab.RGB2LAB_table(c);
    else mlab.L_A_B_255_2_R_G_B_255(c[0], c[1], c[2], &c[0], &c[1], &c[2]);
  }
  colorDop(c);
}

void _collib::writeMainColor(int i) {
  if (i < 0 || i >= getSize() || colors[size_t(i)].folder) return;
  // Unlike newColor, each component here is clamped to 0..255 rather than masked, so 300 is stored
  // as 1.0.
  const auto part = [](float v) { return std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 255.0f) / 255; };
  colors[size_t(i)].color = _rgbaf{part(maincolor.r), part(maincolor.g), part(maincolor.b), 1.0f};
  colors[size_t(i)].colorMode = documentMode();
  redraw();
}

// ---------------------------------------------------------------------------------------------
// The ".tsrcollib" file

std::wstring _collib::wideFromUtf16(const std::vector<uint16_t>& units) {
  std::wstring s;
  s.reserve(units.size());
  for (size_t k = 0; k < units.size(); k++) {
    const uint16_t u = units[k];
    // A high surrogate followed by a low surrogate forms one code point, so D801 DC01 gives
    // 0x10401. A lone surrogate is kept as its own unit.
    if (u >= 0xD800 && u < 0xDC00 && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] < 0xE000) {
      s.push_back(wchar_t(0x10000 + ((u - 0xD800) << 10) + (units[k + 1] - 0xDC00)));
      k++;
    } else {
      s.push_back(wchar_t(u));
    }
  }
  return s;
}

namespace {

// Little-endian fields of a file held in memory; every read checks the end.
class Reader {
 public:
  explicit Reader(std::vector<uint8_t> b) : b_(std::move(b)) {}
  bool i32(int32_t& v) { return take(&v, 4); }
  bool f32(float& v) { return take(&v, 4); }
  bool u8(uint8_t& v) { return take(&v, 1); }
  bool string(std::wstring& s) {
    int32_t n = 0;
    // The length is checked against the bytes left before allocating, so a damaged count cannot
    // request more memory than the file holds.
    if (!i32(n) || n < 0 || uint64_t(n) * 2 > left()) return false;
    std::vector<uint16_t> units(static_cast<size_t>(n));
    for (uint16_t& u : units) take(&u, 2);
    s = _collib::wideFromUtf16(units);
    const size_t zero = s.find(L'\0');
    // The name ends at its first NUL unit.
    if (zero != std::wstring::npos) s.resize(zero);
    return true;
  }
  size_t left() const { return b_.size() - at_; }

 private:
  // Copies n bytes and advances, or fails without moving when fewer than n remain.
  bool take(void* out, size_t n) {
    if (left() < n) return false;
    std::memcpy(out, &b_[at_], n);
    at_ += n;
    return true;
  }
  std::vector<uint8_t> b_;
  size_t at_ = 0;
};

bool readWhole(const std::wstring& path, uint64_t limit, std::vector<uint8_t>& out) {
  FILE* f = _wfopen(path, L"rb");
  if (!f) return false;
  // Refuses files larger than limit, and treats a short read as failure; the file is closed on
  // every path after opening.
  const uint64_t size = myGetFileSize(path);
  bool ok = size <= limit;
  if (ok) {
    out.resize(size_t(size));
    ok = std::fread(out.data(), 1, out.size(), f) == out.size();
  }
  std::fclose(f);
  return ok;
}

// The smallest entry: eight int32/float fields, six bytes and an empty name.
constexpr size_t kMinEntryBytes = 4 + 16 + 4 + 1 + 4 + 1 + 4 + 4 + 4;

// Parses a library file into entries whose indices, parents and positions are their own
// (0-based); false for any damage.
bool parseLibrary(std::vector<uint8_t> bytes, std::vector<_colorlib_color>& out) {
  Reader r(std::move(bytes));
  int32_t version = 0, n = 0;
  // At 42 bytes per smallest entry, a count of 1000 needs at least 42000 bytes left, which bounds
  // the vector allocation by the file size.
  if (!r.i32(version) || !r.i32(n) || n < 0 || uint64_t(n) * kMinEntryBytes > r.left()) return false;
  std::vector<_colorlib_color> v(static_cast<size_t>(n));
  // Each entry holds, in order: position, RGBA floats, key bytes, folder flag, parent, open flag,
  // id and name. All colour modes follow as one block after the last entry.
  for (_colorlib_color& e : v) {
    if (!r.i32(e.arrange) || !r.f32(e.color.r) || !r.f32(e.color.g) || !r.f32(e.color.b) || !r.f32(e.color.a))
      return false;
    for (uint8_t& k : e.keys.key)
      if (!r.u8(k)) return false;
    _keyboard::fixDefKey150(e.keys);
    if (!r.u8(e.folder) || !r.i32(e.parent) || !r.u8(e.open) || !r.i32(e.id) || !r.string(e.name)) return false;
    // Any nonzero flag byte is stored as 1.
    e.folder = e.folder ? 1 : 0;
    e.open = e.open ? 1 : 0;
  }
  for (_colorlib_color& e : v)
    if (!r.i32(e.colorMode)) return false;
  for (size_t i = 0; i < v.size(); i++) {
    _colorlib_color& e = v[i];
    // The stored id is ignored; an entry's index in the file becomes its id.
    e.id = int32_t(i);
    if (e.colorMode < 0 || e.colorMode > 2) e.colorMode = 0;
    // A parent must be -1 or another entry's index; anything else rejects the whole file.
    if (e.parent < -1 || e.parent >= n || e.parent == int32_t(i)) return false;
  }
  // No parent chain may loop.
  for (size_t i = 0; i < v.size(); i++) {
    int p = v[i].parent;
    // A chain longer than n links must revisit an entry, which marks a loop.
    for (int steps = 0; p >= 0; p = v[size_t(p)].parent)
      if (++steps > n) return false;
  }
  // Stack positions must be a permutation; otherwise the file's order stands.
  std::vector<char> seen(v.size(), 0);
  bool permutation = true;
  for (const _colorlib_color& e : v) {
    if (e.arrange < 0 || e.arrange >= n || seen[size_t(e.arrange)]) permutation = false;
    else seen[size_t(e.arrange)] = 1;
  }
  if (!permutation)
    for (size_t i = 0; i < v.size(); i++) v[i].arrange = int32_t(i);
  out = std::move(v);
  return true;
}

// Keeps the file name without its folder and extension.
std::wstring nameOfFile(const std::wstring& path) { return deleteExtensionFromPath(getFilenameFromPath(path)); }

}  // namespace

void _collib::addFolderForFile(const std::wstring& path) {
  // The top entry is current; a closed folder there must not swallow the new folder.
  current = std::max(0, findId(getSize() - 1));
  const int top = current;
  // The top entry's open flag is saved and restored, so newColor places the new folder above it
  // rather than inside it.
  const uint8_t wasOpen = colors[size_t(top)].open;
  if (colors[size_t(top)].folder) colors[size_t(top)].open = 0;
  newColor(1);
  colors[size_t(top)].open = wasOpen;
  colors[size_t(current)].name = nameOfFile(path);
  // At the top level whatever the former top entry sat in: the entries it takes in may be that
  // entry's own folders, and a folder inside its own content would loop.
  colors[size_t(current)].parent = -1;
}

bool _collib::loadFrom(const std::wstring& path, bool add) {
  std::vector<uint8_t> bytes;
  std::vector<_colorlib_color> read;
  // Files up to 2^31 bytes are read. Replacing requires at least one entry, while adding an empty
  // file still creates an empty folder.
  if (!readWhole(path, uint64_t(1) << 31, bytes) || !parseLibrary(std::move(bytes), read) || (!add && read.empty())) {
    failed(L"The colour library file is damaged and was not loaded");
    return false;
  }
  // Replacing drops the current library entirely and selects index 0.
  if (!add) {
    colors = std::move(read);
    current = 0;
  } else {
    const int n = getSize();
    for (_colorlib_color& e : read) {
      // Read entries are offset by the current size so their own parent links still point within
      // the added block. They are appended before the file's folder is created, so that folder
      // ends up on top of them.
      e.arrange += n, e.id += n;
      if (e.parent != -1) e.parent += n;
      colors.push_back(std::move(e));
    }
    const int added = int(read.size());
    addFolderForFile(path);
    const int folder = current;
    // Top-level entries of the added file become children of the folder named after the file.
    for (int i = n; i < n + added; i++)
      if (colors[size_t(i)].parent == -1) colors[size_t(i)].parent = folder;
  }
  reinitSheet();
  redraw();
  return true;
}

bool _collib::load(int mode) {
  std::wstring path;
  // Mode 0 prefers the profile file and falls back to the factory file; mode 1 uses the factory
  // file. Mode 2 asks for a file and adds it, and mode 3 asks for a file and replaces the library.
  // Any other mode does nothing.
  if (mode == 0) {
    path = appPath(COLLIB_PROFILE_FILE);
    if (!FileExistsWchar(path)) path = appPathExe(COLLIB_FACTORY_FILE);
  } else if (mode == 1) {
    path = appPathExe(COLLIB_FACTORY_FILE);
  } else if (mode == 2 || mode == 3) {
    path = myOpenDialog(L"tsrcollib");
    if (path.empty()) return false;
  } else {
    return false;
  }
  if (!FileExistsWchar(path)) return false;
  return loadFrom(path, mode == 2);
}

bool _collib::saveTo(const std::wstring& path) {
  _atomicfile af(path);
  const int32_t version = COLLIB_VERSION, n = int32_t(colors.size());
  // Writes the layout parseLibrary reads, with the colour modes after all entries.
  bool ok = af.ok() && af.write(&version, 4) && af.write(&n, 4);
  for (const _colorlib_color& e : colors) {
    if (!ok) break;
    const float rgba[4] = {e.color.r, e.color.g, e.color.b, e.color.a};
    ok = af.write(&e.arrange, 4) && af.write(rgba, 16) && af.write(e.keys.key, 4) && af.write(&e.folder, 1) &&
         af.write(&e.parent, 4) && af.write(&e.open, 1) && af.write(&e.id, 4);
    if (ok) fwriteWstringToFile(e.name, af.f());
  }
  for (const _colorlib_color& e : colors)
    if (ok) ok = af.write(&e.colorMode, 4);
  // Any failed write marks the file failed before commit. A failed commit shows its error text and
  // returns false.
  if (!ok) af.fail();
  if (af.commit()) return true;
  failed(L"The colour library could not be saved: " + stringToWstring(af.error()));
  return false;
}

bool _collib::save(int mode) {
  std::wstring path;
  if (mode == 0) {
    path = appPath(COLLIB_PROFILE_FILE);
    if (path.empty()) return false;
    std::error_code ec;
    // Creates the profile folder when needed; an error there is ignored here and surfaces when
    // saving.
    std::filesystem::create_directories(std::filesystem::path(wstringToString(path)).parent_path(), ec);
  } else {
    path = mySaveDialog(L"tsrcollib");
    if (path.empty()) return false;
    const std::wstring ext = L".tsrcollib";
    std::wstring tail = path.size() >= ext.size() ? path.substr(path.size() - ext.size()) : L"";
    // The extension check ignores case, so "lib.TSRCOLLIB" is kept as it is while "lib" becomes
    // "lib.tsrcollib".
    for (wchar_t& c : tail) c = wchar_t(std::towlower(wint_t(c)));
    if (tail != ext) path += ext;
  }
  return saveTo(path);
}
