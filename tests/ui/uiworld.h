// A fresh interface object, 80 floating windows (id = drawing order, all hidden), a tablet state
// and a recorder of every delivery, for one test; the previous globals come back at the end.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/_messages.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_button.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"

extern int32_t DisplayWidth, DisplayHeight, WindowWidth, WindowHeight;

namespace tstest {

class UiWorld {
 public:
  // Deliveries in order: "wnd 9 513", "marg 0 513", "button 9:0 514" (clicks only), ...; and
  // "create 9" as window 9 is built.
  std::vector<std::string> log;

  UiWorld()
      : oldIrf_(irf), oldWnd_(wnd), oldWacom_(wacom), irf_(std::make_unique<_INTERFACE>()),
        wnd_(new _wnd[80]), wacom_(new _wacom[1]) {
    irf = irf_.get();
    wnd = wnd_.get();
    wacom = wacom_.get();
    for (int i = 0; i < 80; i++) wnd[i].id = i, wnd[i].order = i;
    oldTool_ = tool, oldMaintool_ = maintool;
    tool = maintool = 1;
    mousex = mousey = mouseoldx = mouseoldy = mousestartx = mousestarty = 0;
    oldDisplay_[0] = DisplayWidth, oldDisplay_[1] = DisplayHeight;
    oldDisplay_[2] = WindowWidth, oldDisplay_[3] = WindowHeight;
    DisplayWidth = WindowWidth = 1600;
    DisplayHeight = WindowHeight = 1000;
    fastwnd.idw = -1;
    oldMain_ = maincolor;
    current_ = this;
    uiMessageTrace = &UiWorld::record;
  }
  ~UiWorld() {
    uiMessageTrace = nullptr;
    current_ = nullptr;
    irf = oldIrf_;
    wnd = oldWnd_;
    wacom = oldWacom_;
    tool = oldTool_, maintool = oldMaintool_;
    DisplayWidth = oldDisplay_[0], DisplayHeight = oldDisplay_[1];
    WindowWidth = oldDisplay_[2], WindowHeight = oldDisplay_[3];
    notRealDrawFl = false;
    maincolor = oldMain_;
  }
  UiWorld(const UiWorld&) = delete;
  UiWorld& operator=(const UiWorld&) = delete;

  // Shows window n as a floating panel at (x, y) of w x h window units.
  _wnd& place(int n, float x, float y, float w, float h) {
    _wnd& W = wnd[n];
    W.x = x, W.y = y, W.width = w, W.height = h;
    W.visible = 1;
    return W;
  }

  void move(float x, float y) {
    mouseoldx = mousex, mouseoldy = mousey;
    mousex = x, mousey = y;
    irf->sendMessage(MSG_MOUSE_MOVE);
  }
  void press(float x, float y) {
    mouseoldx = mousex, mouseoldy = mousey;
    mousex = mousestartx = x, mousey = mousestarty = y;
    wacom->buttonDown.store(1);
    irf->sendMessage(MSG_LBUTTON_DOWN);
  }
  void release(float x, float y) {
    mouseoldx = mousex, mouseoldy = mousey;
    mousex = x, mousey = y;
    wacom->buttonDown.store(0);
    irf->sendMessage(MSG_LBUTTON_UP);
  }
  // A drag step with the button held.
  void drag(float x, float y) { move(x, y); }

  std::string joined() const {
    std::string s;
    for (const std::string& e : log) s += (s.empty() ? "" : ", ") + e;
    return s;
  }

 private:
  static void record(const char* who, int owner, int index, unsigned msg, bool clicked) {
    if (!current_) return;
    std::string e = who;
    if (e == "create") {
      current_->log.push_back(e + " " + std::to_string(index));
      return;
    }
    if (e == "wnd" || e == "marg")
      e += " " + std::to_string(index);
    else
      e += " " + std::to_string(owner) + ":" + std::to_string(index) + (clicked ? "" : " no");
    current_->log.push_back(e + " " + std::to_string(msg));
  }

  static inline UiWorld* current_ = nullptr;
  _INTERFACE* oldIrf_;
  _wnd* oldWnd_;
  _wacom* oldWacom_;
  int oldTool_ = 1, oldMaintool_ = 1;
  int32_t oldDisplay_[4] = {};
  _rgbaf oldMain_;
  std::unique_ptr<_INTERFACE> irf_;
  std::unique_ptr<_wnd[]> wnd_;
  std::unique_ptr<_wacom[]> wacom_;
};

}  // namespace tstest
