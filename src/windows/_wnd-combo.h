// Window 44, the drop-down list; its record is `irf->combo` (ui/_combobox.h).
#pragma once
#include "ui/_combobox.h"

class _edit;

// Height in window units of the entry list: 22 per entry, 10 more, 7 per divider.
float comboListHeight(const _combobox& c);
// The name input's text field (mode 1).
_edit& comboNameField();
