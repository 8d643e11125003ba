// One row of an opened value in the debugger's views: a local, an upvalue, a field of a table,
// a function's place of definition, or the row that says how many fields were left out.
#pragma once

#include <string>

struct DebugVariable {
    std::string name;
    std::string type;    // the Lua type name; empty for the rows that hold no value
    std::string value;   // the value's text, as the locals show it
    int reference = 0;   // > 0: the value opens (a table, a function); valid while the stop lasts
    bool editable = false;   // a value can be assigned to it
};
