// Brush categories, their "ico.dtt" files and the tab separators (declared in _brgroups.h).
#include "library/_brgroups.h"

#include <algorithm>

#include "library/_groupicon.h"
#include "platform/_globalFUNC.h"
#include "platform/_try.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

// Bytes from the current position to the end, found by seeking to the end and back; -1 when the
// position cannot be read or the seek fails.
long bytesLeft(FILE* f) {
  const long at = std::ftell(f);
  if (at < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(f);
  std::fseek(f, at, SEEK_SET);
  return end - at;
}

bool readI32(FILE* f, int32_t& v) { return std::fread(&v, 4, 1, f) == 1; }

// The icon a stored id names among the scanned category icons, -1 none.
int groupIconIndexOf(int32_t id) {
  for (size_t i = 0; i < groupiconf.size(); i++)
    if (groupiconf[i].wri == id) return int(i);
  return -1;
}

// The id "ico.dtt" records: the scanned icon's, else the one the file gave.
int32_t groupIconIdOf(const _brushgroup& g) {
  return g.icon >= 0 && size_t(g.icon) < groupiconf.size() ? groupiconf[size_t(g.icon)].wri : g.iconId;
}

void dirtyPanel() {
  if (wnd) wnd[WND_BRUSHES].redraw = 1;
}

}  // namespace

void _brgroups::clear() {
  categories.clear();
  separators.clear();
  count = 0;
}

bool _brgroups::readIconFile(int k, FILE* f) {
  if (k < 0 || k >= int(categories.size()) || !f) return false;
  int32_t version = 0, id = 0, arrange = 0;
  // All three header fields must be present; the version is read but not checked.
  if (!readI32(f, version) || !readI32(f, id) || !readI32(f, arrange)) return false;
  // the name's count is checked against the file by the string reader; a bad one keeps the name
  std::wstring name = categories[size_t(k)].name;
  // The name is read only when at least four bytes follow, so a file that ends after the header
  // still succeeds and keeps the old name.
  if (bytesLeft(f) >= 4 && freadWstringFromFile(name, f) == 0) return false;
  // The category is changed only after every read succeeded.
  _brushgroup& g = categories[size_t(k)];
  g.iconId = id;
  // An id that no scanned icon has leaves icon unchanged, while iconId keeps the id so it is
  // written back.
  if (const int i = groupIconIndexOf(id); i >= 0) g.icon = i;
  g.arrange = arrange;
  g.name = name;
  return true;
}

bool _brgroups::loadIconsForBrushgroups(int k, const std::wstring& folder) {
  FILE* f = _wfopen(folder + L"ico.dtt", L"rb");
  if (!f) return false;
  const bool ok = readIconFile(k, f);
  std::fclose(f);
  return ok;
}

bool _brgroups::saveIconForBrushgroup(int k, bool report) {
  if (k < 0 || k >= int(categories.size())) return false;
  Crumb trap("saveIconForBrushgroup");
  const _brushgroup& g = categories[size_t(k)];
  _atomicfile af(appPath(L"Brush/Settings/" + g.dirName + L"/ico.dtt"));
  const int32_t head[3] = {groupIconFileVersion, groupIconIdOf(g), g.arrange};
  // A category without a folder name fails before anything is written.
  bool ok = !g.dirName.empty() && af.write(head, sizeof head);
  // Commit happens only after the name was written, so a failed name write never replaces the old
  // file.
  if (ok) ok = fwriteWstringToFile(g.name, af.f()) > 0 && af.commit();
  if (!ok && report) MessageBoxMy(0, L"Error save ico", L"Error", 0);
  return ok;
}

bool _brgroups::saveIconsForBrushgroups(bool report) {
  bool ok = true;
  // Passing report && ok shows only the first failure; the save call comes before && ok, so every
  // category is still written.
  for (int k = 0; k < int(categories.size()); k++) ok = saveIconForBrushgroup(k, report && ok) && ok;
  return ok;
}

bool _brgroups::readSeparatorsFile(FILE* f) {
  if (!f) return false;
  int32_t version = 0, n = 0;
  bool ok = readI32(f, version) && readI32(f, n);
  // the count must fit the bytes that follow, so a damaged file allocates nothing
  const long left = ok ? bytesLeft(f) : -1;
  // The product is taken in 64 bits so a huge n cannot overflow; e.g. n = 3 needs 12 bytes left.
  ok = ok && n >= 0 && left >= 0 && int64_t(n) * 4 <= left;
  std::vector<_gsep> read;
  if (ok) {
    read.resize(size_t(n));
    for (_gsep& s : read) ok = ok && readI32(f, s.place);
  }
  // Separators are replaced only by a complete read; on failure the old list stays and is only
  // pruned.
  if (ok) separators = std::move(read);
  eraseSameSeparators();
  return ok;
}

bool _brgroups::loadBrushGroupsSeparators() {
  // Cleared first, so a missing or damaged file leaves no separators.
  separators.clear();
  FILE* f = _wfopen(appPath(L"Data/gsep.dat"), L"rb");
  bool ok = false;
  if (f) {
    ok = readSeparatorsFile(f);
    std::fclose(f);
  }
  eraseSameSeparators();
  return ok;
}

bool _brgroups::saveBrushGroupsSeparators(bool report) {
  Crumb trap("saveBrushGroupsSeparators");
  _atomicfile af(appPath(L"Data/gsep.dat"));
  const int32_t head[2] = {groupSeparatorsFileVersion, int32_t(separators.size())};
  bool ok = af.write(head, sizeof head);
  // Once one write fails, the && stops the remaining writes and the commit, so the old file stays.
  for (const _gsep& s : separators) ok = ok && af.write(&s.place, 4);
  ok = ok && af.commit();
  if (!ok && report) MessageBoxMy(0, L"Error save separators", L"Error", 0);
  return ok;
}

void _brgroups::eraseSameSeparators() {
  std::vector<_gsep> kept;
  for (const _gsep& s : separators) {
    // Places run from 0 to count inclusive, count being the place after the last tab.
    if (s.place < 0 || s.place > count) continue;
    if (std::none_of(kept.begin(), kept.end(), [&](const _gsep& k) { return k.place == s.place; })) kept.push_back(s);
  }
  separators = std::move(kept);
}

void _brgroups::addCategorySeparator() {
  const int cur = irf ? irf->curGroup : 0;
  if (cur < 0 || cur >= int(categories.size())) return;
  // The separator goes after the current tab, e.g. a tab at place 2 gets a separator at place 3.
  const int32_t place = categories[size_t(cur)].arrange + 1;
  if (std::any_of(separators.begin(), separators.end(), [&](const _gsep& s) { return s.place == place; })) return;
  separators.push_back({place, 0, 0, 0});
  dirtyPanel();
}

void _brgroups::swapGroup(int d, int t) {
  if (d < 0 || d >= int(categories.size())) return;
  const int o = categories[size_t(d)].arrange;
  // First the gap at the old place o closes, then one opens at t: dragging place 1 to 3 among
  // places 0..3 turns 2 and 3 into 1 and 2, and the dragged tab takes 3.
  for (_brushgroup& g : categories)
    if (g.arrange > o) g.arrange--;
  for (_brushgroup& g : categories)
    if (g.arrange >= t) g.arrange++;
  categories[size_t(d)].arrange = t;
  // Tab places live in each category's ico.dtt, so all of them are rewritten.
  saveIconsForBrushgroups();
  // a separator keeps standing before the same tab
  for (_gsep& s : separators) {
    // Separators between the two places shift one step with their tabs, e.g. moving place 1 to 3
    // turns a separator at 3 into 2.
    if (o < t && s.place > o && s.place <= t) s.place--;
    if (o > t && s.place > t && s.place <= o) s.place++;
  }
  eraseSameSeparators();
  dirtyPanel();
}

int _brgroups::findIdByArrange(int a) const {
  for (size_t k = 0; k < categories.size(); k++)
    if (categories[k].arrange == a) return int(k);
  return -1;
}

void _brgroups::correctArrange() {
  // The first pass keeps each in-range place for the first category holding it; the second gives
  // every other category the lowest free place, e.g. places 0, 0, 5 become 0, 1, 2.
  const int n = int(categories.size());
  std::vector<bool> taken(size_t(n), false), holds(size_t(n), false);
  for (int k = 0; k < n; k++) {
    const int v = categories[size_t(k)].arrange;
    if (v >= 0 && v < n && !taken[size_t(v)]) taken[size_t(v)] = holds[size_t(k)] = true;
  }
  int next = 0;
  for (int k = 0; k < n; k++) {
    if (holds[size_t(k)]) continue;
    while (taken[size_t(next)]) next++;
    categories[size_t(k)].arrange = next;
    taken[size_t(next)] = true;
  }
}

void _brgroups::remakeGroupsBtns() {
  // count is reset from the category list here, before the buttons are made.
  count = int32_t(categories.size());
  firstTabButton = brushPanelFirstTab;
  if (!wnd) return;
  _wnd& W = wnd[WND_BRUSHES];
  W.createStandart(brushPanelFirstTab + count);
  // The panel's own buttons: icons only, and absent (disabled, never placed) until the panel's
  // commands are there.
  const struct {
    int icon;
    bool toggle;
  } own[7] = {{32, false}, {4, false}, {61, true}, {67, false}, {14, false}, {64, true}, {211, true}};
  // These are buttons 3 through 9; the tabs follow at brushPanelFirstTab.
  for (int i = 0; i < 7; i++) {
    _button& b = W.buttons[size_t(3 + i)];
    b.owner = WND_BRUSHES;
    b.noFrame = true;
    b.icon = own[i].icon;
    b.toggle = own[i].toggle;
    b.enabled = false;
  }
  // Tab k is button brushPanelFirstTab + k and is captioned in category index order, not in
  // tab-place order.
  for (int k = 0; k < count; k++) {
    _button& b = W.buttons[size_t(brushPanelFirstTab + k)];
    b.owner = WND_BRUSHES;
    b.toggle = true;
    b.icon = -1;
    b.smallIcon = true;
    b.noFrame = true;
    b.showCaption = true;
    b.caption = categories[size_t(k)].name;
  }
  // A button whose controlIndex is still 0 takes its own position in the list.
  for (size_t i = 0; i < W.buttons.size(); i++)
    if (W.buttons[i].controlIndex == 0) W.buttons[i].controlIndex = int32_t(i);
  dirtyPanel();
}
