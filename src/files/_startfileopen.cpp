// A file handed over by the platform: named on the command line, dropped on the window, or chosen
// from the recent files.
#include "files/_startfileopen.h"

#include <cstdio>
#include <string>

#include "document/_DOCUMENT.h"
#include "files/_savefile.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_try.h"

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
  if (!doc || path.empty() || !openFileByPath(path)) return;
  const _DOCUMENT& d = doc[cd];
  std::fprintf(stderr, "Tessaro Studio: opened %s in document %d (%d x %d)\n", wstringToString(d.name).c_str(), cd,
               d.canvas.docWidth, d.canvas.docHeight);
}
