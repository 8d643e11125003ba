// Searching and replacing in one editor with the control's own search (plain text, whole words,
// letter case, regular expressions): a hit becomes the selection, a search that runs off one end
// of the text goes on from the other, and Replace All is one undo step.
#pragma once

#include <string>

class CLuaEditor;

struct CSearchOptions {
    std::string text;   // UTF-8, as the control holds its text
    bool matchCase = false;
    bool wholeWord = false;
    bool regularExpression = false;
};

class CTextSearch {
public:
    enum Result { FOUND, FOUND_WRAPPED, NOT_FOUND };

    CTextSearch(CLuaEditor& editor, const CSearchOptions& options);

    // The next hit after the selection (or the previous one before it); the hit is selected.
    Result Find(bool forward);
    // Replaces the selection when it is a hit, then finds the next one.
    Result Replace(const std::string& replacement);
    // Every hit of the whole text; how many were replaced.
    int ReplaceAll(const std::string& replacement);

private:
    // The first hit in [from, to] (backwards when from > to); false when there is none.
    bool SearchRange(long from, long to, long& start, long& end) const;
    bool SelectionIsHit() const;
    void ReplaceTarget(const std::string& replacement) const;
    Result FindFrom(long from, bool forward);

    CLuaEditor& m_editor;
    CSearchOptions m_options;
};
