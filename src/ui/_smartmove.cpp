#include "ui/_smartmove.h"

void _smartmove::move(int mode) {
  // pending: advances an inertial drag-scroll
}
