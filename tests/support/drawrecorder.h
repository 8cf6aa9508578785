// The recording stand-in for panel drawing: while one lives, the interface primitives, the
// controls, the canvas pass and the panels' viewports are recorded in order instead of drawn, so
// a panel's drawing runs without any GL context and a test reads what it drew and where.
//
//   tstest::DrawRecorder rec;
//   wnd[10].drawObjects();
//   const _drawcall* b = rec.control(&wnd[10].buttons[2]);   // where button 2 was drawn
//   rec.of("separator")                                        // every separator, in order
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "render/_drawtrace.h"

namespace tstest {

class DrawRecorder {
 public:
  std::vector<_drawcall> calls;

  DrawRecorder() : previous_(drawCallTrace), outer_(current_) {
    current_ = this;
    drawCallTrace = &DrawRecorder::record;
  }
  ~DrawRecorder() {
    current_ = outer_;
    drawCallTrace = previous_;
  }
  DrawRecorder(const DrawRecorder&) = delete;
  DrawRecorder& operator=(const DrawRecorder&) = delete;

  void clear() { calls.clear(); }
  // A kind of call that throws once recorded, to try a pass that fails halfway.
  const char* throwOn = nullptr;

  // Every call of one kind ("rect", "text", "button", "canvas", ...), in drawing order.
  std::vector<_drawcall> of(const char* kind) const {
    std::vector<_drawcall> out;
    for (const _drawcall& c : calls)
      if (std::string(c.kind) == kind) out.push_back(c);
    return out;
  }
  // The last drawing of one control (a _button, _cheack, _cheackbtn or _polzun); null when it was
  // not drawn.
  const _drawcall* control(const void* which) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->control == which) return &*it;
    return nullptr;
  }
  // The first text drawn that equals s; null when none.
  const _drawcall* text(const std::wstring& s) const {
    for (const _drawcall& c : calls)
      if (std::string(c.kind) == "text" && c.text == s) return &c;
    return nullptr;
  }
  bool drew(const char* kind) const { return !of(kind).empty(); }

 private:
  static void record(const _drawcall& c) {
    if (!current_) return;
    current_->calls.push_back(c);
    if (current_->throwOn && std::string(c.kind) == current_->throwOn) throw std::runtime_error(c.kind);
  }
  static inline DrawRecorder* current_ = nullptr;
  void (*previous_)(const _drawcall&);
  DrawRecorder* outer_;
};

}  // namespace tstest
