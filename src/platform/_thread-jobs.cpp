// The pool's job table and the bodies of the preview thread: the calls into the subsystems that
// own each job.
#include <SDL2/SDL.h>

#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "tools/_cgradglob.h"
#include "platform/_thread.h"
#include "render/_draw.h"

void _mthr::runJob(int job, int worker) {
  switch (job) {
    case JOB_ADDLAYER:
      if (doc) doc[cd].addLayer_coreTHREAD(worker);
      break;
    case JOB_MAKEUNDERLAYER:
      if (doc) doc[cd].makeUnderLayer_coreTHREAD(worker);
      break;
    case JOB_FRAW_PREVIEW:
      // pending: colour-correction preview slice (fraw.calculatePreview_coreTHREAD).
      break;
    case JOB_FRAW_CONFIRM:
      // pending: colour-correction apply slice (fraw.confirm_coreTHREAD).
      break;
    case JOB_CUTADDCUTDFINAL:
      if (doc) doc[cd].cutAddcutdFinal_coreTHREAD(worker);
      break;
    case JOB_CUTADDCUTDFINALGIZMO:
      if (doc) doc[cd].cutAddcutdFinalGizmo_coreTHREAD(worker);
      break;
    case JOB_IMAGERESIZE:
      if (doc) doc[cd].imageResize_coreTHREAD(worker);
      break;
    case JOB_ADDLAYERAFTER:
      if (doc) doc[cd].addLayerAfter_coreTHREAD(worker);
      break;
    case JOB_MAKEUNDERLAYERFLPNG:
      if (doc && !iparams.empty() && iparams[0] >= 0 && iparams[0] < DOC_SLOTS)
        doc[iparams[0]].makeUnderLayerFlPng_coreTHREAD(worker);
      break;
    case JOB_PUTGRADIENT:
      gradglob.putGradient_coreTHREAD(worker);
      break;
    case JOB_FILLMERGE:
      if (mazok) mazok[cm].mlayerToClayerForFill_coreTHREAD(worker);
      break;
    case JOB_CTRLU_SET:
    case JOB_CTRLU_SETSELECTED:
    case JOB_CTRLB_SET:
    case JOB_CTRLB_SETSELECTED:
      // pending: hue/saturation and brightness/colour-balance slices (ctrlu, ctrlb).
      break;
    case JOB_OVERLAYTEXTURE:
      // pending: paper-texture overlay slice (doc[cd].doctex.addOverlayLayer_coreTHREAD).
      break;
    case JOB_FUNC:
      if (funcJob_) funcJob_(funcCtx_, worker);
      break;
    default:
      break;
  }
}

void _mthr::threadBg(int mode) {
  bgStopped.store(0);
  while (bgRun.load() == 1) {
    sleepForMicroseconds(100);
    // pending: mode 1 calls ctrlu.Set(false), mode 0 ctrlb.Set(false) to refresh the preview.
    (void)mode;
  }
  bgStopped.store(1);
}

void _mthr::drawBar(double value, double total, int width, int height, const wchar_t* text) {
  if (!SDL_GL_GetCurrentContext()) return;  // no window to draw in (tools, tests)
  const wchar_t* label = text && *text ? text : (loc ? loc[594] : L"");
  drawProgressBar(value, total, width, height, label);
}
