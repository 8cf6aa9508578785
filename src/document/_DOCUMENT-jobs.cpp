// Pool jobs of the document whose owners live in other subsystems.
#include "document/_DOCUMENT.h"

// pending: resamples layers (job 6).
void _DOCUMENT::imageResize_coreTHREAD(int) {}
