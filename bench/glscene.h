// The frame benchmarks' GL set-up: an offscreen GL 2.1 compatibility context (SDL's offscreen
// video driver) with the shader engine and the interface kit set up as at start-up, a w x h
// framebuffer-object target drawn in window pixels (y down), and a docW x docH document in slot 1
// as the current document.
#pragma once
#include <SDL.h>

#include "document/_DOCUMENT.h"
#include "platform/_mac.h"
#include "render/_shaders.h"

namespace bench {

struct GLScene {
  bool ok = false;  // context, kit and document all made
  int w = 0, h = 0;
  GLuint fbo = 0, tex = 0;

  GLScene(int width, int height, int docW, int docH) : w(width), h(height) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* win = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!win) return;
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    if (!ctx) return;
    SDL_GL_MakeCurrent(win, ctx);
    shad.preinit();
    shirf.init();
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    WindowWidth = w, WindowHeight = h;
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    cd = 1;
    ok = doc[1].init(docW, docH, 2) && shirf.enabled;
  }

  // The target, its viewport and a window-pixel projection, as a frame starts.
  void bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    shirf.prepareOrtho(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
};

}  // namespace bench
