// The action recorder and player.
#pragma once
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
