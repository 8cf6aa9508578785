// A file handed over by the platform: named on the command line, dropped on the window, or chosen
// from the recent files.
#include "files/_startfileopen.h"

#include <cstdio>
#include <string>

#include "document/_DOCUMENT.h"
#include "files/_recentfilesN.h"
#include "files/_savefile.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_try.h"
#include "recording/_script.h"

void _startfileopen::start() {
  Crumb crumb("_startfileopen::start");
  // The first file named on the command line replaces the untouched start-up document; the rest
  // open one by one from the main loop.
  if (!pending && macTakeQueuedFile(path)) pending = 1;
  if (pending && doc) {
    openFile();
    // The file did not replace the start-up document: that one goes (asked first when changed).
    if (cd == 2 && doc[1].layers) doc[1].closeDoc(1, true);
  }
  pending = 0;
}

void _startfileopen::openFile() {
  Crumb crumb("_startfileopen::openFile");
  if (!doc || path.empty() || (script && script->deny())) return;
  // a file handed over from outside is never dropped without a word
  if (fileKindForLoad(path) < 0) {
    MessageBoxW(0, L"Can not open " + getFilenameFromPath(path) + L". " + unsupportedFileText(path), L"Error", 0);
    return;
  }
  leaveQuickMask();
  // With every slot taken a file that needs a new document is refused, never loaded over the
  // current one.
  if (!loadTargetsCurrentDoc() && tooManyDocuments()) return;
  _DOCUMENT* d = &doc[cd];
  if (!loadPicture(path.c_str(), d->layers ? &d->layers[d->CL] : nullptr, true)) return;
  d = &doc[cd];
  d->name = getFilenameFromPath(path);
  d->path = path;
  recentN.addNewFromDcd(true);
  d->timelapse.startAutorec();
  markOpenedDocumentWindows();
  std::fprintf(stderr, "Tessaro Studio: opened %s in document %d (%d x %d)\n", wstringToString(d->name).c_str(),
               cd, d->canvas.docWidth, d->canvas.docHeight);
}
