// Brush icons (_brprev.cpp): the square images in the folders of "Brush/Brprevs/" a brush can show
// in the brush list instead of its stroke preview; their import, deletion and folders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One icon.
struct _brprevbuf {
  int32_t frame = 0;        // 1: drawn framed (no alpha, or a clear middle-row edge)
  uint32_t texture = 0;
  int32_t wri = 0;          // persistent id, from the relative path
  int32_t folderIndex = 0;  // into folderNames
  uint8_t present = 0;      // 0 once deleted: the entry keeps its place until the next scan
  std::wstring path;        // folder, "/", file name, under "Brush/Brprevs/"
};

class _brprev {
 public:
  int count = 0;  // scanned and imported icons; icons may hold one more, hidden blank record
  std::vector<_brprevbuf> icons;
  std::vector<std::wstring> folderNames;  // the icon folders in scan order
  int folderCount = 0;

  // The persistent id of icon n, given by the scan or import from its path (0 for no such icon).
  int32_t getWri(int n) const;
  // Index of the first icon with persistent id `id`, 0 when none.
  int findIdByWri(int32_t id) const;
  // Reads icon n's image at a full path into its texture and frame flag; an unreadable file says
  // "cannot load icon" and leaves no texture.
  void loadTexture(const std::wstring& fullPath, int n);

  // Asks for a PNG file and adds it to icon folder `folder` (importPrevFromFile).
  int importNewPrev(int folder);
  // Adds the image file as a new icon of folder `folder` under a free random name: its index, or
  // -1 with "Error reading this file" or the size message (brushIconSizeError) and nothing added.
  int importPrevFromFile(const std::wstring& path, int folder);
  // Deletes icon n after asking, when brushes show it, with their names (eleven at most). Those
  // brushes, and the choice, take the first icon still present. Gives the icon chosen now, or -1
  // when nothing was deleted.
  int deleteCurrentPrev(int n);
  // A new icon folder named `name` (isValidFileName); false when it cannot be made.
  bool createFolderForPrevs(const std::wstring& name);
  // Deletes icon folder `folder` with its icons after asking; never the last folder ("You can
  // not delete last folder"). True when it was deleted.
  bool deletePrevsFolder(int folder);
  // Deletes every texture and empties both lists.
  void destructor();
};

extern _brprev brprev;
