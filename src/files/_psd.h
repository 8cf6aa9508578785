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
// Opens the file as a document (new, or in place of the current one by the open rules). False,
// after a message, when the file cannot be used; nothing loaded before is then changed.
bool loadPsdFormat(const wchar_t* path);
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
// will hold them.
std::vector<uint8_t> psdDocumentBlocks(int di);

void addBackgroundLayer(psdlib::Psd* psd, int doc);
void addCanvasTextureLayer_forPSD(psdlib::Psd* psd, int doc, bool bottom);
void addMask(int doc, int arrange, psdlib::Layer& record);
void createImageResources(int doc);
int getSubFoldsNum(int doc);

// The record's name for the document: the Unicode name when the file has one, else the 8-bit
// name read as KOI8-R; trailing NULs dropped.
std::wstring psdLayerName(const psdlib::Layer& record);
// Divider test: the section-divider value 3 when the record has the block, else the name.
bool psdIsDivider(const psdlib::Layer& record);
