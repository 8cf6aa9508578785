// Opening files, atomic writes, and the file string and file boolean fields.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/_globalFUNC.h"

// An empty path, or one holding a NUL that the operating system would cut at, opens nothing.
static bool usablePath(const std::wstring& p) {
  return !p.empty() && p.find(L'\0') == std::wstring::npos;
}

FILE* _wfopen(const std::wstring& path, const std::wstring& mode) {
  if (!usablePath(path) || !usablePath(mode)) {
    errno = EINVAL;
    return nullptr;
  }
  return std::fopen(wstringToString(path).c_str(), wstringToString(mode).c_str());
}

bool FileExistsWchar(const std::wstring& path) {
  FILE* f = _wfopen(path, L"r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool FileExistsChar(const char* path) {
  if (!path || !*path) return false;
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

uint64_t myGetFileSize(const std::wstring& path) {
  if (!usablePath(path)) return 0;
  struct stat st{};
  if (::stat(wstringToString(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return uint64_t(st.st_size);
}

int64_t getFileDateTime(const std::wstring& path) {
  if (!usablePath(path)) return 0;
  struct stat st{};
  if (::stat(wstringToString(path).c_str(), &st) != 0) return 0;
  return int64_t(st.st_mtime);
}

// ---- Atomic writes ------------------------------------------------------------------------------

_atomicfile::_atomicfile(const std::wstring& path) {
  if (!usablePath(path)) {
    error_ = "unusable file name";
    return;
  }
  target_ = wstringToString(path);
  // Same folder as the target, so that the final rename never crosses file systems.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%016llx", (unsigned long long)rng());
    std::string t = target_ + suffix;
    int fd = ::open(t.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error_ = std::string("cannot create ") + t + ": " + std::strerror(errno);
      return;
    }
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
      error_ = std::string("cannot open ") + t + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(t.c_str());
      return;
    }
    temp_ = t;
    return;
  }
  error_ = "cannot find a free temporary name next to " + target_;
}

_atomicfile::~_atomicfile() {
  if (!done_) discard();
}

void _atomicfile::discard() {
  if (f_) {
    std::fclose(f_);
    f_ = nullptr;
  }
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  done_ = true;
}

bool _atomicfile::write(const void* data, size_t bytes) {
  if (!ok()) return false;
  if (bytes == 0) return true;
  if (std::fwrite(data, 1, bytes, f_) != bytes) {
    failed_ = true;
    error_ = std::string("write failed: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool _atomicfile::commit() {
  if (done_ || !f_) {
    if (error_.empty()) error_ = "nothing to commit";
    return false;
  }
  if (failed_ || std::ferror(f_)) {
    if (error_.empty()) error_ = "a write failed";
    discard();
    return false;
  }
  if (std::fflush(f_) != 0 || ::fsync(fileno(f_)) != 0) {
    error_ = std::string("cannot write to the disk: ") + std::strerror(errno);
    discard();
    return false;
  }
  int rc = std::fclose(f_);
  f_ = nullptr;
  if (rc != 0) {
    error_ = std::string("cannot close: ") + std::strerror(errno);
    discard();
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    error_ = std::string("cannot replace ") + target_ + ": " + std::strerror(errno);
    discard();
    return false;
  }
  temp_.clear();
  done_ = true;
  return true;
}

bool writeWholeFile(const std::wstring& path, const void* data, size_t bytes) {
  _atomicfile af(path);
  return af.write(data, bytes) && af.commit();
}

// ---- File strings and booleans ------------------------------------------------------------------

static bool writeI32(int32_t v, FILE* f) {
  unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
  return std::fwrite(b, 1, 4, f) == 4;
}

static bool readI32(int32_t& v, FILE* f) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, f) != 4) return false;
  v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  return true;
}

// UTF-16 units of a wide string; characters above U+FFFF become surrogate pairs and values that
// are not characters at all become U+FFFD.
static void toUnits(const std::wstring& s, std::vector<uint16_t>& u) {
  u.clear();
  u.reserve(s.size());
  for (wchar_t wc : s) {
    uint32_t c = uint32_t(wc);
    if (c > 0x10FFFF) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      u.push_back(uint16_t(0xD800 + (c >> 10)));
      u.push_back(uint16_t(0xDC00 + (c & 0x3FF)));
    } else {
      u.push_back(uint16_t(c));
    }
  }
}

int fwriteWstringToFile(const std::wstring& s, FILE* f) {
  std::vector<uint16_t> u;
  toUnits(s, u);
  writeI32(int32_t(u.size()), f);
  if (u.empty()) return 4;
  std::vector<unsigned char> b(u.size() * 2);
  for (size_t i = 0; i < u.size(); ++i) {
    b[2 * i] = uint8_t(u[i]);
    b[2 * i + 1] = uint8_t(u[i] >> 8);
  }
  std::fwrite(b.data(), 1, b.size(), f);  // a failed write shows in ferror() of the stream
  return 4 + int(b.size());
}

// Bytes from the current position to the end, or -1 when the stream cannot tell.
long long fileBytesLeft(FILE* f) {
  long pos = std::ftell(f);
  if (pos < 0) return -1;
  struct stat st{};
  if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return (long long)st.st_size - pos;
}

int freadWstringFromFile(std::wstring& s, FILE* f) {
  int32_t n = 0;
  if (!readI32(n, f)) n = 0;
  if (n == 0) return 4;
  if (n < 0) {
    s.clear();
    return 4;
  }
  long long left = fileBytesLeft(f);
  if (left >= 0 && (long long)n * 2 > left) {
    // Damaged file: the count runs past its end. Allocate nothing and make the next read fail.
    std::fseek(f, 0, SEEK_END);
    std::fgetc(f);
    return 0;
  }
  // Read in bounded chunks so that a stream of unknown size cannot make us allocate the count.
  std::vector<uint16_t> u;
  u.reserve(size_t(std::min<long long>(n, left >= 0 ? left / 2 : 65536)));
  unsigned char buf[8192];
  long long remaining = n;
  while (remaining > 0) {
    size_t want = size_t(std::min<long long>(remaining * 2, sizeof buf));
    size_t got = std::fread(buf, 1, want, f);
    for (size_t i = 0; i + 1 < got; i += 2) u.push_back(uint16_t(buf[i] | buf[i + 1] << 8));
    if (got < want) {
      // the file ended early: nothing usable was stored here
      return 0;
    }
    remaining -= (long long)(got / 2);
  }
  std::wstring out;
  out.reserve(u.size());
  size_t units = 0;
  for (size_t i = 0; i < u.size(); ++i) {
    uint32_t c = u[i];
    if (c == 0) break;  // a unit 0 ends the string
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      out += wchar_t(0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00));
      units += 2;
      ++i;
      continue;
    }
    out += wchar_t(c);
    ++units;
  }
  s = std::move(out);
  return 4 + 2 * int(units);
}

void fwriteb(const bool* b, size_t, size_t, FILE* f) { writeI32(*b ? 1 : 0, f); }

void freadb(bool* b, size_t, size_t, FILE* f) {
  int32_t v = 0;
  if (!readI32(v, f)) v = 0;
  *b = v != 0;
}
