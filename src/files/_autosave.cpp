// Autosave and crash recovery (declared in _autosave.h).
#include "files/_autosave.h"

void _autosave::saveCrash(bool crashed) {
  // pending: writes the crash marker
}

void _autosave::deleteScriptFile() {
  // pending: deletes the autosaved script
}
