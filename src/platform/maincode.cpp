// The program's static globals, defined in one translation unit in their construction order.
#include <atomic>
#include <cstdint>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "files/_language.h"
#include "files/_options.h"
#include "library/_gradientmini.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"

std::wstring profilePath;
thread_local std::wstring strPath;
_hwndplace hwndplace;
std::atomic<int32_t> blendmode{0};
uint64_t xorshf96x = 123456789, xorshf96y = 362436069, xorshf96z = 521288629;

std::vector<_gradientmini> grmini;
_brushtool brtool;
_brushlist brushf;
_brush* brush = nullptr;
int currentBrush = 0;
int cm = 0;
int aftcor = 0;
_mthr mthr;
_DOCUMENT* doc = nullptr;
int cd = 1;

_options opt;

// The interface texts: allocated by the first loadLoc, deleted at shutdown.
wchar_t (*loc)[LOC_LEN] = nullptr;
int YaHei = 0;
