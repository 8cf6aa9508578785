#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "document/_layer.h"

// A given-back buffer is handed out again before any new memory is mapped, and slabs whose tiles
// are all free are kept up to the pool's limit, then unmapped.
TEST(TilePool, ReusesFreedBuffersAndReturnsEmptySlabsPastItsLimit) {
  _tilepool pool(_tilepool::SLAB_BYTES);  // keeps one empty slab
  std::vector<uint8_t*> first;
  for (int i = 0; i < 32; i++) first.push_back(pool.take());
  EXPECT_EQ(pool.slabs(), 1u);
  std::set<uint8_t*> distinct(first.begin(), first.end());
  EXPECT_EQ(distinct.size(), 32u);
  for (uint8_t* p : first) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % TILE_BYTES, 0u);
    std::memset(p, 0xAB, TILE_BYTES);  // every byte of every buffer is writable
  }
  uint8_t* second = pool.take();  // the first slab is full
  EXPECT_EQ(pool.slabs(), 2u);

  pool.give(first[7]);
  EXPECT_EQ(pool.take(), first[7]) << "the warm buffer comes back first";

  for (uint8_t* p : first) pool.give(p);
  EXPECT_EQ(pool.slabs(), 2u) << "one empty slab is within the limit";
  pool.give(second);
  EXPECT_EQ(pool.slabs(), 1u) << "the second empty slab goes back to the system";
  EXPECT_EQ(pool.inUse(), 0u);

  uint8_t* again = pool.take();  // from the kept slab, no new mapping
  EXPECT_EQ(pool.slabs(), 1u);
  pool.give(again);
}

TEST(TilePoolDeathTest, RefusesBuffersItDidNotHandOut) {
  _tilepool pool;
  uint8_t* p = pool.take();
  std::vector<uint8_t> foreign(TILE_BYTES);
  EXPECT_DEATH(pool.give(foreign.data()), "not handed out by the pool");
  EXPECT_DEATH(pool.give(p + 4), "not handed out by the pool");
  pool.give(p);
  EXPECT_DEATH(pool.give(p), "given back twice");
}

// Tiles are made and freed from worker threads at once (decoding bands, painting jobs): no buffer
// is ever handed to two owners.
TEST(TilePool, ThreadsNeverShareABuffer) {
  _tilepool pool(0);
  std::vector<std::thread> threads;
  std::atomic<int> clashes{0};
  for (int t = 0; t < 8; t++)
    threads.emplace_back([&, t] {
      std::vector<uint8_t*> mine;
      for (int round = 0; round < 200; round++) {
        for (int k = 0; k < 5; k++) {
          uint8_t* p = pool.take();
          std::memset(p, t + 1, 64);
          mine.push_back(p);
        }
        for (uint8_t* p : mine)
          for (int b = 0; b < 64; b++)
            if (p[b] != t + 1) clashes++;
        std::vector<uint8_t*> kept;  // every other buffer goes back, the rest stay held
        for (size_t k = 0; k < mine.size(); k++)
          if (k % 2) kept.push_back(mine[k]);
          else pool.give(mine[k]);
        mine.swap(kept);
      }
      for (uint8_t* p : mine) pool.give(p);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(clashes.load(), 0);
  EXPECT_EQ(pool.inUse(), 0u);
  EXPECT_EQ(pool.slabs(), 0u) << "with no empty slab kept every slab is unmapped";
}
