// Hook for the whole-application tests of the close and quit questions. With
//   TESSARO_TEST_SAVE_PANEL="<path>"
// every save panel answers that path without showing itself, every message box is written to
// stderr and answered as one nobody saw (OK, No or Cancel, never Yes), and each opening of the
// question box writes its text and its place on the screen to stderr.
// Without the variable nothing changes.
#include <cstdio>
#include <cstdlib>

#include "platform/_globalFUNC.h"
#include "render/_draw.h"
#include "render/_mydialogbox.h"
#include "windows/_wnd-question.h"
#include "windows/_wnd.h"

namespace {
bool hookOn() {
  static const bool on = [] {
    const char* path = std::getenv("TESSARO_TEST_SAVE_PANEL");
    if (!path || !*path) return false;
    const std::wstring answer = stringToWstring(path);
    setDialogProvider([answer](const DialogRequest& r) {
      DialogAnswer a;
      if (r.kind == DialogKind::MessageBox) {
        std::fprintf(stderr, "Tessaro Studio: message box: %s: %s\n", r.caption.c_str(), r.text.c_str());
        a.button = r.type == 3 ? 2 : r.type == 4 ? 0 : 1;
      } else if (r.kind == DialogKind::Save || r.kind == DialogKind::SaveWithFormat) {
        a.paths.push_back(answer);
      }
      return a;
    });
    return true;
  }();
  return on;
}
}  // namespace

void installQuestionTestHook() { hookOn(); }

void reportQuestionBoxOpened() {
  if (!hookOn() || !wnd) return;
  const _wnd& w = wnd[72];
  std::fprintf(stderr, "Tessaro Studio: question box open at %d,%d scale %g kind %d: %s\n", int(w.x), int(w.y),
               double(Scale(72)), mydialogbox.buttonKind, wstringToString(mydialogbox.questionText).c_str());
}
