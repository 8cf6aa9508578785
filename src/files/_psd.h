// PSD export and import: documents to and from psdlib::Psd.
//
// Defined in:
//   _psd-export.cpp  a document into a PSD file
//   _psd-import.cpp  a PSD file into a document
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace psdlib {
class Psd;
class Layer;
}

// ---- Import ----
// Opens the file through the open command's rule (loadPicture). True when it was read.
bool loadPsdFormat(const wchar_t* path);
// Reads the file into a staged document that then becomes document `target` (a slot in use is
// replaced, a free one opened) and current. False with no document changed; `why` then says what
// is wrong with the file, or is empty when the user was told already.
bool loadPsdDocument(const wchar_t* path, int target, std::wstring& why);
// Writes the merged image of the file into the current layer.
bool loadPsdFormatOnlyImageResource(const wchar_t* path);
// Sets the current document's DPI from its stored image resources.
void getDpiFromPsd();

// ---- Export ----
// Exports the current document. True when the file was written whole; on failure the user is
// told, the previous file is left as it was and the caller must not mark the document saved.
bool savePsdFormat(const wchar_t* path);
// Body of the background save: exports the document the background saver holds and marks it
// saved only when the file was written. Returns the same as savePsdFormat.
bool savePsdFormat_THREAD(const wchar_t* path);
// Main thread, before a background PSD save starts: the document's image resources as the file
// will hold them; the merged image is taken with them for the writer.
std::vector<uint8_t> psdDocumentBlocks(int di);

void addBackgroundLayer(psdlib::Psd* psd, int doc);
void addCanvasTextureLayer_forPSD(psdlib::Psd* psd, int doc, bool bottom);
void addMask(int doc, int arrange, psdlib::Layer& record);
void createImageResources(int doc);
int getSubFoldsNum(int doc);

// The record's name for the document: the Unicode name when the file has one, else the 8-bit
// name read as UTF-8 when it is valid UTF-8, as KOI8-R otherwise; trailing NULs dropped.
std::wstring psdLayerName(const psdlib::Layer& record);
// Whether any record of the file carries a section-divider block.
bool psdHasSectionBlocks(const psdlib::Psd& psd);
// Divider test: in a file with section-divider blocks, the block's value 3; in a file without
// any (older writers), the name.
bool psdIsDivider(const psdlib::Layer& record, bool sectionBlocks);
// A folder record's blend key: the section block's when it has one, else the record's.
std::string psdFolderBlendKey(const psdlib::Layer& record);
// Whether the file's folders mean something this program draws otherwise: a folder blend mode
// other than pass-through, a clipped folder, or a folder as the base of a clipped layer.
bool psdFoldersDrawnDifferently(const psdlib::Psd& psd, const std::vector<uint8_t>& divider);
