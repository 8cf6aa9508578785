// The text tool and its font catalogue.
#pragma once

class _mtexttool {
 public:
  void init();
};

extern _mtexttool mttool;
