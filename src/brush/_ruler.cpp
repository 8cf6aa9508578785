#include "brush/_ruler.h"

void _ruler::resetPosition() {
  // pending: puts the ruler at its default position
}
