/*
 * Gives the tests scoped control over process-wide state, plus small file, process and picture
 * helpers. Each RAII class records what it replaces in its constructor and puts it back in its
 * destructor: MessageLog the dialog provider, TempProfile and EnvScope environment variables,
 * TempDir and TempProfile a temporary folder, OffscreenGL the SDL video subsystem. runAppScenario
 * feeds a shell scenario to the run script through a here-document, and scenarioValues, windowSize
 * and stackNotes read back what it printed, while readShot, cropShot and differenceFromReference
 * handle its pictures. seedLabTables shares built Lab tables between the test processes of one
 * binary under a file lock.
 */
#include "support/testsupport.h"

#include <SDL.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "brush/_brush.h"
#include "library/_brform.h"
#include "platform/_globalFUNC.h"
#include "windows/_keyboard.h"

namespace fs = std::filesystem;

namespace tstest {

// Holds the provider the constructor replaced; it is defined here, so the header needs the type
// only as an incomplete one.
struct MessageLog::Earlier {
  DialogProvider provider;
};

MessageLog::MessageLog(std::vector<std::string>& texts, bool withCaption) : earlier_(std::make_unique<Earlier>()) {
  // setDialogProvider hands back the provider that was in place, which the destructor reinstalls.
  // The lambda keeps a reference to texts, so that vector must outlive this object, and every
  // request gets DialogAnswer{1, {}}.
  earlier_->provider = setDialogProvider([&texts, withCaption](const DialogRequest& r) {
    texts.push_back(withCaption ? r.caption + ": " + r.text : r.text);
    return DialogAnswer{1, {}};
  });
}

MessageLog::~MessageLog() { setDialogProvider(earlier_->provider); }

static fs::path makeTempDir(const char* stem) {
  // mkdtemp rewrites the trailing XXXXXX in place, so the template has to be a writable buffer
  // such as tmpl.data(). For example, "/tmp/tessaro-test-XXXXXX" becomes a fresh folder like
  // "/tmp/tessaro-test-a1B2c3".
  std::string tmpl = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return fs::path(tmpl);
}

TempProfile::TempProfile() : root_(makeTempDir("tessaro-profile")) {
  // The old value is copied into a string, because the pointer from getenv may not survive the
  // setenv below. hadOld_ tells "was unset" apart from "was empty", so the destructor can restore
  // either state exactly.
  if (const char* old = std::getenv("XDG_DATA_HOME")) {
    hadOld_ = true;
    oldValue_ = old;
  }
  setenv("XDG_DATA_HOME", root_.c_str(), 1);
}

TempProfile::~TempProfile() {
  // The destructor puts the variable back before removing the folder. The error_code overload of
  // remove_all keeps a failed removal from throwing out of the destructor.
  if (hadOld_)
    setenv("XDG_DATA_HOME", oldValue_.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  std::error_code ec;
  fs::remove_all(root_, ec);
}

TempDir::TempDir() : root_(makeTempDir("tessaro-test")) {}
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(root_, ec);
}

// Keeps the GL driver libraries loaded for the rest of the process. SDL unloads them when its
// video subsystem quits; allocations the driver keeps would then be reported as leaks with no
// module name, which the driver suppressions in scripts/lsan.supp cannot match.
static void pinGlDriverLibraries() {
  // dl_iterate_phdr visits every loaded object. With RTLD_NOLOAD, dlopen loads nothing new; it
  // only takes another reference to a library already mapped, and RTLD_NODELETE keeps that library
  // mapped even after SDL drops its own handles.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) -> int {
        const char* n = info->dlpi_name;
        // The main program is reported with an empty name, so it is skipped. The other objects are
        // picked out by a substring of their path.
        if (n && *n &&
            (std::strstr(n, "dri") || std::strstr(n, "mesa") || std::strstr(n, "gallium") ||
             std::strstr(n, "LLVM") || std::strstr(n, "libEGL") || std::strstr(n, "libGL")))
          dlopen(n, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        // Returning 0 lets the iteration go on to the next object.
        return 0;
      },
      nullptr);
}

OffscreenGL::OffscreenGL(int width, int height) {
  // The hint must be set before the video subsystem starts, or the default driver is chosen.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why_ = std::string("SDL video: ") + SDL_GetError();
    return;
  }
  // Context attributes only apply to contexts created after they are set, so they come before the
  // window and the context.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_Window* w = SDL_CreateWindow("tessaro-test", 0, 0, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  // Each failure undoes exactly the steps that succeeded and leaves window_ and context_ null.
  // That makes ok() false and leaves the destructor nothing to release.
  if (!w) {
    why_ = std::string("SDL window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return;
  }
  SDL_GLContext c = SDL_GL_CreateContext(w);
  if (!c) {
    why_ = std::string("GL context: ") + SDL_GetError();
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return;
  }
  window_ = w;
  context_ = c;
  // Pinning runs only once a context exists, which is when the driver libraries are loaded.
  pinGlDriverLibraries();
}

OffscreenGL::~OffscreenGL() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  // A failed constructor has already quit the subsystem and left both pointers null, so the
  // subsystem is quit only for a context that was made.
  if (context_ || window_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

AppRun runAppScenario(const std::string& scenario, const fs::path& dataHome, int timeoutSeconds,
                      const std::vector<std::string>& appArgs) {
  AppRun r;
  const fs::path script = fs::path(TESSARO_SOURCE_DIR) / "tests/support/run-app.sh";
  std::string args;
  for (const std::string& a : appArgs) args += " '" + a + "'";  // tests pass plain paths only
  // The command reads as XDG_DATA_HOME='…' timeout N bash 'run-app.sh' 'app' 'arg'… 2>&1, followed
  // by the scenario as a here-document. The quoted delimiter stops the outer shell from expanding
  // $ in the scenario, so variables like $APP_PID reach the script's own bash. For example,
  // timeoutSeconds 60 gives "timeout 600".
  std::string cmd = "XDG_DATA_HOME='" + dataHome.string() + "' timeout " +
                    std::to_string(std::max(timeoutSeconds, kScenarioDeadline)) + " bash '" + script.string() + "' '" +
                    TESSARO_APP + "'" + args + " 2>&1 <<'TESSARO_SCENARIO'\n" + scenario +
                    "\nTESSARO_SCENARIO\n";
  FILE* p = popen(cmd.c_str(), "r");
  // If popen fails, the result keeps its defaults: empty output and status -1.
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  int st = pclose(p);
  // When timeout stops a hung run, it exits normally with its own status (124), so a timed-out run
  // shows that code here rather than -1.
  r.exitStatus = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string runOut(const std::string& cmd, int* status) {
  std::string out;
  // stderr is merged into the pipe, so the text returned holds both streams in the order they were
  // written.
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  std::array<char, 4096> buf{};
  size_t got;
  while ((got = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), got);
  const int st = pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

std::string toolPath(const char* name) {
  const std::string real = std::string("/usr/bin/") + name;
  return fs::exists(real) ? real : std::string(name);
}

std::vector<unsigned char> readFileBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  // A missing or unreadable file leaves the stream failed, so the iterator starts at its end and
  // the vector comes back empty.
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

void writeFileBytes(const fs::path& p, const std::vector<unsigned char>& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool writeBrushLibrary(const fs::path& dataHome, const std::vector<TestBrush>& brushes) {
  // The library folder is created under dataHome whether or not any brush is given.
  const fs::path folder = dataHome / "Tessaro Studio" / "Brush" / "Settings" / "Basic";
  fs::create_directories(folder);
  for (size_t i = 0; i < brushes.size(); i++) {
    _brush b;
    b.init();
    b.displayName = brushes[i].name;
    // The vector position becomes arrangeIndex, so the library keeps the order the test listed.
    b.arrangeIndex = int32_t(i);
    b.eraser = brushes[i].eraser;
    b.size = {brushes[i].size, brushes[i].size, 0, 1000};
    if (brushes[i].opaque) b.opacity = {1, 255, 0, 1};
    // The comma operator sets both fields: a form path switches brMode to 2 and stores the id that
    // formWriFromPath returns for that path.
    if (!brushes[i].form.empty()) b.brMode = 2, b.keptFormId = formWriFromPath(brushes[i].form);
    if (brushes[i].smudge) {
      b.colorAmount = {0, 0, 0, 1};
      b.blur = {1, 1, 0, 1};
      b.hale = {0.9f, 0.9f, 0, 1};
      b.pickUnder = false;
    }
    // Files are named b0.dat, b1.dat and so on. The first save that fails returns false, and the
    // files already written stay in place.
    if (!b.saveBrush(stringToWstring((folder / ("b" + std::to_string(i) + ".dat")).string()))) return false;
  }
  return true;
}

void EnvScope::set(const char* name, const std::string& value) {
  // The previous value, or nullopt when the variable was unset, is recorded before it is
  // overwritten. Setting the same name twice records two entries, which the destructor replays in
  // reverse.
  const char* was = std::getenv(name);
  earlier_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
  setenv(name, value.c_str(), 1);
}

EnvScope::~EnvScope() {
  // Latest first, so a variable set twice ends with the value from before the first.
  for (auto it = earlier_.rbegin(); it != earlier_.rend(); ++it) {
    if (it->second)
      setenv(it->first.c_str(), it->second->c_str(), 1);
    else
      unsetenv(it->first.c_str());
  }
}

// dump and trace are initialised before the body runs, and every set below goes through EnvScope,
// whose destructor undoes them. TS_SHOTS is always set; the other three depend on hooks.
ScenarioHooks::ScenarioHooks(const fs::path& dir, const Hooks& hooks)
    : dump(dir / "canvas.dump"), trace(dir / "trace.txt") {
  if (!hooks.canvas.empty()) set("TESSARO_TEST_CANVAS", hooks.canvas + "," + dump.string());
  if (hooks.trace) set("TESSARO_INPUT_TRACE", trace.string());
  if (!hooks.savePanel.empty()) set("TESSARO_TEST_SAVE_PANEL", (dir / hooks.savePanel).string());
  set("TS_SHOTS", dir.string());
}

std::vector<unsigned char> readShot(const fs::path& dir, const std::string& name, int w, int h) {
  std::vector<unsigned char> shot = readFileBytes(dir / (name + ".rgb"));
  // A picture of the wrong size is discarded. For example, w 600 and h 400 need exactly 600 × 400
  // × 3 = 720000 bytes.
  if (w <= 0 || h <= 0 || shot.size() != size_t(w) * size_t(h) * 3) shot.clear();
  return shot;
}

std::vector<unsigned char> cropShot(const std::vector<unsigned char>& shot, int ww, int x0, int y0, int w, int h) {
  std::vector<unsigned char> crop(size_t(w) * h * 3);
  // Each row is one memcpy. For example, with ww 600, x0 10 and y0 20, the first row starts at
  // byte (20 × 600 + 10) × 3 = 36030 of the shot.
  for (int y = 0; y < h; y++) std::memcpy(&crop[size_t(y) * w * 3], &shot[(size_t(y0 + y) * ww + x0) * 3], size_t(w) * 3);
  return crop;
}

bool windowSize(const std::string& output, int& width, int& height) {
  const size_t at = output.find("GEOMETRY=");
  // Only the first GEOMETRY= is read, and sscanf must fill both numbers: "GEOMETRY=800x600" gives
  // 800 and 600.
  return at != std::string::npos && std::sscanf(output.c_str() + at, "GEOMETRY=%dx%d", &width, &height) == 2;
}

std::vector<std::string> stackNotes(const fs::path& trace) {
  std::vector<std::string> out;
  std::ifstream in(trace);
  std::string line;
  // rfind at position 0 is a prefix test, and substr(9) drops the nine characters of "# layers ".
  while (std::getline(in, line))
    if (line.rfind("# layers ", 0) == 0) out.push_back(line.substr(9));
  return out;
}

std::map<std::string, std::string> scenarioValues(const std::string& output) {
  std::map<std::string, std::string> v;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    // If the line has no space, find returns npos, which is greater than any eq. So "A=b c" is
    // kept as A → "b c", while "x y=1" and "=1" are rejected. A later line with the same name
    // overwrites an earlier one.
    if (eq != std::string::npos && eq > 0 && line.find(' ') > eq) v[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return v;
}

std::vector<double> numbers(const std::string& text) {
  std::vector<double> n;
  std::istringstream in(text);
  // Extraction stops at the first token that is not a number, so "1 2 x 3" gives {1, 2}.
  double d;
  while (in >> d) n.push_back(d);
  return n;
}

bool writeKeyPreset(const fs::path& dataHome, const std::vector<std::pair<int, int>>& keys) {
  _keyboard k;
  k.init();
  for (const auto& [entry, code] : keys) {
    // A negative key means the SDL code has no key here, and the whole preset is refused before
    // anything is written.
    const int key = _keyboard::mapCode(code).key;
    if (key < 0) return false;
    k.entries[size_t(entry)].keys.key[0] = uint8_t(key);
  }
  const fs::path data = dataHome / "Tessaro Studio" / "Data";
  fs::create_directories(data);
  return k.savePresetFile(data / "prs1.kbd");
}

std::string differenceFromReference(const std::vector<unsigned char>& rgb, int w, int h, const std::string& name) {
  const fs::path keep = fs::current_path() / (name + ".png");
  const fs::path reference = fs::path(TESSARO_SOURCE_DIR) / "tests" / "gui" / (name + "-reference.png");
  // The size is checked before anything is written, so a wrong buffer never produces a PNG.
  if (rgb.size() != size_t(w) * size_t(h) * 3 || w <= 0 || h <= 0) return "no picture of " + name;
  stbi_write_png(keep.c_str(), w, h, 3, rgb.data(), w * 3);
  // Once the picture has been copied over its reference, the comparison below is against itself
  // and finds no difference.
  if (const char* u = std::getenv("TESSARO_UPDATE_REFERENCE"); u && std::string(u) == "1")
    fs::copy_file(keep, reference, fs::copy_options::overwrite_existing);
  int rw = 0, rh = 0, rn = 0;
  // The last argument 3 makes stbi_load return RGB whatever the file's channel count rn is, so its
  // bytes line up with rgb.
  unsigned char* ref = stbi_load(reference.c_str(), &rw, &rh, &rn, 3);
  if (!ref) return "no reference " + reference.string();
  std::string why;
  if (rw != w || rh != h) {
    why = name + " is " + std::to_string(w) + " x " + std::to_string(h) + ", its reference " + std::to_string(rw) +
          " x " + std::to_string(rh);
  } else {
    size_t differ = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
      int d = 0;
      for (size_t c = 0; c < 3; c++) d = std::max(d, std::abs(int(rgb[i + c]) - int(ref[i + c])));
      // A pixel counts as different when any of its channels differs by more than 24.
      differ += d > 24;
    }
    // The allowance is w × h / 100 pixels, rounded down. For a 600 × 400 picture, that is 2400.
    if (differ > size_t(w) * size_t(h) / 100)
      why = std::to_string(differ) + " pixels of " + keep.string() + " differ from " + reference.string();
  }
  stbi_image_free(ref);
  return why;
}

namespace {

// The index is the table set, used for both the file name and the lab2rgb/rgb2lab arrays.
const char* const kLabCaches[2] = {"ctables.dat", "tsdctables.dat"};

// build/<binary>-lab-tables/<its modification time>: a relinked binary builds its sets again.
fs::path labKeep() {
  // An empty path means nothing is kept, and callers skip the sharing. The folder name holds the
  // binary's modification time as a raw count, so a relinked binary gets a new folder.
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const auto stamp = fs::last_write_time(exe, ec).time_since_epoch().count();
  if (ec) return {};
  return exe.parent_path() / (exe.filename().string() + "-lab-tables") / std::to_string(stamp);
}

}  // namespace

static void keepLabTables(const fs::path& profile, const uint8_t* const lab2rgb[2], const uint8_t* const rgb2lab[2]) {
  const fs::path keep = labKeep();
  if (keep.empty()) return;
  std::error_code ec;
  // the folders of earlier builds of this binary go
  for (const auto& e : fs::directory_iterator(keep.parent_path(), ec))
    if (e.path() != keep && e.path().filename() != "lock") fs::remove_all(e.path(), ec);
  // Each set is a cache file of a 4-byte header followed by lab2rgb and then rgb2lab. Each table
  // is 256³ × 3 = 50331648 bytes, so a full file is 100663300 bytes.
  fs::create_directories(keep, ec);
  constexpr size_t kTable = size_t(256) * 256 * 256 * 3;
  for (int set = 0; set < 2; set++) {
    const fs::path from = profile / "Data" / kLabCaches[set], to = keep / kLabCaches[set];
    // A set is skipped when build gave no table for it or when it is already kept.
    if (!lab2rgb[set] || !rgb2lab[set] || fs::exists(to, ec)) continue;
    const std::vector<unsigned char> bytes = readFileBytes(from);
    // Only a file whose bytes equal the tables built in this process is kept, so a partly written
    // cache is never shared.
    if (bytes.size() != 4 + 2 * kTable || std::memcmp(bytes.data() + 4, lab2rgb[set], kTable) != 0 ||
        std::memcmp(bytes.data() + 4 + kTable, rgb2lab[set], kTable) != 0)
      continue;
    // The copy goes to a file named after this process id and is then renamed. A rename within one
    // filesystem is atomic, so a reader sees either no file or a whole one. The remove cleans up a
    // copy whose rename failed.
    const fs::path tmp = keep / (std::string(kLabCaches[set]) + "." + std::to_string(getpid()));
    if (fs::copy_file(from, tmp, ec)) fs::rename(tmp, to, ec);
    fs::remove(tmp, ec);
  }
}

void seedLabTables(const fs::path& profile, const std::function<void(const uint8_t* lab2rgb[2], const uint8_t* rgb2lab[2])>& build) {
  const fs::path keep = labKeep();
  std::error_code ec;
  fs::create_directories(profile / "Data", ec);
  if (!keep.empty()) fs::create_directories(keep, ec);
  // The processes started together wait for the first one's tables instead of building too.
  const int lock = keep.empty() ? -1 : open((keep.parent_path() / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // flock blocks until the process holding the lock closes its descriptor. If the lock cannot be
  // opened, the process goes on without waiting.
  if (lock >= 0) flock(lock, LOCK_EX);
  bool both = !keep.empty();
  for (const char* name : kLabCaches) {
    // both becomes true only when the keep folder exists and holds both caches. Whatever is kept
    // is still copied, so a profile may get one set from the keep folder and build the other.
    both = both && fs::exists(keep / name, ec);
    if (fs::exists(keep / name, ec)) fs::copy_file(keep / name, profile / "Data" / name, fs::copy_options::overwrite_existing, ec);
  }
  if (!both) {
    const uint8_t* lab2rgb[2] = {nullptr, nullptr};
    const uint8_t* rgb2lab[2] = {nullptr, nullptr};
    build(lab2rgb, rgb2lab);
    keepLabTables(profile, lab2rgb, rgb2lab);
  }
  // Closing the descriptor releases the flock and lets the next waiting process go on to copy what
  // this one kept.
  if (lock >= 0) close(lock);
}

}  // namespace tstest
