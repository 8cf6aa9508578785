// String conversions, number texts and time texts.
#include <iconv.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "platform/_globalFUNC.h"

// ---- UTF-8 <-> UTF-32 ---------------------------------------------------------------------------

static void appendUtf8(std::string& out, uint32_t c) {
  // Encodes c in 1 to 4 bytes by range without checking it. Callers first map surrogates and
  // values above 0x10FFFF to U+FFFD.
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Inverse of stringToWstring. A kept raw byte comes back as that byte, so 0xDCE9 gives 0xE9.
std::string wstringToString(const std::wstring& w) {
  std::string out;
  out.reserve(w.size());
  for (wchar_t wc : w) {
    uint32_t c = uint32_t(wc);
    // This test must come before the general surrogate test, because its range lies inside it.
    if (c >= 0xDC80 && c <= 0xDCFF)
      out += char(c - 0xDC00);  // a raw byte kept from a name that was not UTF-8
    else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
      appendUtf8(out, 0xFFFD);
    else
      appendUtf8(out, c);
  }
  return out;
}

// Decodes UTF-8 for display. An invalid sequence yields U+FFFD and advances one byte, so a bad
// lead byte does not swallow the valid characters after it. For example, "\xC3A" gives U+FFFD then
// 'A'.
std::wstring utf8ToWstringShown(const std::string& s) {
  std::wstring out;
  out.reserve(s.size());
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len != 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Smallest code point for each length. An overlong form such as "\xC0\xAF" decodes to 0x2F <
    // 0x80 and is rejected.
    static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (ok) {
      out.push_back(static_cast<wchar_t>(cp));
      i += len;
    } else {
      out.push_back(0xFFFD);
      ++i;
    }
  }
  return out;
}

// Checks sequences like utf8ToWstringShown, but keeps each bad byte b as 0xDC00 + b. That value
// always falls in 0xDC80 to 0xDCFF because b >= 0x80, so a byte 0xE9 alone becomes 0xDCE9.
std::wstring stringToWstring(const std::string& s) {
  std::wstring out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char b = p[i];
    if (b < 0x80) {
      out += wchar_t(b);
      ++i;
      continue;
    }
    int len = 0;
    uint32_t c = 0, min = 0;
    if ((b & 0xE0) == 0xC0) len = 2, c = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) len = 3, c = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) len = 4, c = b & 0x07, min = 0x10000;
    bool good = len > 0 && i + len <= n;
    for (int k = 1; good && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) good = false;
      else c = (c << 6) | (p[i + k] & 0x3F);
    }
    if (good && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) good = false;
    if (good) {
      out += wchar_t(c);
      i += len;
    } else {
      out += wchar_t(0xDC00 + b);  // keep the byte so the name converts back exactly
      ++i;
    }
  }
  return out;
}

// Keeps the low 8 bits of each character, not UTF-8. U+00E9 becomes byte 0xE9, and anything above
// 0xFF loses its high bits.
std::string wstringToStringMy(const std::wstring& w) {
  std::string out(w.size(), '\0');
  for (size_t i = 0; i < w.size(); ++i) out[i] = char(uint32_t(w[i]) & 0xFF);
  return out;
}

// Decodes KOI8-R bytes through iconv into UTF-32LE, then takes each 4 output bytes as one
// character.
std::wstring stringToWstringMy(const std::string& s) {
  std::wstring out;
  iconv_t cd = iconv_open("UTF-32LE", "KOI8-R");
  if (cd == (iconv_t)-1) {
    for (unsigned char b : s) out += wchar_t(b);  // no converter: at least keep ASCII right
    return out;
  }
  std::string in = s;
  // One input byte yields at most one character of 4 bytes, so this buffer cannot fill.
  std::vector<char> buf(in.size() * 4 + 4);
  char* ip = in.data();
  size_t il = in.size();
  char* op = buf.data();
  size_t ol = buf.size();
  // On a conversion error, skips one input byte and continues until all input is used.
  while (il > 0) {
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1)) {
      // KOI8-R maps every byte; skip anything the converter still refuses
      ++ip;
      --il;
    }
  }
  iconv_close(cd);
  size_t bytes = buf.size() - ol;
  for (size_t i = 0; i + 4 <= bytes; i += 4) {
    uint32_t c;
    std::memcpy(&c, buf.data() + i, 4);
    out += wchar_t(c);
  }
  return out;
}

// Returns a new[] buffer that the caller frees with delete[]. A null input gives "".
char* WcharToChar(const wchar_t* w) {
  std::string s = wstringToString(w ? std::wstring(w) : std::wstring());
  char* r = new char[s.size() + 1];
  std::memcpy(r, s.c_str(), s.size() + 1);
  return r;
}

wchar_t* charToWChar(const char* s) {
  std::wstring w = stringToWstring(s ? std::string(s) : std::string());
  wchar_t* r = new wchar_t[w.size() + 1];
  std::wmemcpy(r, w.c_str(), w.size() + 1);
  return r;
}

// ---- Numbers ------------------------------------------------------------------------------------

int _wtoi(const wchar_t* s) {
  if (!s) return 0;
  // Skips leading spaces, reads an optional sign and digits, and stops at the first other
  // character: "12abc" gives 12, and no digits give 0. The result is then clamped to the int32
  // range.
  long v = std::wcstol(s, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int(v);
}

double _wtof(const wchar_t* s) { return s ? std::wcstod(s, nullptr) : 0.0; }

float wstringToFloat(const std::wstring& s) { return float(_wtof(s)); }

std::wstring intToWstringMy(int v) { return std::to_wstring(v); }

wchar_t* floatToChar(float v, bool onlyInt) {
  wchar_t* r = new wchar_t[100];
  double d = v;
  if (!std::isfinite(d)) {
    std::swprintf(r, 100, L"%ls", std::isnan(d) ? L"nan" : (d > 0 ? L"inf" : L"-inf"));
    return r;
  }
  const wchar_t* sign = d < 0 ? L"-" : L"";
  d = std::fabs(d);
  // A float slider value such as 5.1 is stored as 5.0999999; settle it to four decimals before
  // cutting so that it does not show as 5.09.
  d = std::round(d * 10000.0) / 10000.0;
  double ip = std::floor(d);
  int decimals = 0, digits = 0;
  if (!onlyInt && d < 100.0) {
    digits = d >= 10.0 ? 1 : 2;
    double scale = digits == 1 ? 10.0 : 100.0;
    decimals = int(std::floor((d - ip) * scale + 1e-7));
    // Keeps the fractional digits below the scale, so they never carry into the whole part.
    if (decimals >= int(scale)) decimals = int(scale) - 1;
  }
  if (digits == 0)
    std::swprintf(r, 100, L"%ls%.0f", sign, ip);
  else if (digits == 1)
    std::swprintf(r, 100, L"%ls%.0f.%d", sign, ip, decimals);
  else
    std::swprintf(r, 100, L"%ls%.0f.%02d", sign, ip, decimals);
  return r;
}

// ---- Clock and dates ----------------------------------------------------------------------------

static const auto processStart = std::chrono::steady_clock::now();

// Milliseconds since processStart, which is set at static initialisation. The steady clock ignores
// changes to the wall clock.
int timeGetTime() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - processStart)
                .count();
  return int(ms);
}

static std::tm localNow() {
  std::time_t t = std::time(nullptr);
  std::tm tmv{};
  // localtime_r fills this local struct instead of a buffer shared between calls.
  localtime_r(&t, &tmv);
  return tmv;
}

void getCurrentMonthAndDay(int& month, int& day) {
  std::tm t = localNow();
  // tm_mon is 0 for January. The day is 1 to 31.
  month = t.tm_mon;
  day = t.tm_mday;
}

std::wstring getCurTimeWstring(const std::tm& t) {
  static const char* wd[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* mo[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  // asctime's layout, which pads a one-digit day with a space
  std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d",
                wd[((t.tm_wday % 7) + 7) % 7], mo[((t.tm_mon % 12) + 12) % 12], t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
  std::wstring w = stringToWstring(buf);
  // Spaces and colons become '-', so the two spaces before a one-digit day become "--".
  for (auto& c : w)
    if (c == L' ' || c == L':') c = L'-';
  return w;
}

std::wstring getCurTimeWstring() { return getCurTimeWstring(localNow()); }

std::wstring getCurTimeCifriWstring(const std::tm& t) {
  char buf[80];
  // Leads with '-', gives the month 1 to 12, and pads the remaining fields to two digits.
  std::snprintf(buf, sizeof buf, "-%d-%02d-%02d-%02d-%02d-%02d", 1900 + t.tm_year, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return stringToWstring(buf);
}

std::wstring getCurTimeCifriWstring() { return getCurTimeCifriWstring(localNow()); }
