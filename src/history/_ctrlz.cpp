// The undo store: records, limits, trimming and the freeing paths.
#include "history/_ctrlz.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "platform/_try.h"

namespace {

// Returns the copy's buffer through tileBufferFree and nulls `data`, so the walks that test `data`
// (slowFree, tileCopiesBytes) skip this entry afterwards.
void freeCopy(_tile& t) {
  tileBufferFree(t.data);
  t.data = nullptr;
  t.full = 0;
}

template <class T>
void releaseVector(std::vector<T>& v) {
  // Swapping with an empty temporary gives back the capacity, which clear() would keep, so
  // capacity-based counts such as heldBytes drop to zero for the vector.
  std::vector<T>().swap(v);
}

// Counts TILE_BYTES for each non-null copy plus the table's own capacity; e.g. 3 entries with 2
// copies and capacity 4 give 2 * TILE_BYTES + 4 * sizeof(_tile).
uint64_t tileCopiesBytes(const std::vector<_tile>& v) {
  uint64_t n = 0;
  for (const _tile& t : v)
    if (t.data) n += TILE_BYTES;
  return n + uint64_t(v.capacity()) * sizeof(_tile);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// _ctrlzbuf

_ctrlzbuf::~_ctrlzbuf() { reset(); }

// The members start out default and empty, so the reset inside the assignment has nothing to free
// here.
_ctrlzbuf::_ctrlzbuf(_ctrlzbuf&& o) noexcept { *this = std::move(o); }

_ctrlzbuf& _ctrlzbuf::operator=(_ctrlzbuf&& o) noexcept {
  // Without this guard, reset would free the copies that the record is about to take over from
  // itself.
  if (this == &o) return *this;
  // This record's own copies and lists are freed before the source's are taken over.
  reset();
  tilesA = std::move(o.tilesA);
  tilesB = std::move(o.tilesB);
  tileList = std::move(o.tileList);
  clipFlags = std::move(o.clipFlags);
  count = o.count;
  x1 = o.x1, y1 = o.y1, x2 = o.x2, y2 = o.y2;
  type = o.type;
  par1 = o.par1, par2 = o.par2, par3 = o.par3, par4 = o.par4;
  par5 = o.par5, par6 = o.par6, par7 = o.par7, par8 = o.par8;
  oldOpacity = o.oldOpacity;
  slot = o.slot;
  extra = std::move(o.extra);
  ints = std::move(o.ints);
  floats = std::move(o.floats);
  texts = std::move(o.texts);
  layerBufs = std::move(o.layerBufs);
  where_ = std::move(o.where_);
  // the moved-from record must not free what it no longer owns
  o.tilesA.clear();
  o.tilesB.clear();
  o.layerBufs.clear();
  // Leaves the source with kind CTRLZ_EMPTY, slot -1 and zeroed parameters, so empty() is true for
  // it.
  o.reset();
  return *this;
}

uint64_t _ctrlzbuf::heldBytes() const {
  uint64_t n = tileCopiesBytes(tilesA) + tileCopiesBytes(tilesB);
  n += uint64_t(tileList.capacity()) * sizeof(int32_t);
  // Both hold bytes, so their capacity is already a byte count.
  n += clipFlags.capacity() + extra.capacity();
  n += uint64_t(ints.capacity()) * sizeof(int32_t) + uint64_t(floats.capacity()) * sizeof(float);
  for (const _mtextbuf& t : texts) {
    n += sizeof(_mtextbuf);
    // Each wstring counts its object size plus its capacity in wchar_t.
    for (const auto& s : t.linesBefore) n += sizeof(s) + s.capacity() * sizeof(wchar_t);
    for (const auto& s : t.linesAfter) n += sizeof(s) + s.capacity() * sizeof(wchar_t);
  }
  for (const _layerbuf& l : layerBufs) {
    n += sizeof(_layerbuf) + tileCopiesBytes(l.tilesBefore) + tileCopiesBytes(l.tilesAfter);
    n += uint64_t(l.indicesBefore.capacity() + l.indicesAfter.capacity()) * sizeof(int32_t);
  }
  // an unordered_map node is about key, value, hash and next pointer; plus the bucket array
  if (where_) n += uint64_t(where_->size()) * 32u + uint64_t(where_->bucket_count()) * 8u;
  return n;
}

// Up to 32 entries are scanned linearly. Larger tables are looked up through `where_`, which is
// built on the first lookup and then reused.
int _ctrlzbuf::findTile(int t) {
  int n = int(tileList.size());
  if (n <= 32) {
    for (int k = 0; k < n; k++)
      if (tileList[size_t(k)] == t) return k;
    return -1;
  }
  // large records (filters, whole layers) look tiles up through a map kept while they fill
  if (!where_ || int(where_->size()) != n) {
    where_ = std::make_unique<std::unordered_map<int32_t, int32_t>>();
    where_->reserve(size_t(n) * 2);
    for (int k = 0; k < n; k++) where_->emplace(tileList[size_t(k)], k);
  }
  auto it = where_->find(t);
  return it == where_->end() ? -1 : it->second;
}

void _ctrlzbuf::noteTile(int t, int entry) {
  // Updates only an existing map. Without one, the next findTile on more than 32 entries builds it
  // from `tileList`. emplace does not overwrite a tile already present.
  if (where_) where_->emplace(t, entry);
}

// After sealing, the tables' capacity is requested down to their size, so heldBytes of a finished
// record counts mostly used entries.
void _ctrlzbuf::seal() {
  where_.reset();
  tilesA.shrink_to_fit();
  tilesB.shrink_to_fit();
  tileList.shrink_to_fit();
}

// The copies are freed before their tables are released, because releasing a table first would
// drop the only pointers to its buffers.
void _ctrlzbuf::reset() {
  for (_tile& t : tilesA) freeCopy(t);
  for (_tile& t : tilesB) freeCopy(t);
  for (_layerbuf& l : layerBufs) {
    for (_tile& t : l.tilesBefore) freeCopy(t);
    for (_tile& t : l.tilesAfter) freeCopy(t);
  }
  releaseVector(tilesA);
  releaseVector(tilesB);
  releaseVector(tileList);
  releaseVector(clipFlags);
  releaseVector(extra);
  releaseVector(ints);
  releaseVector(floats);
  releaseVector(texts);
  releaseVector(layerBufs);
  where_.reset();
  count = 0;
  x1 = y1 = x2 = y2 = 0;
  type = CTRLZ_EMPTY;
  par1 = par2 = par3 = par4 = par5 = par6 = par7 = par8 = 0;
  oldOpacity = 1.0f;
  slot = -1;
}

// ---------------------------------------------------------------------------------------------
// Store

namespace {

// Returns null for a missing document or layer array and for a slot outside 0..LAYER_SLOTS-1, so
// callers given an unset slot such as -1 do nothing.
_layer* slotOf(_DOCUMENT* d, int s) {
  if (!d || !d->layers || s < 0 || s >= LAYER_SLOTS) return nullptr;
  return &d->layers[s];
}

// Replaces NaN or infinite option values before they reach std::clamp.
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

void _ctrlz::ensureBuf() {
  // The record array is made only when the first record is needed, as CTRLZ_RECORDS empty records.
  if (!buf) buf = std::make_unique<_ctrlzbuf[]>(CTRLZ_RECORDS);
}

// Free entries carry row -1, which is why every caller range-checks r before asking.
int _ctrlz::parkedAt(int r) const {
  for (int q = 0; q < CTRLZ_SLOW_QUEUE; q++)
    if (slowQueue[q].row == r) return q;
  return -1;
}

// Frees table entries of record r from `entry` on; stops after CTRLZ_SLOW_BATCH copies.
// True when the walk reached the end.
bool _ctrlz::slowFree(int r, int& entry) {
  _ctrlzbuf& b = buf[r];
  // One `entry` indexes both tables together, and the walk runs to the longer one. drop skips
  // entries that are past a table's end or that hold no copy.
  size_t n = std::max(b.tilesA.size(), b.tilesB.size());
  int freed = 0;
  auto drop = [&freed](std::vector<_tile>& v, size_t k) {
    if (k < v.size() && v[k].data) {
      freeCopy(v[k]);
      freed++;
    }
  };
  while (size_t(entry) < n) {
    size_t k = size_t(entry++);
    drop(b.tilesA, k);
    drop(b.tilesB, k);
    // Example: two 300-entry tables that are full free 2 copies per entry, so the batch of 101 is
    // reached after 51 entries (102 copies). The walk then returns false with entry 51, and the
    // next tick resumes from there.
    if (freed >= CTRLZ_SLOW_BATCH) return size_t(entry) >= n;
  }
  return true;
}

// Completes every parked free at once. Without a record array, only the queue entries are cleared.
void _ctrlz::finishSlowQueue() {
  if (!buf) {
    for (auto& q : slowQueue) q = _ctrlzslow{};
    return;
  }
  for (auto& q : slowQueue) {
    if (q.row < 0) continue;
    int r = q.row;
    // The entry is freed before the reset, so parkedAt no longer finds the row.
    q = _ctrlzslow{};
    buf[r].reset();
  }
}

void _ctrlz::freeTileCopies(_ctrlzbuf& b) {
  // Frees the copies but keeps the tables at their length, each entry now holding null data.
  for (_tile& t : b.tilesA) freeCopy(t);
  for (_tile& t : b.tilesB) freeCopy(t);
}

void _ctrlz::clearLayer(int s) {
  _layer* l = slotOf(docOf(this), s);
  if (!l) return;
  l->freeAllTiles();
  l->calculateMinmaxtileAll();
  // Sets `deleted` to 2. The freeing paths clear a slot only while `deleted` is 1, so a layer
  // cleared here is not cleared a second time.
  l->deleted = 2;
}

void _ctrlz::clearLayBuf(int r) {
  if (!buf || r < 0 || r >= CTRLZ_RECORDS) return;
  _ctrlzbuf& b = buf[r];
  for (_layerbuf& l : b.layerBufs) {
    for (_tile& t : l.tilesBefore) freeCopy(t);
    for (_tile& t : l.tilesAfter) freeCopy(t);
  }
  releaseVector(b.layerBufs);
}

void _ctrlz::removeLayersMemoryFromBundle(int r) {
  Crumb trail("removeLayersMemoryFromBundle");
  if (!buf || r < 0 || r >= CTRLZ_RECORDS) return;
  _ctrlzbuf& b = buf[r];
  _DOCUMENT* d = docOf(this);
  if (b.type != CTRLZ_STRUCTURE || !d || !d->layers) return;
  // `ints` holds 8 ints per slot from index 0 and again from 2400. A shorter list would make the
  // reads at 2400 + 8 * s run past its end.
  if (b.ints.size() < size_t(2400 + 8 * LAYER_SLOTS)) return;
  for (int s = 0; s < LAYER_SLOTS; s++)
    if (d->layers[s].arrange < 0 && b.ints[size_t(8 * s)] != b.ints[size_t(2400 + 8 * s)])
      clearLayer(s);
}

// What every freeing path releases besides the tile copies.
static void releaseKindData(_ctrlz& h, int r) {
  // Shared by deleteBuf and deleteBufFast. It frees the record's texts, its other kind data and
  // any layer slot the record alone keeps, but not its tile copies.
  _ctrlzbuf& b = h.buf[r];
  releaseVector(b.texts);
  if (b.type == CTRLZ_SELECTION) releaseVector(b.extra);
  if (b.type == CTRLZ_NEW_LAYER) {
    // a new layer that was undone lives only in this record
    _DOCUMENT* d = docOf(&h);
    _layer* l = slotOf(d, b.par3);
    if (l && l->deleted == 1) h.clearLayer(b.par3);
  }
  // This must run before `ints` is released on the next line, because removeLayersMemoryFromBundle
  // reads the snapshots held there.
  if (b.type == CTRLZ_STRUCTURE) h.removeLayersMemoryFromBundle(r);
  releaseVector(b.ints);
  h.clearLayBuf(r);
}

void _ctrlz::deleteBufFast(int r) {
  Crumb trail("deleteBufFast");
  if (!buf || r < 0 || r >= CTRLZ_RECORDS) return;
  // deleteBuf already released a parked record's kind data. Clearing its queue entry here stops
  // deleteBufSlow from resuming on the record after it has been reset.
  int q = parkedAt(r);
  if (q >= 0) {
    // its kind data went with the parking; only copies are left
    slowQueue[q] = _ctrlzslow{};
    buf[r].reset();
    return;
  }
  // An empty record is still reset, because tables left in it would go on being counted by
  // memoryBytes.
  if (buf[r].empty()) {
    buf[r].reset();
    return;
  }
  releaseKindData(*this, r);
  buf[r].reset();
}

void _ctrlz::deleteBufDop(int r) {
  Crumb trail("deleteBufDop");
  // Parked records are skipped, since deleteBuf already handled their kind data.
  if (!buf || r < 0 || r >= CTRLZ_RECORDS || parkedAt(r) >= 0) return;
  _ctrlzbuf& b = buf[r];
  _DOCUMENT* d = docOf(this);
  if (b.type == CTRLZ_DELETE_LAYER) {
    _layer* l = slotOf(d, b.par3);
    if (l && l->deleted == 1) {
      clearLayer(b.par3);
      // With par5 33, the record also keeps the slot in par4, which is cleared along with par3.
      if (b.par5 == 33) clearLayer(b.par4);
    }
  } else if (b.type == CTRLZ_DELETE_FOLDER) {
    // extra: the folder's slots as int32, par1 of them
    size_t n = std::min(size_t(std::max(b.par1, 0)), b.extra.size() / sizeof(int32_t));
    for (size_t k = 0; k < n; k++) {
      int32_t s = 0;
      // memcpy reads each int32 from the byte vector whatever its alignment. clearLayer ignores
      // slots that slotOf rejects.
      std::memcpy(&s, b.extra.data() + k * sizeof(int32_t), sizeof(s));
      clearLayer(s);
    }
    releaseVector(b.extra);
  } else if (b.type == CTRLZ_SELECTION) {
    releaseVector(b.extra);
  }
  releaseVector(b.texts);
}

void _ctrlz::deleteBuf(int r) {
  Crumb trail("deleteBuf");
  if (!buf || r < 0 || r >= CTRLZ_RECORDS || parkedAt(r) >= 0) return;
  if (buf[r].empty()) {
    buf[r].reset();
    return;
  }
  // Kind data is released at once. The tile copies are freed in batches of CTRLZ_SLOW_BATCH, and a
  // record that is not finished after the first batch is parked with its resume entry.
  releaseKindData(*this, r);
  int entry = 0;
  if (!slowFree(r, entry)) {
    for (auto& q : slowQueue)
      if (q.row < 0) {
        q.row = r;
        q.resume = entry;
        return;
      }
    // queue full: the record goes at once
  }
  buf[r].reset();
}

void _ctrlz::deleteBufSlow() {
  Crumb trail("deleteBufSlow");
  if (!buf) return;
  _DOCUMENT* d = docOf(this);
  // Nothing is freed while a stroke is active.
  if (d && d->canvas.strokeActive.load() != 0) return;
  for (auto& q : slowQueue) {
    if (q.row < 0) continue;
    int r = q.row;
    // For a record parked by deleteBuf, `ints` and the layer buffers are already released, so
    // these calls then find nothing to free.
    releaseVector(buf[r].ints);
    clearLayBuf(r);
    if (slowFree(r, q.resume)) {
      buf[r].reset();
      q = _ctrlzslow{};
    }
    // Only the first parked record advances, by at most one batch per call.
    return;
  }
}

void _ctrlz::clearAllCtrlzMemory() {
  // Parked frees are finished first, because deleteBufDop would otherwise skip those rows.
  finishSlowQueue();
  if (buf) {
    // The loop runs through `top`, so the redo tail is freed too.
    for (int r = 0; r <= top && r < CTRLZ_RECORDS; r++) {
      if (buf[r].empty()) continue;
      deleteBufDop(r);
      deleteBufFast(r);
    }
    buf.reset();
  }
  num = top = first = 0;
  // 60 is the same value `size` starts with.
  size = 60;
  clearAllRequest = 0;
}

// ---------------------------------------------------------------------------------------------
// Limits

uint64_t _ctrlz::recordBytes(int r) const {
  if (!buf || r < 0 || r >= CTRLZ_RECORDS) return 0;
  const _ctrlzbuf& b = buf[r];
  uint64_t held = b.heldBytes();
  _DOCUMENT* d = docOf(this);
  // The canvas area in pixels, or 0 without a document. For a 1000 x 800 canvas, a layer-keeping
  // record counts held bytes plus 1,600,000.
  uint64_t wh = d ? uint64_t(std::max(d->canvas.width, 0)) * uint64_t(std::max(d->canvas.height, 0))
                  : 0;
  switch (b.type) {
    case CTRLZ_DELETE_LAYER:
    case CTRLZ_NEW_LAYER:
    case CTRLZ_DELETE_FOLDER:
      // the record keeps a layer slot alive that the document no longer shows
      return held + wh * 2;
    case CTRLZ_SELECTION: {
      // The span from par3 to par1 is clamped between a tenth of the canvas area and the whole
      // area. With an area of 800,000, a span of 5,000 counts as 80,000, unless the held bytes are
      // larger.
      uint64_t a = b.par3 >= 0 && b.par1 > b.par3 ? uint64_t(b.par1 - b.par3) : 0;
      a = std::clamp<uint64_t>(a, wh / 10, wh);
      return std::max(held, a);
    }
    default:
      return held;
  }
}

uint64_t _ctrlz::memoryBytes() const {
  if (!buf) return 0;
  uint64_t n = uint64_t(CTRLZ_RECORDS) * sizeof(_ctrlzbuf);
  for (int r = 0; r < CTRLZ_RECORDS; r++)
    if (!buf[r].empty() || !buf[r].tilesA.empty() || !buf[r].tilesB.empty())
      n += buf[r].heldBytes();
  return n;
}

bool _ctrlz::joinedToPrevious(int r) const {
  if (!buf || r < 1 || r >= CTRLZ_RECORDS) return false;
  const _ctrlzbuf& a = buf[r - 1];
  const _ctrlzbuf& b = buf[r];
  if (a.empty() || b.empty()) return false;
  // undoing b also undoes a
  switch (b.type) {
    case CTRLZ_MOVE_LAYER:
      if ((a.type == CTRLZ_STRUCTURE && a.par5 == -23) || (a.type == CTRLZ_NEW_LAYER && a.par7 == 1))
        return true;
      break;
    case CTRLZ_DELETE_LAYER:
    case CTRLZ_MERGE_BUNDLE:
      if (b.par5 == -4) return true;
      break;
    case CTRLZ_MERGE_DOWN:
    case CTRLZ_TRANSFORM_APPLY:
    case CTRLZ_QMASK_ENTER:
      return true;
    case CTRLZ_SELECTION:
      if (r >= 2 && (b.par5 == 22 || b.par5 == 3 || b.par5 == 44 || b.par7 == 333 ||
                     (a.type == CTRLZ_NEW_LAYER && b.par5 == 33)))
        return true;
      break;
    case CTRLZ_TRANSFORM_START:
      if (a.type == CTRLZ_SELECTION && a.par5 == 3) return true;
      break;
    case CTRLZ_MOVE_BUNDLE:
      if (a.type == CTRLZ_STRUCTURE && a.par5 == -23) return true;
      break;
    case CTRLZ_STRUCTURE:
      if (b.par5 == -33) return true;
      break;
    case CTRLZ_MERGE_PAIR:
      if (b.par3 == 1) return true;
      break;
    case CTRLZ_TEXT:
      if (!b.texts.empty() && b.texts[0].newLayer) return true;
      break;
    case CTRLZ_QMASK_EXIT:
      // replayed with the selection before it whenever that selection is active afterwards
      if (a.type == CTRLZ_SELECTION) return true;
      break;
    default:
      break;
  }
  // redoing a also redoes b
  switch (a.type) {
    case CTRLZ_PIXELS:
      if (b.type == CTRLZ_SELECTION && b.par5 == 22) return true;
      break;
    case CTRLZ_DELETE_LAYER:
      if (b.type == CTRLZ_MERGE_DOWN) return true;
      break;
    case CTRLZ_NEW_LAYER:
      if ((b.type == CTRLZ_MOVE_LAYER && a.par7 == 1) || (b.type == CTRLZ_SELECTION && b.par5 == 33) ||
          b.type == CTRLZ_TEXT || a.par7 == 333)
        return true;
      break;
    case CTRLZ_SELECTION:
      if ((b.type == CTRLZ_TRANSFORM_START && a.par5 == 3) || a.par5 == 45 || a.par7 == 444 ||
          a.par7 == 333)
        return true;
      break;
    case CTRLZ_TRANSFORM_START:
      if (b.type == CTRLZ_TRANSFORM_APPLY) return true;
      break;
    case CTRLZ_TRANSFORM_APPLY:
      if (b.par5 == 3) return true;
      break;
    case CTRLZ_STRUCTURE:
      if (a.par5 == -23 && (b.type == CTRLZ_MOVE_LAYER || b.type == CTRLZ_MOVE_BUNDLE)) return true;
      break;
    case CTRLZ_MERGE_BUNDLE:
      return true;
    case CTRLZ_MERGE_PAIR:
      if (a.par3 == 0) return true;
      break;
    case CTRLZ_TEXT_RASTERIZE:
      if (a.par5 == -5) return true;
      break;
    default:
      break;
  }
  // inside a step of chain codes 45 .. 44: its opener at or before r - 1, its closer at or after r
  int opener = -1;
  // The walk looks back through at most CTRLZ_STEP_RECORDS - 1 records for an opener. Meeting a
  // closer first means r lies after a finished step.
  for (int k = r - 1; k >= 0 && k > r - CTRLZ_STEP_RECORDS && opener < 0; k--) {
    if (buf[k].closesStep()) return false;
    if (buf[k].opensStep()) opener = k;
  }
  // Example: an opener at 10 and a closer at 13. For r 12, the walk back finds the opener at 10,
  // and the walk forward meets the closer at 13, so the result is true. For r 14, the walk back
  // meets the closer at 13 first, so the result is false.
  for (int k = r; opener >= 0 && k < CTRLZ_RECORDS && k < opener + CTRLZ_STEP_RECORDS; k++) {
    if (buf[k].closesStep()) return true;
    if (buf[k].opensStep()) return false;
  }
  return false;
}

// Frees the oldest records down to the limits. Unlike a plain count, the cut only falls between
// user steps, and the step of the newest record is always kept whole: a chain code may still be
// written into the next record, and a half-trimmed step would undo only part of a change.
void _ctrlz::trim() {
  // When no record is in force, there is nothing to trim.
  if (num <= first) {
    size = 1;
    return;
  }
  float stepsF = finiteOr(opt.undoSteps.max, 150.0f);
  float memF = finiteOr(opt.undoMemory.max, 800.0f);
  // Steps are clamped to 2..300 and memory to 50..1500 MiB. The default of 800 gives 838,860,800
  // bytes.
  int steps = int(std::clamp(stepsF, 2.0f, 300.0f));
  uint64_t limit = uint64_t(std::clamp(memF, 50.0f, 1500.0f)) * 1024u * 1024u;
  int maxOld = steps - 1;

  int cut = first;
  uint64_t sum = 0;
  // The sum runs from the newest record back. The cut falls just after the first record that
  // passes either limit. Example: num 200, first 0, 150 steps (maxOld 149): at r 50, num - r is
  // 150, so cut is 51 and records 51..199 are kept.
  for (int r = num - 1; r >= first; r--) {
    sum += recordBytes(r);
    if (num - r > maxOld || sum > limit) {
      cut = r + 1;
      break;
    }
  }
  int newest = num - 1;
  while (newest > first && joinedToPrevious(newest)) newest--;
  cut = std::min(cut, newest);
  while (cut > first && cut < num && joinedToPrevious(cut)) cut++;
  // The records below the cut are freed, with deleteBufDop clearing their kept layer slots before
  // deleteBuf frees the rest.
  for (int r = cut - 1; r >= first; r--) {
    deleteBufDop(r);
    deleteBuf(r);
  }
  first = std::max(first, cut);
  size = std::max(1, num - first);
}

// Moves the kept records down to index 0 so that the history never runs out of records.
void _ctrlz::compact() {
  // Parked rows are record indices that the shift would invalidate, so they are finished first.
  finishSlowQueue();
  if (first <= 0) return;
  int shift = first;
  // Each move assignment empties its source, so the slots left above the new `top` hold empty
  // records.
  for (int r = first; r <= top && r < CTRLZ_RECORDS; r++) buf[r - shift] = std::move(buf[r]);
  num -= shift;
  top -= shift;
  first = 0;
}

bool _ctrlz::standart() {
  Crumb trail("standart");
  ensureBuf();
  _DOCUMENT* d = docOf(this);
  if (d) d->markModified();
  // The record just completed is sealed, which drops its lookup map and trims its tables.
  if (num > 0 && num - 1 < CTRLZ_RECORDS) buf[num - 1].seal();
  if (top >= num) {
    // A new record discards the redo tail num..top.
    for (int r = num; r <= top && r < CTRLZ_RECORDS; r++) deleteBufFast(r);
  }
  top = num;
  trim();
  // Compacting at CTRLZ_COMPACT_AT keeps the next record index within the CTRLZ_RECORDS array.
  if (num >= CTRLZ_COMPACT_AT) compact();
  return true;
}
