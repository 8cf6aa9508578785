// Profile folder tree, first-run defaults and the resource scans (declared in _library.h).
#include "library/_library.h"

#include <cstdio>
#include <initializer_list>

#include "library/_brushcontainer.h"
#include "library/_gradientmini.h"
#include "platform/_globalFUNC.h"
#include "platform/_try.h"

namespace {

// The profile tree in creation order, parents before children, with the modes that make each
// group: mode 0 everything, 1 all but the workspaces and the brush library, 2 the workspaces.
struct FolderGroup {
  std::initializer_list<const wchar_t*> folders;
  bool modes[3];
};

const FolderGroup kProfileTree[] = {
    {{L"Autosaves", L"Drawing steps", L"Gradients", L"Data", L"Logs"}, {true, true, false}},
    {{L"Data/Workspace", L"Data/Workspace/1", L"Data/Workspace/2", L"Data/Workspace/3", L"Data/Workspace/4",
      L"Data/Workspace/5", L"Data/Workspace/6"},
     {true, false, true}},
    {{L"Brush", L"Brush/Settings", L"Brush/Brforms", L"Brush/Packs", L"Brush/Textures", L"Brush/Brprevs",
      L"Brush/Groupicons"},
     {true, false, false}},
    {{L"Colors", L"Colors/Cmask", L"Colors/Presets"}, {true, true, false}},
};

// "English", no line end; an existing file, even an empty one, is the user's choice.
void installLanguageFile() {
  const std::wstring path = appPath(L"language.txt");
  if (FileExistsWchar(path)) return;
  _atomicfile af(path);
  if (!af.write("English", 7) || !af.commit()) MessageBoxMy(0, path, L"Can not create language.txt", 0);
}

}  // namespace

void createTessaroFolders(int mode) {
  if (mode < 0 || mode > 2) return;
  std::wstring profile = appPath(L"");
  if (!profile.empty() && (profile.back() == L'/' || profile.back() == L'\\')) profile.pop_back();
  myCreateFolder(profile);
  for (const FolderGroup& g : kProfileTree)
    if (g.modes[mode])
      for (const wchar_t* f : g.folders) myCreateFolder(appPath(f));
}

bool myCopyFile(const std::wstring& source, const std::wstring& target) {
  Crumb trap("myCopyFile");
  FILE* in = _wfopen(source, L"rb");
  if (!in) {
    MessageBoxMy(0, source, L"Error read file", 0);
    return false;
  }
  // Streamed into a temporary file beside the target, which is replaced only once all is there.
  _atomicfile out(target);
  bool wrote = out.ok();
  char buf[1 << 16];
  size_t got = 0;
  while (wrote && (got = std::fread(buf, 1, sizeof buf, in)) > 0) wrote = out.write(buf, got);
  const bool readFailed = std::ferror(in) != 0;
  std::fclose(in);
  if (readFailed) {
    MessageBoxW(0, source, L"Error read file", 0);
    return false;
  }
  if (!wrote || !out.commit()) {
    MessageBoxMy(0, target, L"Error write file", 0);
    return false;
  }
  return true;
}

void createTessaroDefaults() {
  Crumb trap("createTessaroDefaults");
  try {
    createTessaroFolders(1);
  } catch (...) {
    MessageBoxMy(0, L"Error create Tessaro folders", L"Error", 0);
  }
  // Each factory item is installed when it is missing, so deleting one repairs it at the next start.
  // pending: the factory gradients, layouts and colour presets, each when its item is missing:
  // importGradients(3) into an empty "Gradients", importCustomUI(20, n) into a new "Data/Workspace"
  // (n = 0 .. 5), importColormaskrecPresets(0) and importFrawPresets(0) into empty "Colors/Cmask"
  // and "Colors/Presets"
  try {
    for (const wchar_t* file : {L"mixer0.tsd", L"mixer1.tsd", L"graph.dat"})
      if (!FileExistsWchar(appPath(std::wstring(L"Data/") + file)))
        myCopyFile(getExePath(std::wstring(L"/Defaults/") + file), appPath(std::wstring(L"Data/") + file));
    installLanguageFile();
    if (!isDirectoryExists(appPath(L"Data/Workspace"))) createTessaroFolders(2);
    if (!isDirectoryExists(appPath(L"Brush"))) {
      createTessaroFolders(0);
      importBrushes(kImportFirstRun, 0);
    }
    createTessaroFolders(0);
  } catch (...) {
    mtry.myCatch("ERROR");
    MessageBoxMy(0, L"Error load Defaults", L"Error", 0);
  }
}

void prepareGradients() {
  // pending: scans the gradients
  ensureGradientLibrary();
}
