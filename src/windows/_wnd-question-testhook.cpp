// Hook for the whole-application tests of the close and quit questions and the file panels. With
//   TESSARO_TEST_SAVE_PANEL="<path>"
// every save panel answers that path without showing itself, and with
//   TESSARO_TEST_OPEN_PANEL="<path>[\n<path>...]"
// every open panel answers those paths. With either, every message box is written to stderr and
// answered as one nobody saw (OK, No or Cancel, never Yes), and each opening of the question box
// writes its text and its place on the screen to stderr.
// Without the variables nothing changes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/_globalFUNC.h"
#include "render/_draw.h"
#include "windows/_mydialogbox.h"
#include "windows/_wnd-question.h"
#include "windows/_wnd.h"

namespace {
bool hookOn() {
  static const bool on = [] {
    const char* path = std::getenv("TESSARO_TEST_SAVE_PANEL");
    const char* opened = std::getenv("TESSARO_TEST_OPEN_PANEL");
    if ((!path || !*path) && (!opened || !*opened)) return false;
    const std::wstring answer = stringToWstring(path ? path : "");
    std::vector<std::wstring> openAnswer;
    for (std::string rest = opened ? opened : ""; !rest.empty();) {
      const size_t nl = rest.find('\n');
      if (nl != 0) openAnswer.push_back(stringToWstring(rest.substr(0, nl)));
      rest = nl == std::string::npos ? "" : rest.substr(nl + 1);
    }
    setDialogProvider([answer, openAnswer](const DialogRequest& r) {
      DialogAnswer a;
      if (r.kind == DialogKind::MessageBox) {
        std::fprintf(stderr, "Tessaro Studio: message box: %s: %s\n", r.caption.c_str(), r.text.c_str());
        a.button = r.type == 3 ? 2 : r.type == 4 ? 0 : 1;
      } else if ((r.kind == DialogKind::Save || r.kind == DialogKind::SaveWithFormat) && !answer.empty()) {
        a.paths.push_back(answer);
      } else if (r.kind == DialogKind::Open || r.kind == DialogKind::OpenMulti) {
        a.paths = openAnswer;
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
