// Process entry point.
#include <clocale>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/maincode.h"
#include "platform/_loading.h"

int main(int argc, char** argv) {
  loading.loadingFl = 1;
  loading.stage = 0;
  // Debian generates only C.UTF-8 by default; either gives UTF-8 conversions.
  if (!std::setlocale(LC_ALL, "en_US.utf-8")) std::setlocale(LC_ALL, "C.UTF-8");
  MacInit();
  // Every argument is a file to open (desktop files pass %F); they wait until start-up is over.
  // A relative name is kept as the absolute path, so the document's path and the recent files
  // stay valid whatever the working folder becomes.
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(argv[i], ec);
    macQueueOpenFile(stringToWstring(ec ? std::string(argv[i]) : p.string()));
  }
  myMainInit();
  MacCreateTimer();
  MacCreateLoop();
  return 0;
}
