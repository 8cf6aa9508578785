// Recent files with their icons.
#pragma once

class _recentfilesN {
 public:
  void init();
  void clearMemoryOnExit();
};

extern _recentfilesN recentN;
