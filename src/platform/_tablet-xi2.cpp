// XInput2 pen reader. SDL2 has no pen API, so a second X connection listens to the raw device
// events and keeps the latest pen state for the next SDL pointer event. Raw events go to the root
// window and reach every listener even during a grab; selecting device motion or presses on the
// SDL window instead would take the presses, and the drag that follows, away from SDL.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/_tablet.h"

namespace {
Display* xdpy = nullptr;
int xiOpcode = -1;
std::vector<_tabletdevice> devices;
_penstate latest;
std::vector<_gesturestep> gestures;
double pinchScale = 1.0;  // scale of the last pinch update, relative to the pinch's start
bool selectError = false;

int noteSelectError(Display*, XErrorEvent*) {
  selectError = true;
  return 0;
}

// Pinch gestures are delivered to the window under the fingers; only one client may select their
// begin events on a window, so a refusal (another client has them) leaves gestures off instead
// of ending the program through Xlib's default error handler.
void selectPinchGestures(unsigned long xwindow, int major, int minor) {
  if (!xwindow || major < 2 || (major == 2 && minor < 4)) return;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_GesturePinchBegin);
  XISetMask(bits, XI_GesturePinchUpdate);
  XISetMask(bits, XI_GesturePinchEnd);
  XIEventMask mask{XIAllMasterDevices, int(sizeof(bits)), bits};
  XSync(xdpy, False);
  selectError = false;
  auto old = XSetErrorHandler(noteSelectError);
  XISelectEvents(xdpy, Window(xwindow), &mask, 1);
  XSync(xdpy, False);
  XSetErrorHandler(old);
}

void onPinch(const XIGesturePinchEvent* e) {
  if (e->evtype == XI_GesturePinchBegin) {
    pinchScale = 1.0;
    return;
  }
  if (e->evtype != XI_GesturePinchUpdate) return;
  // Steps are taken every tick; a bounded queue keeps a stalled loop from growing it.
  if (gestures.size() < 256) gestures.push_back(gestureStepFromPinch(pinchScale, e->scale, e->delta_angle));
  if (std::isfinite(e->scale) && e->scale > 0) pinchScale = e->scale;
}

bool labelIs(Display* d, Atom label, const char* name) {
  if (label == None) return false;
  char* s = XGetAtomName(d, label);
  if (!s) return false;
  bool eq = std::strcmp(s, name) == 0;
  XFree(s);
  return eq;
}

void scanDevices() {
  devices.clear();
  int n = 0;
  XIDeviceInfo* info = XIQueryDevice(xdpy, XIAllDevices, &n);
  if (!info) return;
  for (int i = 0; i < n; ++i) {
    const XIDeviceInfo& di = info[i];
    if (di.use != XISlavePointer && di.use != XIFloatingSlave) continue;
    _tabletdevice t;
    t.id = di.deviceid;
    t.name = di.name ? di.name : "";
    t.eraser = tabletNameIsEraser(t.name);
    for (int c = 0; c < di.num_classes; ++c) {
      if (di.classes[c]->type != XIValuatorClass) continue;
      auto* v = reinterpret_cast<XIValuatorClassInfo*>(di.classes[c]);
      _valuatorrange r{v->number, v->min, v->max};
      if (labelIs(xdpy, v->label, "Abs Pressure")) t.pressure = r;
      else if (labelIs(xdpy, v->label, "Abs Tilt X")) t.tiltX = r;
      else if (labelIs(xdpy, v->label, "Abs Tilt Y")) t.tiltY = r;
      else if (labelIs(xdpy, v->label, "Abs Wheel")) t.rotation = r;
    }
    devices.push_back(t);
  }
  XIFreeDeviceInfo(info);
}

const _tabletdevice* deviceById(int id) {
  for (const auto& d : devices)
    if (d.id == id) return &d;
  return nullptr;
}

void onRawEvent(const XIRawEvent* e) {
  // Raw events come from the slave device: valuators are numbered as the device lists them.
  const _tabletdevice* d = deviceById(e->deviceid);
  if (!d || !d->isPen()) {
    latest = _penstate{};
    return;
  }
  constexpr int kMax = 64;
  double values[kMax] = {};
  bool set[kMax] = {};
  const double* packed = e->valuators.values;
  int count = std::min(kMax, e->valuators.mask_len * 8);
  for (int i = 0; i < count; ++i) {
    if (!XIMaskIsSet(e->valuators.mask, i)) continue;
    values[i] = *packed++;
    set[i] = true;
  }
  _penstate p = d->read(values, set, count);
  // Valuators that did not change are left out of an event; keep their last values.
  if (latest.pen) {
    if (!(d->pressure.present() && d->pressure.number < count && set[d->pressure.number])) p.pressure = latest.pressure;
    if (!(d->tiltX.present() && d->tiltX.number < count && set[d->tiltX.number])) p.tiltX = latest.tiltX;
    if (!(d->tiltY.present() && d->tiltY.number < count && set[d->tiltY.number])) p.tiltY = latest.tiltY;
    if (!(d->rotation.present() && d->rotation.number < count && set[d->rotation.number])) p.rotationDeg = latest.rotationDeg;
  }
  latest = p;
}
}  // namespace

bool tabletOpen(unsigned long xwindow) {
  tabletClose();
  xdpy = XOpenDisplay(nullptr);
  if (!xdpy) return false;
  // Ask for 2.4 (pinch gestures); the server answers with the version it speaks, at least 2.2.
  int event = 0, error = 0, major = 2, minor = 4;
  if (!XQueryExtension(xdpy, "XInputExtension", &xiOpcode, &event, &error) ||
      XIQueryVersion(xdpy, &major, &minor) != Success) {
    tabletClose();
    return false;
  }
  scanDevices();
  unsigned char rootBits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(rootBits, XI_RawMotion);
  XISetMask(rootBits, XI_RawButtonPress);
  XISetMask(rootBits, XI_RawButtonRelease);
  XISetMask(rootBits, XI_HierarchyChanged);
  XIEventMask rootMask{XIAllDevices, int(sizeof(rootBits)), rootBits};
  XISelectEvents(xdpy, DefaultRootWindow(xdpy), &rootMask, 1);
  selectPinchGestures(xwindow, major, minor);
  XFlush(xdpy);
  return true;
}

void tabletClose() {
  if (xdpy) XCloseDisplay(xdpy);
  xdpy = nullptr;
  devices.clear();
  latest = _penstate{};
  gestures.clear();
}

void tabletPoll() {
  if (!xdpy) return;
  while (XPending(xdpy) > 0) {
    XEvent ev;
    XNextEvent(xdpy, &ev);
    XGenericEventCookie* cookie = &ev.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != xiOpcode || !XGetEventData(xdpy, cookie)) continue;
    switch (cookie->evtype) {
      case XI_RawMotion:
      case XI_RawButtonPress:
      case XI_RawButtonRelease:
        onRawEvent(static_cast<XIRawEvent*>(cookie->data));
        break;
      case XI_GesturePinchBegin:
      case XI_GesturePinchUpdate:
      case XI_GesturePinchEnd:
        onPinch(static_cast<XIGesturePinchEvent*>(cookie->data));
        break;
      case XI_HierarchyChanged:
        // A tablet plugged in or out while the program runs.
        scanDevices();
        break;
      default:
        break;
    }
    XFreeEventData(xdpy, cookie);
  }
}

_penstate tabletLatest() { return latest; }

std::vector<_gesturestep> tabletTakeGestures() {
  std::vector<_gesturestep> out;
  out.swap(gestures);
  return out;
}
