// Background document saver: the hand-shake between the writer thread and everything else.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <thread>

// Steps of the layer hand-over that tests can stop at to script an interleaving.
enum class HandoverStep {
  EditorRaised,     // the main thread has raised layerBusy and not yet looked at the writer
  WriterPublished,  // the writer has published layerSaving and not yet looked at layerBusy
  WriterEntered,    // the writer reads the layer now
  WriterLeft,       // the writer is done with the layer and about to unpublish it
};

class _savepsdthread {
 public:
  std::atomic<int32_t> busy{0};             // a background save runs
  std::atomic<int32_t> renderDataInUse{0};  // the writer still reads the document's render data
  std::atomic<int32_t> docSaving{-1};       // document being saved, -1 none
  std::atomic<int32_t> layerSaving{-1};     // layer slot being written, -1 none
  // The layer whose pixels the main thread changes (layerKey), 0 none. Raised before the main
  // thread looks at layerSaving, and the writer publishes layerSaving before it looks here, so
  // the two can never both go ahead on one layer.
  std::atomic<int32_t> layerBusy{0};
  std::atomic<int32_t> saveProgress{0};     // layers written by the running save
  // The last background save failed (the document stays modified); takeFailure reads and clears.
  std::atomic<int32_t> failed{0};
  // The last background save wrote its file; finishSave applies that on the main thread.
  std::atomic<int32_t> written{0};
  int32_t format = 1;                       // 1 own format, 0 PSD
  std::wstring path;
  // The document-wide blocks of the file (current layer, rulers, statistics, PSD image
  // resources), taken on the main thread before the writer starts: the main thread keeps
  // changing them while the layers are written.
  std::vector<uint8_t> documentBlocks;
  // Test seam: called at each hand-over step; empty in the program.
  std::function<void(HandoverStep, int slot)> handoverHook;

  _savepsdthread() = default;
  ~_savepsdthread();
  _savepsdthread(const _savepsdthread&) = delete;
  _savepsdthread& operator=(const _savepsdthread&) = delete;

  static int32_t layerKey(int docIndex, int slot) { return docIndex * 1024 + slot + 1; }

  // Starts saving the current document to p on the writer thread in the format chosen by
  // `format`; nothing while a save runs. True when the writer started.
  bool savePsd_inBackground(const std::wstring& p);
  // Starts writing the current document's picture to p as a JPEG snapshot at quality 100; it
  // leaves the document's saved state alone. True when the writer started.
  bool saveJpg_inBackground(const std::wstring& p);
  // Waits, with the progress bar, until a background save of the current document has ended; a
  // save of another document does not hold the current one up.
  void waitForFileSaving();
  // Waits, with the progress bar, until any background save has ended.
  void waitForFileSaving_withHDD();
  // Waits until the writer has released the render data.
  void waitForRenderdataRelease();
  // Waits while the writer reads the layer held in layerBusy.
  void waitForDclRelease();
  // Before undo record `record` of document docIndex is replayed: waits for a save of that
  // document to end unless the record's kind cannot touch what the save reads.
  void waitForUndo(int record, int docIndex);
  // True once after a background save failed.
  bool takeFailure() { return failed.exchange(0) != 0; }
  // Main thread, every frame and after every wait: a finished save marks its document saved
  // when nothing changed in it since the save began.
  void finishSave();

  // Writer side of the hand-over: publishes the layer and backs off while the main thread holds
  // it; leaveLayer when the layer is written.
  void enterLayer(int docIndex, int slot);
  void leaveLayer(int slot);

  // Main-thread side: holds one layer of one document against the writer for its lifetime.
  class LayerEdit {
   public:
    LayerEdit(_savepsdthread& s, int docIndex, int slot);
    ~LayerEdit();
    LayerEdit(const LayerEdit&) = delete;
    LayerEdit& operator=(const LayerEdit&) = delete;

   private:
    _savepsdthread& s_;
    int32_t previous_;
  };

 private:
  std::thread worker_;
  // Main thread only: what the running save started from.
  enum class Job { Psd, Tsd, Jpg };
  bool start(const std::wstring& p, Job job);
  int32_t startDoc_ = -1;
  uint32_t startChanges_ = 0;
  bool marksSaved_ = true;
  void joinFinished();
  void step(HandoverStep s, int slot) {
    if (handoverHook) handoverHook(s, slot);
  }
};
