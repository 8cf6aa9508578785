// Autosave and crash recovery.
#pragma once

class _autosave {
 public:
  float interval = 10.0f;
  void saveCrash(bool crashed);
  void deleteScriptFile();
};

extern _autosave autosave;
