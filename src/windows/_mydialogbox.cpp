// The program's own question box, window 72 (declared in _mydialogbox.h).
#include "windows/_mydialogbox.h"

#include "document/_DOCUMENT.h"
#include "files/_savefile.h"
#include "platform/maincode.h"
#include "windows/_closealldocs.h"
#include "render/_shaders.h"
#include "windows/_wnd-question.h"

namespace {

int openDocuments() {
  int n = 0;
  for (int s = 1; s <= 9; s++)
    if (doc[s].layers) n++;
  return n;
}

}  // namespace

void _mydialogbox::Set(const wchar_t* t, int p, int b) {
  questionText = t ? t : L" ";
  purpose = p;
  buttonKind = b;
  open = true;
  openQuestionBox();
}

void _mydialogbox::takeResult(int answer) {
  open = false;
  lastAnswer = answer;
  if (purpose != 0 || !doc) return;
  const int slot = docIndex;
  if (answer == 2 || slot < 0 || slot > 9 || !doc[slot].layers) {
    _closealldocs::running = false;
    return;
  }
  if (answer == 0) {
    const int old = cd;
    cd = slot;
    const bool saved = SaveFile();
    // pending: the saved file joins the recent files (recentN.addNewFromDcd).
    cd = old;
    shad.docInit();
    // Only a document that is now safely on disk may go; otherwise it stays, still modified.
    if (!saved || doc[slot].modifiedState == 2) {
      _closealldocs::running = false;
      return;
    }
  }
  const bool last = openDocuments() == 1;
  doc[slot].closeDoc(slot, false);
  if (last && _closealldocs::running) {
    _closealldocs::running = false;
    onWndClose();
  }
}
