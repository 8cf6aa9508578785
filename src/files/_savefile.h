// Open and save commands: the Open, Save and Save As commands, the quick save on the background
// save thread, the load and save of a path by its extension, and the quick save's progress bar.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class _layer;
class _DOCUMENT;

// The format the Save As panel starts from: 1 own format, 2 PSD, 3 JPEG, 4 PNG, 5 BMP.
extern int32_t mySaveFilterIndex;
// The open panel's remembered filter.
extern int32_t myOpenFilterIndex;

// The Open command: asks for a file and opens it as openFileByPath does. True when it is shown.
bool LoadFile();
// True, after telling the user, when no document slot is free (defined with the life cycle).
bool tooManyDocuments();
// What an open asks for. Without intoCurrent or placing the file opens as its own document: a
// document that already holds the path is shown (asked first when it was changed, then reloaded
// in its slot), the untouched start-up document is replaced, otherwise the first free slot.
struct _openRequest {
  std::wstring path;
  bool intoCurrent = false;  // replaces the current document
  bool placing = false;      // only the file's picture, into the current layer
};
enum : int { OPEN_REFUSED = 0, OPEN_LOADED = 1, OPEN_SHOWN = 2 };
// The one way a file is opened: OPEN_LOADED when it was read, OPEN_SHOWN when the document that
// already holds it was made current instead, OPEN_REFUSED after one message naming the file and
// why (a load that fails changes no document).
int loadPicture(const _openRequest& request);
// Opens a file the user handed over (Open, command line, drop, recent files) as loadPicture does,
// then lists it among the recent files. False when it was refused.
bool openFileByPath(const std::wstring& path);
// "Can not open <file name>. <Why>", the one wording of a refused open.
std::wstring openRefusalText(const std::wstring& path, std::wstring why);
// The file opened for reading only when it is a regular file, so that no read can wait on a pipe
// or a device; null otherwise, with errno set (EISDIR for a folder, ENODEV for anything else).
FILE* openRegularFile(const std::wstring& path);
// Why a file whose ending names no type the program opens is refused: its type when it is one
// that cannot be opened yet (PSB, ABR, ASE), else that the type is not supported.
std::wstring unsupportedFileText(const std::wstring& path);

// Saves the current document where it came from, or through Save As when it has no own-format
// or PSD path. True only when the file was written; the document is then unchanged.
bool SaveFile();
// Asks for a path and format and writes the document there. False when the panel was cancelled
// or the write failed (the user is told; the document stays modified).
bool SaveAsFile();
// The quick save: an own-format or PSD document is written by the background save thread; any
// other goes to Save As.
void SaveFileInBackground();
// Writes the current document to path in the format its last three characters name: 1 when the
// file was written, 0 when not (an unknown ending writes nothing).
int savePicture(const std::wstring& path);
// Builds the current document's render data when it has none (a picture write reads it). False
// when memory ran out.
bool ensureRenderData(_DOCUMENT& d);
// Draws the background save's progress in the menu bar; called once per frame.
void drawPsdSavingProgressBar();

// ---- Shared by the open and save commands and the open request ----
// What a path names: RASTOR_BMP, RASTOR_JPG, RASTOR_PNG (0..2), FILE_PSD, FILE_TSD, or -1.
enum : int { FILE_PSD = 3, FILE_TSD = 4 };
// Loading looks at the text after the last dot in its fixed forms ("png", "Png", "PNG"; "jpeg"
// as well for JPEG); saving at the last three characters in lower or upper case.
int fileKindForLoad(const std::wstring& path);
int fileKindForSave(const std::wstring& path);
void leaveQuickMask();
// The menu bar, navigator, layers and reference panels show the new document; the File menu closes.
void markOpenedDocumentWindows();
