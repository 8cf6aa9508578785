// Raster image files: BMP, JPEG and PNG read into documents, layers and plain buffers, and
// documents written out as flat pictures.
//
// Defined in:
//   _rastor.cpp      decoding and encoding buffers
//   _rastor-doc.cpp  raster files to and from documents
#pragma once

#include <cstddef>
#include <string>

class _layer;

// File kinds as the open and save commands pass them.
enum : int { RASTOR_BMP = 0, RASTOR_JPG = 1, RASTOR_PNG = 2 };

// Largest side of an image read into memory: the canvas limit. Anything larger is refused from
// its header, before the pixels are allocated.
constexpr int RASTOR_MAX_SIDE = 30000;

// ---- The file commands -------------------------------------------------------------------------

// Decodes the file (kind 0 BMP, 1 JPEG, 2 PNG) into `layer` (in the current document's colours),
// or with asNewDoc opens it through the open command's rule (loadPicture). False, after a
// message, when the file cannot be read or is larger than a canvas can be.
bool loadBmpJpg(const wchar_t* path, _layer* layer, bool asNewDoc, int kind);
// Decodes the file into `layer`, in the current document's colours. False with `why` set (or
// empty when the user was told already) and the layer untouched.
bool loadRasterIntoLayer(const wchar_t* path, int kind, _layer& layer, std::wstring& why);
// Decodes the file into a one-layer staged document that then becomes document `target` (a slot
// in use is replaced, a free one opened) and current. False with no document changed; `why` then
// says what is wrong with the file, or is empty when the user was told already.
bool loadRasterDocument(const wchar_t* path, int kind, int target, std::wstring& why);

// Writes the current document's picture as BMP (0), JPEG (1) or PNG (2): 1 when the file was
// written, 0 when the write failed (the target is then left as it was). Other kinds write nothing.
int saveBmpJpg(const wchar_t* path, int kind);

// Any image stb_image reads, JPEG also through the JPEG codec: w x h x n bytes, rows top to
// bottom, n = 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA. Release with free(). Null when the file
// cannot be read or is larger than RASTOR_MAX_SIDE (rastorFailure() says why).
unsigned char* loadRastorToBuffer(const wchar_t* path, int& w, int& h, int& n);

// Body of the background JPEG snapshot: copies the composite of the document the background saver
// holds, releases the saver at once, then encodes the copy at quality 100. True when written.
bool saveJpgFormat_THREAD(const wchar_t* path);

// One layer of the current document as a canvas-sized PNG, and a four-channel PNG back into a layer.
int saveLayer(const wchar_t* path, int layer);
bool loadLayer(const wchar_t* path, int layer);

// ---- Buffer level ------------------------------------------------------------------------------

// Why the last read or write on this thread failed; "" after a success.
const char* rastorFailure();

// True when a w x h image may be held in memory: both sides 1..RASTOR_MAX_SIDE, or the lower
// side set with rastorSetMaxSide (the fuzz target and tests bound their memory with it).
bool rastorSizeAllowed(long long w, long long h);
void rastorSetMaxSide(int side);

// JPEG codec. Decoding asks for `channels` 3 (RGB) or 1 (grey); 0 keeps a grey file grey and makes
// anything else RGB. fileChannels gets the file's own count. Result from malloc, or null.
unsigned char* jpgDecodeFile(const wchar_t* path, int& w, int& h, int& fileChannels, int channels);
// Encodes w x h pixels of four bytes R, G, B, x (the fourth is not stored) at quality 1..100 with
// 2 x 2 chroma subsampling. The file is replaced only when the whole image was written.
bool jpgEncodeFile(const wchar_t* path, int w, int h, const unsigned char* rgbx, int quality);

// PNG and BMP of w x h R, G, B, A pixels through stb_image_write; same replace-on-success rule.
bool rastorWritePng(const wchar_t* path, int w, int h, const unsigned char* rgba);
bool rastorWriteBmp(const wchar_t* path, int w, int h, const unsigned char* rgba);

// Decoded pixels (n = 1..4) to the B, G, R, A buffer `_layer::loadFon` takes. Alpha is kept only
// with keepAlpha (PNG) for 2 and 4 channels; otherwise every pixel is opaque. Null when out of memory.
unsigned char* rastorToBgra(const unsigned char* src, int w, int h, int n, bool keepAlpha);

// The loader's decode: JPEG (kind 1) through the JPEG codec, a grey file staying grey; BMP and
// PNG through stb_image with the file's own channels. Null, with rastorFailure(), on failure.
unsigned char* rastorDecodeKind(const wchar_t* path, int kind, int& w, int& h, int& n);

// A picture held in memory (PNG, BMP, JPEG, anything stb_image takes), with the same checks as a
// file: JPEG content through the JPEG codec, damaged structure and sides over maxSide refused before
// pixel memory is taken. channels 0 gives the picture's own count in n, 1..4 exactly that many
// (a JPEG's alpha is opaque). Result from malloc, or null with rastorFailure().
unsigned char* rastorDecodeMemory(const unsigned char* data, size_t size, int maxSide, int channels, int& w,
                                  int& h, int& n);

// The saver's encode of w x h R, G, B, A pixels by kind (JPEG at jpgQuality): 1 when the file was
// written, 0 when not; any other kind writes nothing and gives 1.
int rastorWriteKind(const wchar_t* path, int kind, int w, int h, const unsigned char* rgba,
                    int jpgQuality);

// Raster kind a path names, -1 for none. Loading looks at the text after the last dot and accepts
// only the lower, capitalised and upper forms ("png", "Png", "PNG"; "jpg" and "jpeg" for JPEG);
// saving looks at the last three characters in lower or upper case ("jpg", "JPG").
int rastorKindForLoad(const std::wstring& path);
int rastorKindForSave(const std::wstring& path);

class _DOCUMENT;
// Every layer a file holds (the quick mask left out) flattened onto transparency over the whole
// canvas, masks and folders included: the picture every export writes. False when memory runs out.
bool flattenOntoTransparency(_DOCUMENT& d, unsigned char* buffer);
