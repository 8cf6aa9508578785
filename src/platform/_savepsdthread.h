// Background document saver: the hand-shake between the writer thread and everything else.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class _savepsdthread {
 public:
  std::atomic<int32_t> busy{0};             // a background save runs
  std::atomic<int32_t> renderDataInUse{0};  // the writer still reads the document's render data
  std::atomic<int32_t> docSaving{-1};       // document being saved, -1 none
  std::atomic<int32_t> layerSaving{-1};     // layer slot being written, -1 none
  std::atomic<int32_t> layerBusy{0};        // the main thread changes pixels of a layer
  std::atomic<int32_t> saveProgress{0};     // layers written by the running save
  // The last background save failed (the document stays modified); takeFailure reads and clears.
  std::atomic<int32_t> failed{0};
  int32_t format = 1;                       // 1 own format, 0 PSD
  std::wstring path;

  _savepsdthread() = default;
  ~_savepsdthread();
  _savepsdthread(const _savepsdthread&) = delete;
  _savepsdthread& operator=(const _savepsdthread&) = delete;

  // Starts saving the current document to p on the writer thread in the format chosen by
  // `format`; nothing while a save runs.
  void savePsd_inBackground(const std::wstring& p);
  // Waits until a background save of the current document has ended.
  void waitForFileSaving();
  // Waits until any background save has ended.
  void waitForFileSaving_withHDD();
  // Waits until the writer has released the render data.
  void waitForRenderdataRelease();
  // Waits while the writer is on the current layer of the current document.
  void waitForDclRelease();
  // Before undo record `record` of document docIndex is replayed: waits for a save of that
  // document to end unless the record's kind cannot touch what the save reads.
  void waitForUndo(int record, int docIndex);
  // True once after a background save failed.
  bool takeFailure() { return failed.exchange(0) != 0; }

 private:
  std::thread worker_;
  void joinFinished();
};
