// The one-line text field, the numeric entry box a slider opens over its value, and the clipboard
// the fields share.
#pragma once
#include <cstdint>
#include <string>

#include "platform/_globalMATH.h"

class _edit {
 public:
  float w = 1, h = 1, x = 0, y = -10000;  // window units
  int32_t window = 0;
  int32_t fieldIndex = 0;      // among the window's fields; -55 for the window's entry box
  _rgbaf frameColour;          // fill while not being edited
  uint8_t numeric = 0;         // digits, "-" and "." only; confirming clamps and reformats
  float maxValue = 0, minValue = 0;
  float number = 0;            // value of a numeric field after its last confirm
  uint8_t integer = 0;         // printed with "%d" instead of "%.2f"
  float scroll = 0;            // horizontal offset of the text, recomputed by draw
  int32_t caret = 0;
  uint8_t caretVisible = 0;
  int32_t selStart = 0, selEnd = 0;  // half-open; equal when nothing is selected
  int32_t selAnchor = 0;             // where a pointer drag started
  std::wstring text;
  std::wstring committed;      // the text when editing began: Esc and an empty confirm restore it
  std::wstring caption;
  int32_t captionX = 0;
  int32_t sliderType = -1;     // entry box: the type of the slider being edited

  _edit();
  virtual ~_edit() = default;

  // Being typed into: interaction state 18 with this field as the input target.
  bool isActive() const;
  // Messages 256 key down, 258 character, 512 move, 513 left down, 515 double click.
  void getMessage(unsigned msg);
  void draw();
  // Caret index under the pointer.
  int getPosByCoords() const;
  // Word-wise extension of the selection (Ctrl+Shift+arrows).
  void getSpaceIndex(bool right);
  // Ends editing: Return, a press elsewhere, Tab, or Esc (which restores the old text).
  virtual void confirm(bool escape);

  // ---- Editing steps shared with the clipboard ----
  void deleteSelection();
  void insertAt(wchar_t c);
  int length() const { return int(text.size()); }

 protected:
  float textX() const;  // where the text starts, before scrolling
};

// A window's numeric entry box: opened over a slider's value and confirmed back into it.
class _editpolz : public _edit {
 public:
  _editpolz();
  void start(int type);
  void confirm(bool escape) override;
  // Drawn by the window after its content while it is being typed into.
  void drawactive();
};

// The last text copied from a field, kept beside the system clipboard.
class _editcopypaste {
 public:
  std::wstring buffer;
  uint8_t bufferValid = 0;
  uint8_t fromNumeric = 0;  // the buffer came from a numeric field

  void copy(_edit* e);
  void cut(_edit* e);
  void paste(_edit* e);
};

// The field `field` of window `window` (the entry box for -55); null when there is none.
_edit* findEdit(int window, int field);
