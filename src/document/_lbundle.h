// The layers selected together in the layers panel.
#pragma once

#include <cstdint>
#include <vector>

class _DOCUMENT;

// Invariants after every operation: `arr` is sorted bottom of the stack first; empty means the
// current layer alone; the current layer is the bottom member; a mask is a member only with its
// owner; a member folder has all its content as members.
class _lbundle {
 public:
  std::vector<int32_t> arr;  // members, bottom of the stack first
  bool lockReset = false;    // set while the bundle itself changes the current layer
  int32_t dragId = 0;        // slot where the current drag in the layers panel started

  // Number of members; an empty bundle first becomes the current layer.
  int cnum();
  // The current layer alone (unless lockReset).
  void reset();
  bool layerInBundle(int slot);
  int findNomerInArr(int slot) const;
  // Toggle click: adds the slot with its owner or content, or removes it when it is a member.
  void addToBundle(int slot);
  void removeFromBundle(int slot);
  // Range click: from the clicked layer to the bundle; inside the bundle's span, the current
  // layer alone.
  void addToBundleShift(int slot);
  void changeToBottomLayer();
  bool removeSingleMask();
  void sortByArrange();
  bool isBundleHaveFolder() const;
  // maxSlot and minSlot start as members; on return the highest and the lowest member.
  void getMaxMinLayerArrangeInBundle(int& maxSlot, int& minSlot) const;
  // Adds the chained masks of the members.
  void addMasksToBundle();
  void addMasksToBundle_chainsOnly();
  // Adds every mask of a member, chained or not (delete, reorder and merge do this first).
  void completeWithMasks();
  // Puts the current layer at offsets (tx, ty) and moves every other member by the same amount
  // (undo and redo of a bundle move).
  void undoLayersMove(int tx, int ty);

 private:
  _DOCUMENT* owner() const;
  void addMasks(bool chainsOnly);
};
