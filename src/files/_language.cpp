// The interface language table `loc` and its loader (declared in _language.h).
#include "files/_language.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>

#include "platform/_globalFUNC.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"

namespace fs = std::filesystem;

namespace {

struct _langentry {
  const wchar_t* name;
  int fontFamily;
};
const _langentry languages[] = {
    {L"Japanese", 1}, {L"English", 0}, {L"Polish", 0},     {L"Russian", 3},
    {L"Spanish", 0},  {L"Italian", 0}, {L"German", 0},     {L"Chinese", 1},
    {L"French", 0},   {L"Portuguese", 0}, {L"Korean", 4},
};

// Longest part of a line one read takes; the rest of a longer line is read as a line of its own.
constexpr size_t readChars = LOC_LEN - 1;

void allocTable() {
  if (!loc) loc = new wchar_t[LOC_COUNT][LOC_LEN];
  std::memset(loc, 0, sizeof(wchar_t) * LOC_COUNT * LOC_LEN);
}

// One read of at most readChars characters, ending after its line break: the first "#" starts
// the entry, the three characters after it are its number, one separator follows, and the text
// runs to the next "#" or the end of the read (a line break not closed by "#" stays in it).
void parseRead(const wchar_t* r, size_t len) {
  const wchar_t* hash = std::wmemchr(r, L'#', len);
  if (!hash) return;
  size_t p = hash - r;
  wchar_t digits[4] = {0, 0, 0, 0};
  for (size_t k = 0; k < 3 && p + 1 + k < len; ++k) digits[k] = r[p + 1 + k];
  long num = std::wcstol(digits, nullptr, 10);
  if (num < 0 || num >= LOC_COUNT) return;
  wchar_t* slot = loc[num];
  std::wmemset(slot, 0, LOC_LEN);
  size_t out = 0;
  for (size_t i = p + 5; i < len && r[i] != L'#' && out < LOC_LEN - 1; ++i) slot[out++] = r[i];
}

}  // namespace

bool readLanguageFile(const fs::path& p, std::string& out) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return false;
  try {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
  } catch (...) {
    return false;
  }
}

std::wstring locLanguageName(const std::string& firstLine) {
  // Only the first 19 bytes of the first line count.
  std::string s = firstLine.substr(0, firstLine.find('\n'));
  if (s.size() > 19) s.resize(19);
  if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
    s.pop_back();
  std::wstring w(s.begin(), s.end());
  for (const _langentry& l : languages)
    if (w == l.name) return l.name;
  return L"";
}

int locFontFamily(const std::wstring& language) {
  for (const _langentry& l : languages)
    if (language == l.name) return l.fontFamily;
  return 0;
}

void locParse(const std::string& utf8) {
  allocTable();
  std::wstring text = utf8ToWstringShown(utf8);
  size_t i = 0, n = text.size();
  if (n && text[0] == 0xFEFF) i = 1;
  std::wstring read;
  while (i < n) {
    read.clear();
    // A CR before the line feed belongs to the line end, so CRLF files read like LF files.
    while (i < n && read.size() < readChars) {
      wchar_t c = text[i++];
      if (c == L'\r' && i < n && text[i] == L'\n') continue;
      read.push_back(c);
      if (c == L'\n') break;
    }
    parseRead(read.data(), read.size());
  }
}

const wchar_t* locText(int n) {
  if (!loc || n < 0 || n >= LOC_COUNT) return L"";
  return loc[n];
}

bool locRelabel(const std::vector<std::wstring>& oldTexts, std::wstring& caption) {
  for (size_t k = 0; k < oldTexts.size() && k < static_cast<size_t>(LOC_COUNT); ++k)
    if (oldTexts[k] == caption) {
      if (caption == locText(static_cast<int>(k))) return false;
      caption = locText(static_cast<int>(k));
      return true;
    }
  return false;
}

_locload loadLocFrom(const fs::path& languageTxt, const fs::path& localFolder) {
  _locload res;
  allocTable();
  YaHei = 0;
  std::string first;
  res.languageTxtRead = readLanguageFile(languageTxt, first);
  std::wstring lang = res.languageTxtRead ? locLanguageName(first) : L"";
  std::string content;
  bool loaded = false;
  if (!lang.empty()) loaded = readLanguageFile(localFolder / (std::wstring(lang) + L".txt"), content);
  // An unknown language, or one whose file does not come with the program, shows English rather
  // than an interface without words.
  if (!loaded && lang != L"English") {
    res.fallback = true;
    lang = L"English";
    loaded = readLanguageFile(localFolder / L"English.txt", content);
  }
  if (!loaded) return res;
  locParse(content);
  res.language = lang;
  YaHei = locFontFamily(lang);
  return res;
}

void loadLoc() { loadLocIn(fs::path(getExePath(L"/Local"))); }

void loadLocIn(const fs::path& localFolder) {
  std::vector<std::wstring> old;
  if (loc) {
    old.reserve(LOC_COUNT);
    for (int k = 0; k < LOC_COUNT; ++k) old.emplace_back(loc[k]);
  }
  _locload res = loadLocFrom(fs::path(appPath(L"language.txt")), localFolder);
  if (!res.languageTxtRead) MessageBoxW(0, L"Can not load language.txt", L"Application", 0);
  if (res.language.empty()) MessageBoxW(0, L"Can not load language file", L"Application", 0);
  // Check items built from the old texts take the new ones; captions the user typed stay.
  if (wnd && !old.empty())
    for (int i = 0; i < 80; ++i)
      for (_cheack& c : wnd[i].cheacks)
        if (locRelabel(old, c.caption)) wnd[i].redraw = 1;
  // The tips follow the language; the two boxes above already told of a missing file.
  tooltips.initLoad(false);
}
