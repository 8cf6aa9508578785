// The paper-texture chooser of the New-document and document-properties windows.
#pragma once
#include "document/_docset.h"

// The sample picture laid over the paper preview, in the resource folder.
inline constexpr const wchar_t* kPaperSampleImage = L"/Defaults/nfpic.png";

class _nftex {
 public:
  _docset docset;
};

extern _nftex nftex;
