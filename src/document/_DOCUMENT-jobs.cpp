// Pool jobs of the document whose owners live in other subsystems.
#include "document/_DOCUMENT.h"

// pending: applies a free transform (job 4).
void _DOCUMENT::cutAddcutdFinal_coreTHREAD(int) {}
// pending: applies a gizmo transform (job 5).
void _DOCUMENT::cutAddcutdFinalGizmo_coreTHREAD(int) {}
// pending: resamples layers (job 6).
void _DOCUMENT::imageResize_coreTHREAD(int) {}
