// The paper-texture chooser of the New-document and document-properties windows.
#pragma once
#include "ui/_docset.h"

class _nftex {
 public:
  _docset docset;
};

extern _nftex nftex;
