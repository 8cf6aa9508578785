// Temporary tools held by a shortcut key.
#pragma once

class _holdkeys {
 public:
  void calculate();
};

extern _holdkeys holdkeys;
