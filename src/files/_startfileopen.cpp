#include "files/_startfileopen.h"

void _startfileopen::start() {
  // pending: opens a file handed over during start-up
}

void _startfileopen::openFile() {
  // pending: opens the path as a document
}
