// Lookups of the brush library's arrangement and the brush list's multi-selection.
#include <algorithm>

#include "brush/_brush.h"
#include "ui/_INTERFACE.h"

namespace {

// Both limits apply: entries past numberOfBrushes are not in the library, and entries past the
// vector's end do not exist.
int entryCount() { return std::min(numberOfBrushes, int(brushf.size())); }

int currentCategory() { return irf ? irf->curGroup : 0; }

// Has no bounds check, so the caller must pass an index below entryCount().
int arrangeOf(int n) { return brushf[size_t(n)].arrangeIndex; }

}  // namespace

int _brushtool::findEntryByArrange(int arrange, int c) {
  for (int i = 0; i < entryCount(); i++)
    if (brushf[size_t(i)].category == c && brushf[size_t(i)].arrangeIndex == arrange) return i;
  return -1;
}

// Gives entry 0 where no entry of category c has that place, so the result can always be used as
// an index.
int _brushtool::findBrushByArrange(int arrange, int c) { return std::max(0, findEntryByArrange(arrange, c)); }

int _brushtool::howMuchBrushesInGroup(int c) {
  int n = 0;
  for (int i = 0; i < entryCount(); i++) n += brushf[size_t(i)].category == c;
  return n;
}

// An open folder stands for itself and a closed one for none (-1); any other entry gives the
// folder it belongs to, or -1.
int _brushtool::getFoldIdByBrushId(int n) {
  if (n < 0 || n >= entryCount()) return -1;
  const _brush& b = brushf[size_t(n)];
  if (b.isFolder) return b.folderOpen ? n : -1;
  return b.folderIndex;
}

bool _brushtool::isBrushInClosedFolder(int n) {
  if (n < 0 || n >= entryCount()) return false;
  const int f = brushf[size_t(n)].folderIndex;
  return f >= 0 && f < entryCount() && brushf[size_t(f)].isFolder && !brushf[size_t(f)].folderOpen;
}

// The entry the panel acts on: a selected folder first, then a selected separator, then the
// current brush.
int _brushtool::getCbfs() const {
  if (selFolder != -1) return selFolder;
  if (selSeparator != -1) return selSeparator;
  return currentBrush;
}

bool _brushtool::brbundle_isBrushInBundle(int n) const {
  return std::find(brbundle.begin(), brbundle.end(), n) != brbundle.end();
}

void _brushtool::brbundle_add(int n) {
  if (n < 0 || n >= entryCount() || brbundle_isBrushInBundle(n)) return;
  selFolder = selSeparator = -1;
  const _brush& b = brushf[size_t(n)];
  // The first entry added to an empty selection brings the current brush with it when that brush
  // shows in the current category, so the selection starts from it.
  if (brbundle.empty() && !b.isFolder && n != currentBrush && brushf.validIndex(currentBrush) &&
      currentBrush < entryCount() && brushf[size_t(currentBrush)].category == currentCategory())
    brbundle_add(currentBrush);
  // Kept in arrange order.
  const auto insertSorted = [this](int e) {
    // The new entry goes before the first member with a later place, and after any with an equal
    // place; for example, places 2 and 5 with a new 4 give 2, 4, 5.
    auto at = std::find_if(brbundle.begin(), brbundle.end(), [&](int s) { return arrangeOf(s) > arrangeOf(e); });
    return brbundle.insert(at, e);
  };
  if (!b.isFolder) {
    insertSorted(n);
    return;
  }
  // Members that were already chosen one by one are taken out, so that they are added again in
  // order right after their folder.
  for (int i = 0; i < entryCount(); i++)
    if (brushf[size_t(i)].folderIndex == n) brbundle.erase(std::remove(brbundle.begin(), brbundle.end(), i), brbundle.end());
  auto at = insertSorted(n);
  const int members = howMuchBrushesInFolder(n);
  // Members take the places directly after their folder: a folder at place 4 with 2 members adds
  // the entries at places 5 and 6, each one inserted after the one before.
  for (int p = arrangeOf(n) + 1; p <= arrangeOf(n) + members; p++) {
    const int m = findBrushByArrange(p, b.category);
    if (!brbundle_isBrushInBundle(m)) at = brbundle.insert(at + 1, m);
  }
}

void _brushtool::brbundle_remove(int n) {
  if (!brbundle_isBrushInBundle(n)) return;
  brbundle.erase(std::remove(brbundle.begin(), brbundle.end(), n), brbundle.end());
  // This is checked only after the erase, so an out-of-range value can still be taken out of the
  // selection.
  if (n < 0 || n >= entryCount()) return;
  const _brush& b = brushf[size_t(n)];
  // A folder is only selected with all its members.
  if (b.folderIndex >= 0) brbundle.erase(std::remove(brbundle.begin(), brbundle.end(), b.folderIndex), brbundle.end());
  if (b.isFolder)
    brbundle.erase(std::remove_if(brbundle.begin(), brbundle.end(),
                                  [&](int s) { return s >= 0 && s < entryCount() && brushf[size_t(s)].folderIndex == n; }),
                   brbundle.end());
}

// Extends the selection over a run of places in n's category, up to n.
void _brushtool::brbundle_shift(int n) {
  if (n < 0 || n >= entryCount()) return;
  // An empty selection is first anchored at the current brush if it shows in the current category,
  // or else at n itself.
  if (brbundle.empty()) {
    const bool currentHere = brushf.validIndex(currentBrush) && currentBrush < entryCount() &&
                             brushf[size_t(currentBrush)].category == currentCategory();
    brbundle_add(currentHere ? currentBrush : n);
  }
  if (brbundle.empty()) return;
  int lo = arrangeOf(brbundle.front()), hi = lo;
  for (int s : brbundle) lo = std::min(lo, arrangeOf(s)), hi = std::max(hi, arrangeOf(s));
  const int p = arrangeOf(n), c = brushf[size_t(n)].category;
  const auto addRun = [&](int from, int to) {
    for (int q = from; q <= to; q++) brbundle_add(findBrushByArrange(q, c));
  };
  // With places 3 to 5 selected, n at 8 adds 6 to 8 and n at 1 adds 1 and 2; n at 4 adds 3 and 4
  // again, which brbundle_add skips as duplicates, so only gaps get filled.
  if (p < lo) addRun(p, lo - 1);
  if (p > hi) addRun(hi + 1, p);
  if (lo <= p && p <= hi) addRun(lo, p);
}
