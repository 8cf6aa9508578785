// Application painting statistics.
#pragma once

class _globalstat {
 public:
  void load();
  void calcTimer();
};

extern _globalstat globalstat;
