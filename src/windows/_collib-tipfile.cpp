// The tip file's lines and the wrapping of tip texts (declared in _collib.h).
#include <string>
#include <vector>

#include "platform/_globalFUNC.h"
#include "windows/_collib.h"

namespace {

// Three digits at position p of the read, or -1.
int number3(const std::wstring& r, size_t p) {
  int v = 0;
  for (size_t k = p; k < p + 3; ++k) {
    if (k >= r.size() || r[k] < L'0' || r[k] > L'9') return -1;
    v = v * 10 + int(r[k] - L'0');
  }
  return v;
}

// One read: "#", the window at 1-3, the kind at 5-7, the index at 9-11 (the characters between
// them are not looked at), then the text from 13 up to the next "#" or the end of the read.
void parseRead(const std::wstring& r, std::vector<_ttip>& out) {
  if (r.empty() || r[0] != L'#') return;
  _ttip t;
  t.window = number3(r, 1);
  t.kind = number3(r, 5);
  t.index = number3(r, 9);
  if (t.window < 0 || t.kind < 0 || t.index < 0) return;
  if (r.size() > 13) {
    const size_t end = r.find(L'#', 13);
    t.text = r.substr(13, end == std::wstring::npos ? std::wstring::npos : end - 13);
  }
  out.push_back(std::move(t));
}

}  // namespace

std::vector<_ttip> parseTipFile(const std::string& bytes) {
  std::vector<_ttip> out;
  const std::wstring text = utf8ToWstringShown(bytes);
  size_t i = 0;
  const size_t n = text.size();
  if (n && text[0] == 0xFEFF) i = 1;
  std::wstring read;
  while (i < n) {
    // A read ends at its line end, which it does not keep (CR LF counts as one), or after
    // TIP_LINE_CHARS characters; the rest of a longer line is read as a line of its own.
    read.clear();
    while (i < n && read.size() < TIP_LINE_CHARS) {
      const wchar_t c = text[i];
      if (c == L'\n' || c == L'\r') break;
      read.push_back(c);
      ++i;
    }
    if (i < n && text[i] == L'\r') ++i;
    if (i < n && text[i] == L'\n') ++i;
    parseRead(read, out);
  }
  return out;
}

std::vector<std::wstring> wrapTipText(const std::wstring& text) {
  std::vector<std::wstring> lines(1);
  for (wchar_t c : text) {
    std::wstring& line = lines.back();
    line.push_back(c);
    if (c == L' ' && line.size() - 1 >= TIP_WRAP_AFTER) {
      if (int(lines.size()) == TIP_MAX_LINES) return lines;
      lines.emplace_back();
    }
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

void placeTip(_tipbox& box, float anchorX, float anchorY, float s, float screenW, float screenH) {
  const float w = box.width;
  const float n = float(box.lines.size());
  box.left = anchorX / s - w / 2;
  if (box.left < 0) box.left = 10;
  if (w / 2 + anchorX > screenW) box.left = screenW / s - w - 10;
  box.top = anchorY / s + 25;
  if (screenH < (15 * n - 7) / 2 + anchorY + 35) box.top = screenH / s - (15 * n - 7) - 10;
}
