// The tile buffer pool: huge-page slabs of 32 tile buffers, each slab with a mask of its free ones.
#include "document/_tilepool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "document/_layer.h"

#if defined(__SANITIZE_ADDRESS__)
#define TS_TILEPOOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TS_TILEPOOL_BYPASS 1
#endif
#endif

namespace {

constexpr size_t TILES_PER_SLAB = _tilepool::SLAB_BYTES / TILE_BYTES;
static_assert(TILES_PER_SLAB == 32, "a slab's free mask is one 32-bit word");
constexpr uint32_t ALL_FREE = 0xFFFFFFFFu;

[[noreturn]] void foreignBuffer(const void* p) {
  std::fprintf(stderr, "tile pool: %p was not handed out by the pool, or was given back twice\n", p);
  std::abort();
}

}  // namespace

_tilepool::~_tilepool() {
  for (auto& s : slabs_) munmap(reinterpret_cast<void*>(s.first), SLAB_BYTES);
}

uint8_t* _tilepool::newSlab() {
  // Twice the size, then the unaligned head and tail cut off, leaves one aligned slab.
  void* raw = mmap(nullptr, 2 * SLAB_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t r = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t base = (r + SLAB_BYTES - 1) & ~uintptr_t(SLAB_BYTES - 1);
  if (base > r) munmap(raw, base - r);
  if (r + 2 * SLAB_BYTES > base + SLAB_BYTES)
    munmap(reinterpret_cast<void*>(base + SLAB_BYTES), r + 2 * SLAB_BYTES - (base + SLAB_BYTES));
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(base), SLAB_BYTES, MADV_HUGEPAGE);  // advice only
#endif
  slabs_[base].freeMask = ALL_FREE;
  partial_.push_back(base);
  emptySlabs_++;
  return reinterpret_cast<uint8_t*>(base);
}

uint8_t* _tilepool::take() {
  std::lock_guard<std::mutex> g(lock_);
  if (partial_.empty()) newSlab();
  // Every slab in partial_ has a free tile; the last one given to is the warmest in cache.
  const uintptr_t base = partial_.back();
  Slab& s = slabs_.at(base);
  if (s.freeMask == ALL_FREE) emptySlabs_--;
  const int i = __builtin_ctz(s.freeMask);
  s.freeMask &= ~(1u << i);
  if (s.freeMask == 0) partial_.pop_back();
  inUse_++;
  return reinterpret_cast<uint8_t*>(base + size_t(i) * TILE_BYTES);
}

void _tilepool::give(uint8_t* p) {
  if (!p) return;
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  const uintptr_t base = a & ~uintptr_t(SLAB_BYTES - 1);
  std::lock_guard<std::mutex> g(lock_);
  auto it = slabs_.find(base);
  if (it == slabs_.end() || (a - base) % TILE_BYTES != 0) foreignBuffer(p);
  Slab& s = it->second;
  const uint32_t bit = 1u << ((a - base) / TILE_BYTES);
  if (s.freeMask & bit) foreignBuffer(p);
  if (s.freeMask == 0) partial_.push_back(base);
  s.freeMask |= bit;
  inUse_--;
  if (s.freeMask != ALL_FREE) return;
  if (++emptySlabs_ <= keepSlabs_) return;
  munmap(reinterpret_cast<void*>(base), SLAB_BYTES);
  slabs_.erase(it);
  partial_.erase(std::find(partial_.begin(), partial_.end(), base));
  emptySlabs_--;
}

size_t _tilepool::slabs() const {
  std::lock_guard<std::mutex> g(lock_);
  return slabs_.size();
}

size_t _tilepool::inUse() const {
  std::lock_guard<std::mutex> g(lock_);
  return inUse_;
}

#ifdef TS_TILEPOOL_BYPASS
// Under AddressSanitizer every tile is its own allocation, so overruns between neighbouring
// tiles, use after free and leaked tiles are still reported. They come from malloc, so a tile
// freed with delete[] (or a new[] buffer given back here) is reported as a mismatch.
uint8_t* tileBufferNew(bool clear) {
  void* p = clear ? std::calloc(1, TILE_BYTES) : std::malloc(TILE_BYTES);
  if (!p) throw std::bad_alloc();
  return static_cast<uint8_t*>(p);
}
void tileBufferFree(uint8_t* p) { std::free(p); }
#else
namespace {
_tilepool& tilePool() {
  static _tilepool* pool = new _tilepool;  // never destroyed: layers of globals free tiles at exit
  return *pool;
}
}  // namespace

uint8_t* tileBufferNew(bool clear) {
  uint8_t* p = tilePool().take();
  if (clear) std::memset(p, 0, TILE_BYTES);
  return p;
}
void tileBufferFree(uint8_t* p) { tilePool().give(p); }
#endif
