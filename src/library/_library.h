// Profile folder tree, first-run defaults and the resource scans.
#pragma once
#include <string>

// Run once at every start: the profile tree, and every factory item that is missing.
void createTessaroDefaults();
// The profile's folders: mode 0 the whole tree, 1 all but the workspaces and the brush library,
// 2 the six workspace folders. Existing folders stay; failures are left to later file steps.
void createTessaroFolders(int mode);
// Copies a whole file through a temporary file beside the target. False, with "Error read file"
// or "Error write file" shown and the target as it was, when either side fails.
bool myCopyFile(const std::wstring& source, const std::wstring& target);
// The resource scans (_library-scans.cpp): each lists its collection under "Brush/" in byte order
// of the names (dot names skipped), folder by folder, and gives every file its record and
// persistent id. Form and texture images are left to the background loader while it is on.
// An empty collection is refilled from the factory set once; still empty, it keeps one hidden
// blank record (count 0) so that index 0 always names a record. Empty pack folders are deleted.
void prepareGroupicons();
void prepareBrforms();
void prepareBfpacks();
void prepareTextures();
void prepareGradients();
void prepareBrprev();

// What a reinstall installs from the factory set: one kind of resource.
enum LibraryKind { kKindForms = 1, kKindTextures = 2, kKindBrushIcons = 3, kKindCategoryIcons = 4 };
// Installs the factory resources of one kind; the scans call it once for an empty collection.
extern void (*reinstallLibraryKind)(int kind);

// The brush library (defined in _brushlibrary.cpp). loadBrushes reads every category of
// "Brush/Settings/" into brgroups and every entry into brushf; each plain brush gets its factory
// copy when it has none. A library of fewer than three entries is reinstalled once; an empty one
// gets one brush of factory values.
void loadBrushes();
// Writes the categories' "ico.dtt", the tab separators and every changed entry. An entry keeps
// `changed` until its files were written; the first failure is shown once. False on a failure.
bool saveBrushes();
// Writes entry i when it is changed: its ".dat", and for a plain brush (unless brtool.softSave)
// its ".cdat" too, clearing `changed` once written. False when a write failed.
bool saveSingleBrush(int i);
// A new empty category in a new folder, at the last tab place, made current; its index, -1 when
// no folder could be made. Its "ico.dtt" waits for the next library-wide save.
int createNewBrushCategory();
// The folder name of brush category `category` ("" when there is none).
std::wstring brushCategoryName(int category);
// The category's place among the brush library's tabs, -1 when there is no such category.
int brushCategoryArrange(int category);
