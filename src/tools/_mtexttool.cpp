#include "tools/_mtexttool.h"

void _mtexttool::init() {
  // pending: builds the font catalogue
}
