// Process entry point.
#include <clocale>

#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/maincode.h"
#include "render/_loading.h"

int main(int argc, char** argv) {
  loading.loadingFl = 1;
  loading.stage = 0;
  // Debian generates only C.UTF-8 by default; either gives UTF-8 conversions.
  if (!std::setlocale(LC_ALL, "en_US.utf-8")) std::setlocale(LC_ALL, "C.UTF-8");
  MacInit();
  // Every argument is a file to open (desktop files pass %F); they wait until start-up is over.
  for (int i = 1; i < argc; ++i) macQueueOpenFile(stringToWstring(argv[i]));
  myMainInit();
  MacCreateTimer();
  MacCreateLoop();
  return 0;
}
