// Painting statistics of one document: how often it was opened, strokes, days and hours of work.
#pragma once

#include <cstdint>

class _docstat {
 public:
  int32_t opened = 0;          // times the document was opened (stored total)
  int32_t strokes = 0;         // stored stroke total
  int32_t strokesNow = 0;      // strokes since the document was opened
  int32_t days = 0;            // days of work
  double openTime = 0;         // stored seconds the document was open
  double activeTime = 0;       // stored seconds of active work
  double activeNow = 0;        // active seconds since the document was opened
  double openedAt = 0;         // clock value when the document was opened
  int32_t month = 0;           // month (1..12) and day of the month of the last save
  int32_t day = 0;

  // Starts the counters of a newly opened or created document.
  void start();
  double openSecondsNow() const;
};

// Seconds on a steady clock, and the local month/day; tests may replace both so that a document
// written twice is identical.
extern double (*docstatClock)();
extern void (*docstatToday)(int32_t& month, int32_t& day);
