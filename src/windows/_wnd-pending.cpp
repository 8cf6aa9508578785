// Window kinds of this subsystem that are not built yet: each stays an empty window.
#include "windows/_wnd.h"

// pending: the slider properties pop-up (window 46) edits a slider's hot keys and speed
void _wnd::createObj_Polzunprop() { popup = 1, captionHeight = 0, resizable = 0; }
void _wnd::getMessage_Polzunprop(unsigned msg) { getMessageGeneric(msg); }
void _wnd::drawObjects_Polzunprop() {}

