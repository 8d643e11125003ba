// What a breakpoint may carry beyond its line: a condition, a hit count, a log message and
// whether it is enabled. A plain breakpoint has none of them and lives in the project file
// alone; the others are kept in the breakpoint side file (CBreakpointSideFile).
#pragma once

#include <string>

struct BreakpointOptions {
    // Which passes of the line stop (or log), counted over passes whose condition held.
    enum HitRule { kEveryPass, kOnPass, kFromPass, kEveryNthPass };

    std::string condition;   // a Lua expression; empty: always
    std::string log;         // printed instead of stopping; {expr} parts are filled in
    HitRule hitRule = kEveryPass;
    long hitCount = 0;
    bool enabled = true;

    bool IsPlain() const { return condition.empty() && log.empty() && hitRule == kEveryPass && enabled; }
    bool IsLogPoint() const { return !log.empty(); }
    // Whether pass number `pass` (from 1) is one the hit rule takes.
    bool TakesPass(long long pass) const;

    // "" (every pass), "N" (the Nth pass only), ">=N" (from the Nth on) or "%N" (every Nth).
    std::string GetHitText() const;
    // Reads the forms above, also "=N", "==N", ">N" and "every N"; N is from 1. False (and
    // nothing changed) for any other text.
    bool SetHitText(const std::string& text);

    bool operator==(const BreakpointOptions&) const = default;
};
