// Background document saver: the hand-shake between the writer thread and everything else.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class _savepsdthread {
 public:
  std::atomic<int32_t> busy{0};             // a background save runs
  std::atomic<int32_t> renderDataInUse{0};  // the writer still reads the document's render data
  std::atomic<int32_t> docSaving{-1};       // document being saved, -1 none
  std::atomic<int32_t> layerSaving{-1};     // layer slot being written, -1 none
  std::atomic<int32_t> layerBusy{0};        // the main thread changes pixels of a layer
  int32_t format = 1;                       // 1 own format, 0 PSD
  std::wstring path;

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
};
