// The search of the find bar: the control's target search (SCI_SEARCHINTARGET) over ranges of
// the text, the wrap at either end, and replacements of the target.
#include "editor/CTextSearch.h"

#include "editor/CLuaEditor.h"
#include "editor/ScintillaMessages.h"

using namespace Sci;

namespace {
// Finds and replaces text through the editor's search target, a range separate from the selection.
// SearchRange sets the target and, on a hit, leaves it on the matched text, which ReplaceTarget
// then overwrites, so a replacement must directly follow a successful search. Find and Replace
// move the selection from hit to hit and wrap at the ends, while ReplaceAll walks the text once
// from the start.
intptr_t TextArg(const std::string& text)
{
    return reinterpret_cast<intptr_t>(text.c_str());
}

int SearchFlags(const CSearchOptions& options)
{
    int flags = 0;
    if (options.matchCase)
        flags |= SCFIND_MATCHCASE;
    if (options.wholeWord)
        flags |= SCFIND_WHOLEWORD;
    if (options.regularExpression)
        flags |= SCFIND_REGEXP | SCFIND_POSIX;
    return flags;
}
} // namespace

CTextSearch::CTextSearch(CLuaEditor& editor, const CSearchOptions& options) : m_editor(editor), m_options(options) {}

// A `from` greater than `to` makes the control search backwards, which is how FindFrom looks for
// the previous hit. `start` and `end` are set only on success.
bool CTextSearch::SearchRange(long from, long to, long& start, long& end) const
{
    if (m_options.text.empty())
        return false;
    m_editor.Call(SCI_SETTARGETSTART, static_cast<uintptr_t>(from));
    m_editor.Call(SCI_SETTARGETEND, static_cast<uintptr_t>(to));
    m_editor.Call(SCI_SETSEARCHFLAGS, static_cast<uintptr_t>(SearchFlags(m_options)));
    const intptr_t at = m_editor.Call(SCI_SEARCHINTARGET, m_options.text.size(), TextArg(m_options.text));
    if (at < 0)
        return false;
    start = static_cast<long>(at);
    end = static_cast<long>(m_editor.Call(SCI_GETTARGETEND));
    return true;
}

// Starts at the selection's edge in the search direction, so the current hit is passed over: with
// 4 to 7 selected, forward starts at 7 and backward at 4.
CTextSearch::Result CTextSearch::Find(bool forward)
{
    int start = 0, end = 0;
    m_editor.GetSelection(start, end);
    return FindFrom(forward ? end : start, forward);
}

CTextSearch::Result CTextSearch::FindFrom(long from, bool forward)
{
    const long length = static_cast<long>(m_editor.Call(SCI_GETLENGTH));
    const long limit = forward ? length : 0;
    long start = 0, end = 0;
    bool found = SearchRange(from, limit, start, end);
    // A pattern that matches nothing (^, x*) would be found at the caret again and again.
    if (found && start == end && start == from && !m_editor.HasSelection()) {
        const long next = static_cast<long>(m_editor.Call(forward ? SCI_POSITIONAFTER : SCI_POSITIONBEFORE,
                                                          static_cast<uintptr_t>(from)));
        found = next != from && SearchRange(next, limit, start, end);
    }
    Result result = FOUND;
    if (!found) {
        // The second pass covers the whole text, so a sole hit that is already selected is found
        // again and reported as FOUND_WRAPPED.
        found = SearchRange(forward ? 0 : length, limit, start, end);
        result = FOUND_WRAPPED;
    }
    if (!found)
        return NOT_FOUND;
    m_editor.Call(SCI_SETSEL, static_cast<uintptr_t>(start), end);
    return result;
}

// Searches just the selected range and demands that the hit fill it, which also leaves the target
// on the selection for Replace.
bool CTextSearch::SelectionIsHit() const
{
    int from = 0, to = 0;
    m_editor.GetSelection(from, to);
    long start = 0, end = 0;
    return SearchRange(from, to, start, end) && start == from && end == to;
}

void CTextSearch::ReplaceTarget(const std::string& replacement) const
{
    // With a regular expression, \1 to \9 in the replacement stand for the hit's groups.
    m_editor.Call(m_options.regularExpression ? SCI_REPLACETARGETRE : SCI_REPLACETARGET, replacement.size(),
                  TextArg(replacement));
}

CTextSearch::Result CTextSearch::Replace(const std::string& replacement)
{
    if (SelectionIsHit()) {
        ReplaceTarget(replacement);
        const long after = static_cast<long>(m_editor.Call(SCI_GETTARGETEND));
        m_editor.Call(SCI_SETSEL, static_cast<uintptr_t>(after), after);
    }
    return Find(true);
}

int CTextSearch::ReplaceAll(const std::string& replacement)
{
    int count = 0;
    long from = 0;
    long start = 0, end = 0;
    // Groups all the replacements into a single undo step.
    m_editor.Call(SCI_BEGINUNDOACTION);
    // The length is read anew each time because replacements change it. Searching resumes behind
    // the inserted text: replacing a with aa in aaa finds hits at 0, 2 and 4 and stops after 3.
    while (SearchRange(from, static_cast<long>(m_editor.Call(SCI_GETLENGTH)), start, end)) {
        ReplaceTarget(replacement);
        ++count;
        from = static_cast<long>(m_editor.Call(SCI_GETTARGETEND));
        if (start == end) {
            // After an empty hit the next search starts one character on, or it would find the
            // same place again.
            const long next = static_cast<long>(m_editor.Call(SCI_POSITIONAFTER, static_cast<uintptr_t>(from)));
            if (next == from)
                break;
            from = next;
        }
    }
    m_editor.Call(SCI_ENDUNDOACTION);
    return count;
}
