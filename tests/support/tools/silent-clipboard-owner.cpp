// Takes the X clipboard, says it holds an image/png, and never sends the image: the owner a paste
// must give up on. Prints "owning" once it owns the clipboard; runs until killed or until another
// client takes the clipboard. Usage: ts-silent-clipboard-owner
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False), targets = XInternAtom(d, "TARGETS", False),
             png = XInternAtom(d, "image/png", False);
  XSetSelectionOwner(d, clipboard, w, CurrentTime);
  if (XGetSelectionOwner(d, clipboard) != w) {
    std::fprintf(stderr, "cannot own the clipboard\n");
    return 1;
  }
  std::printf("owning\n");
  std::fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == SelectionClear) break;
    if (e.type != SelectionRequest) continue;
    const XSelectionRequestEvent& r = e.xselectionrequest;
    if (r.target != targets) continue;  // the image is asked for and never comes
    const Atom offered[2] = {targets, png};
    XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered), 2);
    XEvent n{};
    n.xselection.type = SelectionNotify;
    n.xselection.requestor = r.requestor;
    n.xselection.selection = r.selection;
    n.xselection.target = r.target;
    n.xselection.property = r.property;
    n.xselection.time = r.time;
    XSendEvent(d, r.requestor, False, NoEventMask, &n);
    XFlush(d);
  }
  XCloseDisplay(d);
  return 0;
}
