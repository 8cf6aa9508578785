// Pool jobs and selection hooks of the document whose owners live in other subsystems.
#include "document/_DOCUMENT.h"

// pending: blends one layer into the render data (job 0).
void _DOCUMENT::addLayer_coreTHREAD(int) {}
// pending: builds the underlayer (job 1).
void _DOCUMENT::makeUnderLayer_coreTHREAD(int) {}
// pending: closes a clipping group over the render data (job 7).
void _DOCUMENT::addLayerAfter_coreTHREAD(int) {}
// pending: flattens layers into an export buffer (job 8).
void _DOCUMENT::makeUnderLayerFlPng_coreTHREAD(int) {}
// pending: applies a free transform (job 4).
void _DOCUMENT::cutAddcutdFinal_coreTHREAD(int) {}
// pending: applies a gizmo transform (job 5).
void _DOCUMENT::cutAddcutdFinalGizmo_coreTHREAD(int) {}
// pending: resamples layers (job 6).
void _DOCUMENT::imageResize_coreTHREAD(int) {}
// pending: drops the selection with an undo record and redraws the tool options bar.
void _DOCUMENT::selectDisable() { selectOn = 0; }
