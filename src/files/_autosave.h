// Autosave and crash recovery: timed own-format copies of the current document, optional JPEG
// snapshots (drawing steps), timed workspace saves, and the "Data/cr.dat" marker that lets the next
// start offer the last autosave after a crash.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "files/_options.h"

// The stored settings (`autosaveOn`, `autosaveMinutes`, the folders, the kept-file counts, the
// snapshot settings) are the `_optautosave` part, taken over from the options at start-up.
class _autosave : public _optautosave {
 public:
  // The running background save is an autosave: it does not mark the document saved. Raised on
  // the main thread before the saver starts, cleared by the saver when it ends.
  std::atomic<bool> isAutosaving{false};
  float autosaveTime = 0;   // ms counted towards the next autosave
  float workspaceTime = 0;  // ... the next workspace save
  float scriptTime = 0;     // ... the next script autosave
  float snapshotTime = 0;   // ... the next snapshot
  std::wstring lastAutosavePath;

  // Milliseconds of a steady clock; empty: timeGetTime. Tests script it.
  std::function<int64_t()> clock;

  // Once per drawn frame: the crash question on the 30th call, then the timed saves.
  void calculate();
  // True when nothing is under way that a save of the current document would disturb.
  bool documentIdle() const;

  // The autosave folder (false) or the snapshot folder (true), ending in "/".
  std::wstring getPath(bool steps) const;
  // The same folder shortened for display.
  std::wstring getPathCut(bool steps) const;

  void saveFile();
  void step_saveFile();
  void saveScriptFile();
  // Deletes the oldest autosaves (or snapshots) so that one more keeps the folder at its count.
  // Only files named as this program names them are touched, and the newest one always stays.
  void deleteOldFiles(bool steps);

  void saveCrash(bool pending);
  void loadCrash();
  void loadScriptCrash();
  void deleteScriptFile();
  // Lets the user pick a custom folder, taken only when a file can be created in it.
  void chooseCustomFolder(bool steps);

  // Any own-format or PSD save, on any thread, starts the autosave interval again.
  void resetTimer() { timerReset.store(true); }

  // The document's name for autosave and snapshot files: without its extension, as one safe
  // file-name component.
  static std::wstring baseName(const std::wstring& docName);
  // Whether a file name has the form base + " " + time text + ext that saveFile and
  // step_saveFile give.
  static bool isOwnFileName(const std::wstring& name, const std::wstring& ext);

  // The timer's memory: the previous frame time and the frame counter of the crash question.
  void restartTimer() {
    frameCalls = 0;
    clockStarted = false;
  }

 private:
  std::atomic<bool> timerReset{false};
  int frameCalls = 0;
  bool clockStarted = false;
  int64_t previousMs = 0;
  int64_t nowMs() const;
};

extern _autosave autosave;

// Path of the crash marker in the profile folder, and its reader: false for a foreign or damaged
// marker (a string count past the end included).
std::wstring crashMarkerPath();
bool readCrashMarker(FILE* f, bool& pending, std::wstring& path);
