// The program's own mouse cursors (declared in _cursor.h).
#include "platform/_cursor.h"

#include <GL/gl.h>
#include <stb_image.h>

#include <cstdio>

#include "platform/_globalFUNC.h"
#include "platform/_mouseFlags.h"
#include "platform/maincode.h"
#include "ui/_INTERFACE.h"

_hotspot cursorHotSpot(int slot) {
  switch (slot) {
    // Hot spots are in image units that cursorQuad scales by 0.75 times the interface scale;
    // unlisted slots anchor at the top-left corner.
    case 0: case 40: return {1, 0};
    case 1: return {9, 0};
    case 2: case 13: case 32: return {10, 10};
    case 4: return {16, 16};
    case 5: return {13, 5};
    case 6: return {5, 13};
    case 7: case 21: return {0, 32};
    case 9: return {7, 25};
    case 10: case 11: case 12: case 39: return {11, 11};
    case 14: return {15, 15};
    case 41: case 42: case 43: return {16, 16};
    case 15: case 16: case 17: case 22: case 38: return {8, 8};
    case 18: case 19: case 20: case 26: case 27: case 28: case 29: case 36: case 37: return {7, 22};
    case 34: return {10, 16};
    default: return {0, 0};
  }
}

_cursorquad cursorQuad(int slot, float mx, float my, float s) {
  _hotspot h = cursorHotSpot(slot);
  float u = 0.75f * s;
  _cursorquad q;
  // Example: slot 4 has hot spot (16, 16); at s = 1 u = 0.75, so the 24-pixel square starts 12
  // pixels up and left and the pointer lies at its centre.
  q.x1 = mx - h.x * u;
  q.y1 = my - h.y * u;
  q.x2 = q.x1 + 24.0f * s;
  q.y2 = q.y1 + 24.0f * s;
  return q;
}

bool LoadTextureForCursor(int slot, const std::wstring& name) {
  if (slot < 0 || slot >= kCursorSlots) return false;
  std::string path = wstringToString(appPathExe(name));
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 0);
  // Only 3- and 4-channel images are accepted; on failure the slot keeps whatever texture it had.
  if (!pixels || (n != 3 && n != 4)) {
    if (pixels) stbi_image_free(pixels);
    MessageBoxW(0, L"cannot load cursor", L"Application", 0);
    return false;
  }
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
  // pending: the interface's level-of-detail bias applies here once the library sets it
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, n == 4 ? GL_RGBA : GL_RGB, w, h, 0, n == 4 ? GL_RGBA : GL_RGB,
               GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  stbi_image_free(pixels);
  // The new texture is made first and the slot's old one deleted only after, so a slot is never
  // left pointing at a deleted name.
  if (cursorTable[slot]) glDeleteTextures(1, &cursorTable[slot]);
  cursorTable[slot] = tex;
  return true;
}

void MacSetMyCursor(int) {}

void setMyCursor(unsigned texture) {
  const bool changed = texture != globcursor;
  globcursor = texture;
  MacSetMyCursor(int(texture));
  // A trace note is written only when the cursor actually changes and tracing is on; snprintf
  // bounds it to 31 characters.
  if (changed && inputTraceOn()) {
    char note[32];
    std::snprintf(note, sizeof note, "cursor %d", currentCursorSlot());
    inputTraceNote(note);
  }
}

void setMyCursor_after(int slot) { toolcursor_after = slot; }

void setMyCursor_after_complete() {
  if (irf) irf->pointerOverRef = false, irf->cursorSetFl = false;
  // An out-of-range slot leaves the current cursor unchanged, though the pointer flags are still
  // cleared.
  if (toolcursor_after >= 0 && toolcursor_after < kCursorSlots) {
    globcursor = cursorTable[toolcursor_after];
    MacSetMyCursor(int(globcursor));
  }
}

int currentCursorSlot() {
  // Checking 0 first keeps empty slots, whose entry is 0, from matching; otherwise the first slot
  // holding the texture wins.
  if (globcursor == 0) return -1;
  for (int i = 0; i < kCursorSlots; ++i)
    if (cursorTable[i] == globcursor) return i;
  return -1;
}

void drawCursors() {
  int slot = currentCursorSlot();
  if (slot < 0 || slot == kCursorNone) return;
  float s = irf ? irf->uiScale : 1.0f;
  _cursorquad q = cursorQuad(slot, mousex, mousey, s);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_ALPHA_TEST);
  // Alpha writes are masked so the cursor does not change destination alpha; the mask and texture
  // state are restored after drawing.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, globcursor);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(q.x1, q.y1);
  glTexCoord2f(1, 0);
  glVertex2f(q.x2, q.y1);
  glTexCoord2f(1, 1);
  glVertex2f(q.x2, q.y2);
  glTexCoord2f(0, 1);
  glVertex2f(q.x1, q.y2);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_ALPHA_TEST);
}
