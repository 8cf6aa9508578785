// Brush icons.
#pragma once

class _brprev {
 public:
  int count = 0;
  // Persistent id of icon `index`, and the index of the icon with id `id` (0 when none).
  int idOf(int index) const;
  int indexOfId(int id) const;
};

extern _brprev brprev;
