// Open and save commands: the Open, Save and Save As commands, the quick save on the background
// save thread, the load and save of a path by its extension, and the quick save's progress bar.
#pragma once

#include <cstdint>
#include <string>

class _layer;
class _DOCUMENT;

// The format the Save As panel starts from: 1 own format, 2 PSD, 3 JPEG, 4 PNG, 5 BMP.
extern int32_t mySaveFilterIndex;
// The open panel's remembered filter.
extern int32_t myOpenFilterIndex;

// The Open command: asks for a file and opens it as a document. True when a file was loaded.
bool LoadFile();
// True, after telling the user, when no document slot is free (defined with the life cycle).
bool tooManyDocuments();
// True when the caller must not load path: a document already holds it and the user declined to
// reopen it. After a "Yes" that document is current and the next load replaces it.
bool sameNamesForLoad(const std::wstring& path);
// Loads the file by its extension: as a document with asNewDoc, otherwise (raster images) into
// layer. False when nothing was loaded (an unknown extension loads nothing and says nothing).
bool loadPicture(const wchar_t* path, _layer* layer, bool asNewDoc);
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
// Whether the next load replaces the current document (asked for, or the untouched start-up
// document) rather than opening a new one.
bool loadTargetsCurrentDoc();
void leaveQuickMask();
// The menu bar, navigator, layers and reference panels show the new document; the File menu closes.
void markOpenedDocumentWindows();
