// The worker's own copy of every breakpoint of the project, so a line event decides "no
// breakpoint here" without leaving its thread. A fixed filter over the line number answers
// most events with one bit test; only lines it marks are looked up by file, and a file is
// found by the chunk's own source string, so the path work runs once per distinct string.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "project/BreakpointOptions.h"

class CBreakpointIndex {
public:
    // An index that has never been filled marks every line (each one is asked of the frame).
    CBreakpointIndex() = default;

    // Makes the index hold exactly what is added after it (an empty index marks nothing).
    void Reset();
    // `options` may hold options of any line; those of the lines given are kept (a breakpoint
    // that is not plain: its rule).
    void AddFile(const std::string& path, const std::vector<int>& lines,
                 const std::map<int, BreakpointOptions>& options = {});

    // A breakpoint that is not plain, as the worker's actions know it.
    struct Rule {
        std::string path;
        int line = 0;
        BreakpointOptions options;
    };
    const std::vector<Rule>& GetRules() const { return m_rules; }
    // The number of the rule of the breakpoint on `line` of file `file`, -1 for a plain one.
    int RuleAt(int file, int line) const;

    bool IsFilled() const { return m_bFilled; }
    // Filled, and not one breakpoint anywhere.
    bool IsEmpty() const { return m_bFilled && m_files.empty(); }

    // True when some file may have a breakpoint on `line`; false means none has.
    bool IsLineMarked(int line) const
    {
        if (!m_bFilled)
            return true;
        unsigned bit = static_cast<unsigned>(line) & kFilterMask;
        return (m_filter[bit >> 6] >> (bit & 63)) & 1u;
    }

    // The lookups below remember each file name they were given by its address (Lua interns
    // source strings), so they are not thread-safe: the worker's copy is the worker's alone.

    // True when `file` (the chunk source name after '@') has a breakpoint on `line`.
    bool Has(const char* file, int line);
    // The file's number, -1 for a file without breakpoints.
    int FindFile(const char* file);
    bool HasLine(int file, int line) const;
    // Whether `file` has breakpoints, found without remembering the name (for names that are
    // not the chunk's own interned strings).
    bool HasFile(const char* file) const { return !m_bFilled || Find(file) >= 0; }
    // True when file `file` has a breakpoint on one of `lines` (ascending).
    bool HasAnyLine(int file, const std::vector<int>& lines) const;

private:
    static constexpr unsigned kFilterBits = 1u << 16;
    static constexpr unsigned kFilterMask = kFilterBits - 1;

    struct File {
        std::string path;
        std::string normalized;
        std::vector<int> lines;   // ascending, no repeats
        std::vector<std::pair<int, int>> rules;   // (line, rule number), ascending
    };
    // A name met before: its address, its bytes (an address Lua reuses for another string
    // must not match) and what the path comparison found.
    struct KnownName {
        const char* address = nullptr;
        std::string text;
        int file = -1;
    };

    int Find(const char* file) const;
    int Remember(const char* file);
    KnownName& KnownSlot(const char* file);
    void GrowKnown();

    bool m_bFilled = false;
    std::vector<File> m_files;
    std::vector<Rule> m_rules;
    uint64_t m_filter[kFilterBits / 64] = {};
    std::vector<KnownName> m_known;   // open addressing by address; size a power of two
    size_t m_nKnown = 0;
};
