// Small platform shims: OpenGL helpers and system folders.
#include <GL/gl.h>

#include <cstdio>

#include "platform/_globalFUNC.h"

std::wstring getFontsDir() { return L"/usr/share/fonts/"; }

bool myGetGLversionSupport(int major, int minor) { return major < 2 || (major == 2 && minor < 2); }

#ifndef GL_INVALID_FRAMEBUFFER_OPERATION
#define GL_INVALID_FRAMEBUFFER_OPERATION 0x0506
#endif
#ifndef GL_TABLE_TOO_LARGE
#define GL_TABLE_TOO_LARGE 0x8031
#endif

bool myGlGetError() {
  GLenum e = glGetError();
  if (e == GL_NO_ERROR) return false;
  const char* name = "GL error";
  switch (e) {
    case GL_INVALID_ENUM: name = "GL_INVALID_ENUM"; break;
    case GL_INVALID_VALUE: name = "GL_INVALID_VALUE"; break;
    case GL_INVALID_OPERATION: name = "GL_INVALID_OPERATION"; break;
    case GL_STACK_OVERFLOW: name = "GL_STACK_OVERFLOW"; break;
    case GL_STACK_UNDERFLOW: name = "GL_STACK_UNDERFLOW"; break;
    case GL_OUT_OF_MEMORY: name = "GL_OUT_OF_MEMORY"; break;
    case GL_INVALID_FRAMEBUFFER_OPERATION: name = "GL_INVALID_FRAMEBUFFER_OPERATION"; break;
    case GL_TABLE_TOO_LARGE: name = "GL_TABLE_TOO_LARGE"; break;
  }
  std::printf("%s\n", name);
  return true;
}

void myglDeleteTextures(int count, unsigned int* names) {
  if (!names || count <= 0) return;
  glDeleteTextures(count, names);
  names[0] = 0;
}

void myDeleteTexture(unsigned int* name) {
  if (name && *name != 0 && glIsTexture(*name)) {
    glDeleteTextures(1, name);
    *name = 0;
  }
}

void gluOrtho2Dmy(double left, double right, double bottom, double top) {
  glOrtho(left, right, bottom, top, -1.0, 1.0);
}
