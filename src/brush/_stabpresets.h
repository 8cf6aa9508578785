// Stabiliser presets.
#pragma once

// Holds no state of its own; load is its only member.
class _stabpresets {
 public:
  void load();
};

extern _stabpresets stabpresets;
