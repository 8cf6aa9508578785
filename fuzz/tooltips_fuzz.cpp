// libFuzzer target over the tip file reader: any bytes give tips whose numbers are three-digit
// values and whose texts come from one line; wrapping a text keeps every character it shows.
// Build and run: see fuzz/build.sh.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "windows/_collib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const _ttip& t : parseTipFile(bytes)) {
    if (t.window < 0 || t.window > 999 || t.kind < 0 || t.kind > 999 || t.index < 0 || t.index > 999)
      std::abort();
    if (t.text.size() > TIP_LINE_CHARS || t.text.find(L'\n') != std::wstring::npos ||
        t.text.find(L'#') != std::wstring::npos)
      std::abort();
    const auto lines = wrapTipText(t.text);
    if (lines.empty() || lines.size() > size_t(TIP_MAX_LINES)) std::abort();
    std::wstring joined;
    for (const std::wstring& l : lines) joined += l;
    if (t.text.compare(0, joined.size(), joined) != 0) std::abort();
  }
  return 0;
}
