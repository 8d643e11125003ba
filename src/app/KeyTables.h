// Key tables 129 to 132: which key runs which command in each user-interface mode.
#pragma once

#include <vector>

class wxAcceleratorTable;

struct KeyBinding {
    int flags;     // wxACCEL_CTRL, wxACCEL_SHIFT, wxACCEL_ALT
    int keyCode;   // WXK_... or a capital letter
    int command;   // documented command number
};

enum { IDR_LUATYPE = 129, IDR_ACCEL_RUN = 130, IDR_ACCEL_BREAK = 131, IDR_ACCEL_NOPROJECT = 132 };

// The bindings of table 129, 130, 131 or 132; empty for any other id.
const std::vector<KeyBinding>& GetKeyTable(int id);
// The key table of a user-interface mode (0 to 3).
int KeyTableOfMode(int mode);
wxAcceleratorTable MakeAcceleratorTable(int id);
