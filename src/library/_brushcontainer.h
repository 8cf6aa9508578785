// Brush library files (".tsrbrushes"): one brush, one category or the whole library with the
// tips, textures, icons and packs it uses, as one file; the factory library
// "/Defaults/brushes.tsrbrushes" is such a file. Also the reset of a factory category and the
// full reload of the library and its resources from disk.
//
// Layout, little-endian: int32 142 (skipped by readers), int32 kind (10 one brush, 11 one
// category, 12 every category), then elements to the end of the file, each int32 type, file
// string path (relative to the type's folder), int32 byte count m, m bytes of the file. There is
// no element count and no end marker.
//
// Readers take a path only in its type's shape ("folder/file" for tips, textures, brush icons and
// packs; "file" for category icons; "category/file" for brush files; "category/Dbl/file" for the
// partner of a double brush), every part a plain name (not empty, no separator, no control
// character, not starting with a dot). Other paths and unknown types are dropped; a count that
// runs past the end of the file ends the reading. Elements are copied to their files piece by
// piece, never held whole.
//
// Defined in:
//   _brushcontainer.cpp         element framing, the readers, import and export
//   _brushcontainer-reload.cpp  the category reset and the full reload
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr int32_t brushContainerMagic = 142;
enum BrushContainerKind : int32_t { kContainerBrush = 10, kContainerCategory = 11, kContainerLibrary = 12 };
enum BrushElementType : int32_t {
  kElementForm = 10,
  kElementTexture = 11,
  kElementBrushIcon = 12,
  kElementCategoryIcon = 13,
  kElementPack = 14,
  kElementDat = 21,  // then .cdat 22, .idat 23, .pdat 24
  kElementCategoryFile = 25,
  kElementPartnerDat = 31,  // the partner's .dat 31, .cdat 32, .idat 33, .pdat 34 (35 passed through)
  kElementPartnerLast = 35,
};
// Import modes: add (open dialog), replace all (open dialog), replace all from the factory
// library, first run (factory library, no interface work).
enum BrushImportMode { kImportAdd = 0, kImportReplace = 1, kImportFactory = 2, kImportFirstRun = 3 };
// Import filters: 0 every element, 1 tips, 2 textures, 3 brush icons, 4 category icons, 5 packs,
// 6 brush files.

// Whether a stored path has the shape its element type allows.
bool brushElementPathFits(int32_t type, const std::wstring& path);

// Asks for a file name and writes a container of the kind (10, 11 or 12).
void exportBrushes(int kind);
// Writes the container of the kind to path: the current brush (10), the current category (11) or
// every category (12). False, with a message, when the file could not be written.
bool writeBrushContainer(const std::wstring& path, int kind);
// The elements of the current brush.
bool exportSingleBrush(FILE* file);
// int32 size and the file's bytes; false (nothing written) when the file cannot be read whole.
bool addFileToMainFile(const std::wstring& path, FILE* file);

// Reads a container in the mode with the filter (see above). Replace modes read the whole file
// into a staging folder first and swap it in for "Brush" only when the file read to its end.
void importBrushes(int mode, int filter);
// One element of a category or library container into "Brush"; 0 at the end (or where the file
// is damaged), else 1.
int loadElementFromMainFile(int mode, int filter, FILE* file);
// One element of a single-brush container into the current category; 0 at the end, else 1.
int loadElementFromMainFileSingleBrush(FILE* file);
// Sets the place stored in a brush ".dat" to the entry count of the category, so that the brush
// sorts last; a file that is not of the current version, or too short, is left as it was.
bool resaveBrushArrange(const std::wstring& path, int category);

// Whether the current category's folder is a category of the factory library.
bool findCategoryInDefaultBrushes();
// Puts the current category back as the factory library ships it.
void resetBrushesCategory();
// Reloads the library and every resource from disk, keeping the current brush (by id), the
// current category (by place) and the document's paper texture (by name) where they still exist.
void reloadAllbr();
