// Orderly end of the process once the user's documents have been dealt with.
#include <cstdlib>

#include "_includes.h"

namespace {
// Leaves the breadcrumb, then frees one array start-up made and clears its pointer.
template <class T>
void freeLabelled(const char* label, T*& p) {
  mtry.addToStrLabel(label);
  delete[] p;
  p = nullptr;
}
}  // namespace

// The heap objects start-up made, in the order shutdown frees them; each pointer is left null.
void releaseStartupObjects() {
  delete[] mazok;
  mazok = nullptr;
  mtry.addToStrLabel("7");
  for (size_t i = 0; i < brushf.size(); ++i) brushf[i].destructor();
  brushf.clear();
  brush = nullptr;
  mtry.addToStrLabel("8");
  for (int i = 0; i < numberOfBrforms && size_t(i) < brformf.size(); ++i) brformf[size_t(i)].destructor();
  brformf.clear();
  brform = nullptr;
  mtry.addToStrLabel("9");
  for (int i = 0; i < numberOfTextures && size_t(i) < texturef.size(); ++i) texturef[size_t(i)].destructor();
  texturef.clear();
  mtry.addToStrLabel("10");
  for (auto& g : grmini) g.destructor();
  grmini.clear();
  mtry.addToStrLabel("11");
  for (auto& g : groupiconf) g.destructor();
  groupiconf.clear();
  brprev.destructor();
  freeLabelled("12", wnd);
  freeLabelled("13", doc);
  freeLabelled("14", loc);
  mtry.addToStrLabel("15");
  if (wacom) wacom->onDestroy();
  delete[] wacom;
  wacom = nullptr;
  freeLabelled("16", keyb);
  freeLabelled("17", previewlayer);
  freeLabelled("18", irf);
  freeLabelled("19", script);
  freeLabelled("20", fraw);
  freeLabelled("21", mysync);
}

// Everything kept across runs is written and the start-up objects are freed; false when a step
// failed (the user was told).
static bool saveAndRelease() {
  Crumb crumb("onWndClose");
  mthr.savepsd.waitForFileSaving_withHDD();
  mthr.bgloader.killLoadFunc();
  bool failed = false;
  try {
    mtry.addToStrLabel("onWndClose");
    hwndplace.save();
    mtry.addToStrLabel("2");
    autosave.saveCrash(false);
    autosave.deleteScriptFile();
    mtry.addToStrLabel("3");
    if (irf) irf->saveWorkSpace();
    mtry.addToStrLabel("4");
    mtry.addToStrLabel("5");
    if (wacom) wacom->saveForceOffsets();
    mtry.addToStrLabel("6");
    releaseStartupObjects();
    recentN.clearMemoryOnExit();
  } catch (...) {
    failed = true;
    mtry.myCatch("onWndClose");
    std::wstring msg = L"Error. See details in " + logsFolder().wstring();
    MessageBoxW(0, msg.c_str(), L"Error", 0);
  }
  return !failed;
}

void onWndClose() {
  bool failed = !saveAndRelease();
  macExit();
  std::exit(failed || mtry.errors > 0 ? kErrorExitStatus : 0);
}
