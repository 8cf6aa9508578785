// Element framing of brush library files, shared by the import and the category reset
// (_brushcontainer.cpp, _brushcontainer-reload.cpp).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "library/_brushcontainer.h"

class _atomicfile;

namespace brcontainer {

inline constexpr int32_t kMaxPathUnits = 4096;  // a stored path longer than this is damage

// The element's folder under "Brush/" ("Brforms/", ..., "Settings/"), null for an unknown type.
const wchar_t* baseFolder(int32_t type);
bool isBrushFileType(int32_t type);  // 21 to 25, 31 to 35
bool filterTakes(int filter, int32_t type);
// ".dat", ".cdat", ".idat", ".pdat" of types 21 to 24 and 31 to 34; null for the others.
const wchar_t* brushFileExtension(int32_t type);
std::vector<std::wstring> splitPath(const std::wstring& path);  // at "/"

struct Element {
  int32_t type = 0;
  std::wstring path;
  uint32_t size = 0;
};

// Reads elements from the stream's position on, never past its end.
class ElementReader {
 public:
  explicit ElementReader(FILE* f);
  enum Next { kElement, kEnd, kDamaged };
  enum Written { kWritten, kNotWritten, kCutShort };
  // The 142 and the kind.
  bool header(int32_t& kind);
  // The next element's type, path and size; kDamaged when a count runs past the end.
  Next next(Element& e);
  // Passes size bytes on to out (dropped when out is null); false when the file ends first.
  bool copy(uint32_t size, _atomicfile* out);
  // The bytes into target through a temporary file; a target that cannot be written is shown
  // ("Error save file") and the bytes are read past.
  Written writeTo(uint32_t size, const std::wstring& target);
  bool read(void* to, size_t n);
  uint64_t left() const { return left_; }

 private:
  FILE* f_;
  uint64_t left_ = 0;
};

}  // namespace brcontainer
