// The interface language: the table of numbered interface texts `loc` and its loader.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

constexpr int LOC_COUNT = 850;  // texts 0..849
constexpr int LOC_LEN = 255;    // wide characters per text slot, terminator included

// Text N is loc[N], a zero-terminated wide string; null until the first load.
extern wchar_t (*loc)[LOC_LEN];
// Interface font family of the language: 1 Japanese and Chinese, 3 Russian, 4 Korean, 0 others.
extern int YaHei;

// Loads the language that "language.txt" in the profile folder names into `loc`; texts of
// captions already built follow the new language.
void loadLoc();
// The same with the language files taken from `localFolder`.
void loadLocIn(const std::filesystem::path& localFolder);

// What one load did, for the caller's messages.
struct _locload {
  bool languageTxtRead = false;  // "language.txt" could be opened
  std::wstring language;         // the language whose file filled the table, empty when none
  bool fallback = false;         // English stands in for a missing or unknown language
};

// The load itself on explicit places: `languageTxt` names the language, `localFolder` holds the
// language files ("English.txt", ...).
_locload loadLocFrom(const std::filesystem::path& languageTxt, const std::filesystem::path& localFolder);

// The bytes of a language, tip or "language.txt" file; false for anything that is not a readable
// file (a folder of that name, say).
bool readLanguageFile(const std::filesystem::path& p, std::string& out);

// The language named by the first line of "language.txt" (its first 19 bytes, a byte-order mark
// and the line end ignored), or empty when it is none of the eleven.
std::wstring locLanguageName(const std::string& firstLine);
int locFontFamily(const std::wstring& language);

// Fills `loc` from the text of a language file (UTF-8, any line ends, with or without a
// byte-order mark); clears the table first.
void locParse(const std::string& utf8);

// Text N, or an empty text when the table is not loaded or N is outside it.
const wchar_t* locText(int n);

// After a reload: a caption equal to an old text takes the new text of the same number; any other
// caption keeps its words. Gives true when the caption changed.
bool locRelabel(const std::vector<std::wstring>& oldTexts, std::wstring& caption);
