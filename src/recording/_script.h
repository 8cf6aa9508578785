// The action recorder and player.
#pragma once
#include <initializer_list>
#include <vector>

class _script {
 public:
  int state = 1;  // 3 recording, 1 stopped, 0 playing
  std::vector<int> iparams;
  std::vector<float> fparams;
  void play();
  void addRecord(int type);
  bool deny();
};

extern _script* script;

// An action record of `type` with its integer parameters.
inline void addActionRecord(int type, std::initializer_list<int> ints) {
  if (!script) return;
  script->iparams.assign(ints);
  script->addRecord(type);
}

// Action record 8, a layer operation: its code first, then its parameters.
inline void addLayerRecord(std::initializer_list<int> ints, std::initializer_list<float> floats = {}) {
  if (!script) return;
  script->iparams.assign(ints);
  script->fparams.assign(floats);
  script->addRecord(8);
}
