// The action recorder and player (declared in _script.h).
#include "recording/_script.h"

void _script::play() {
  // pending: performs one recorded action
}

void _script::addRecord(int type) {
  // pending: appends an action while recording
}

bool _script::deny() {
  // pending: refuses actions that cannot be recorded while a script is recorded
  return false;
}
