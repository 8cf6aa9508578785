#include "render/_mydialogbox.h"

void _mydialogbox::Set(const wchar_t* text, int kind, int buttons) {
  // pending: shows window 72 with the question
}

void _mydialogbox::takeResult(int answer) {
  // pending: saves, discards or cancels the document in question, ending a close-all after the last one
}
