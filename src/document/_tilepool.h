// Pixel buffers of tiles (TILE_BYTES each): layers, undo records and copies all take and give
// them here, so a buffer freed by one (a history step dropped, a layer deleted) serves the next
// without the kernel faulting in and zeroing fresh pages. Every tile buffer must come from
// tileBufferNew and go back through tileBufferFree; never new[]/delete[] one.
//
// Defined in _tilepool.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

// A buffer of TILE_BYTES, zeroed when `clear`; throws std::bad_alloc when memory runs out.
uint8_t* tileBufferNew(bool clear);
// Gives a buffer back (null is ignored).
void tileBufferFree(uint8_t* p);

// Buffers are cut from slabs of one 2 MiB huge page (32 tiles), asked for in huge pages so a new
// slab costs one page fault instead of 512. A slab whose tiles are all free goes back to the
// system once more than `keepBytes` of free slabs are held.
class _tilepool {
 public:
  static constexpr size_t SLAB_BYTES = size_t(2) << 20;
  static constexpr size_t DEFAULT_KEEP_BYTES = size_t(256) << 20;

  explicit _tilepool(size_t keepBytes = DEFAULT_KEEP_BYTES) : keepSlabs_(keepBytes / SLAB_BYTES) {}
  ~_tilepool();
  _tilepool(const _tilepool&) = delete;
  _tilepool& operator=(const _tilepool&) = delete;

  uint8_t* take();  // not cleared; throws std::bad_alloc
  void give(uint8_t* p);

  // For tests and the memory figures: slabs mapped, and buffers handed out.
  size_t slabs() const;
  size_t inUse() const;

 private:
  struct Slab {
    uint32_t freeMask = 0;  // bit i: tile i of the slab is free
  };
  uint8_t* newSlab();  // with the lock held

  mutable std::mutex lock_;
  std::unordered_map<uintptr_t, Slab> slabs_;  // by base address
  std::vector<uintptr_t> partial_;             // slabs that may have a free tile
  size_t emptySlabs_ = 0;                      // slabs with every tile free
  size_t inUse_ = 0;
  size_t keepSlabs_;
};
