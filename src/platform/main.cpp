// Process entry point.
#include <clocale>

#include "platform/_mac.h"
#include "platform/maincode.h"
#include "render/_loading.h"

int main() {
  loading.loadingFl = 1;
  loading.stage = 0;
  // Debian generates only C.UTF-8 by default; either gives UTF-8 conversions.
  if (!std::setlocale(LC_ALL, "en_US.utf-8")) std::setlocale(LC_ALL, "C.UTF-8");
  MacInit();
  myMainInit();
  MacCreateTimer();
  MacCreateLoop();
  return 0;
}
