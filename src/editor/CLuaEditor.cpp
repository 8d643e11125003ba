// The editing control's wrapper: set-up, markers, breakpoints, bytes in and out, printing and
// the value tip of the hover.
#include "editor/CLuaEditor.h"

#include <algorithm>
#include <cstring>
#include <map>

#include <wx/dc.h>
#include <wx/file.h>

#include "debugger/DebugMessages.h"
#include "editor/CEditorHost.h"
#include "editor/ScintillaMessages.h"
#include "editor/SingleByteText.h"
#include "project/CProjectFile.h"

using namespace Sci;

namespace {
const char kLuaKeywords[] = "and break do else elseif end false for function global if in local nil not or "
                            "repeat return then true until while";

intptr_t TextArg(const char* text)
{
    return reinterpret_cast<intptr_t>(text);
}

// The first line end of the text decides how typed lines end; none means LF.
int LineEndModeOf(const std::string& bytes)
{
    const size_t at = bytes.find_first_of("\r\n");
    if (at == std::string::npos || bytes[at] == '\n')
        return SC_EOL_LF;
    return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? SC_EOL_CRLF : SC_EOL_CR;
}
} // namespace

CLuaEditor::~CLuaEditor()
{
    // The control goes with its editor, so no hover handler outlives it.
    if (m_pCtrl)
        delete m_pCtrl.get();
}

bool CLuaEditor::Create(wxWindow* parent, int id)
{
    auto* ctrl = new wxStyledTextCtrl;
    if (!ctrl->Create(parent, id, wxDefaultPosition, wxSize(0, 0), wxWANTS_CHARS | wxTAB_TRAVERSAL)) {
        delete ctrl;
        return false;
    }
    m_pCtrl = ctrl;
    // Every text is held as UTF-8; single-byte files are converted at the file's boundary.
    Call(SCI_SETCODEPAGE, SC_CP_UTF8);
    Call(SCI_SETEOLMODE, SC_EOL_LF);
    Call(SCI_SETMARGINWIDTHN, 1, 0);
    // No one listens to modification notifications, and each one copies the inserted text
    // into a wx string: loading a large file or appending a lot of output would pay for it.
    Call(SCI_SETMODEVENTMASK, 0);
    ctrl->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) { OnMouseMove(event); });
    return true;
}

intptr_t CLuaEditor::Call(int message, uintptr_t wParam, intptr_t lParam) const
{
    return m_pCtrl ? m_pCtrl->SendMsg(message, wParam, lParam) : 0;
}

void CLuaEditor::InitSourceMargins()
{
    // Its width is measured once the styles' fonts are set (InitLuaStyles): each measure
    // loads the fonts of every style.
    Call(SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
    Call(SCI_SETMARGINTYPEN, 1, SC_MARGIN_SYMBOL);
    Call(SCI_SETMARGINWIDTHN, 1, 10);
    Call(SCI_SETMARGINSENSITIVEN, 1, 1);
    Call(SCI_MARKERDEFINE, LINE_MARKER_BREAKPOINT, SC_MARK_CIRCLE);
    Call(SCI_MARKERSETFORE, LINE_MARKER_BREAKPOINT, 0x0000FF);
    Call(SCI_MARKERSETBACK, LINE_MARKER_BREAKPOINT, 0x0000FF);
    Call(SCI_MARKERDEFINE, LINE_MARKER_CURRENT, SC_MARK_ARROW);
    // Colours are 0xBBGGRR: an amber dot, a green square, a red ring.
    Call(SCI_MARKERDEFINE, LINE_MARKER_CONDITIONAL, SC_MARK_CIRCLE);
    Call(SCI_MARKERSETFORE, LINE_MARKER_CONDITIONAL, 0x0060C0);
    Call(SCI_MARKERSETBACK, LINE_MARKER_CONDITIONAL, 0x00A0FF);
    Call(SCI_MARKERDEFINE, LINE_MARKER_LOG, SC_MARK_ROUNDRECT);
    Call(SCI_MARKERSETFORE, LINE_MARKER_LOG, 0x008000);
    Call(SCI_MARKERSETBACK, LINE_MARKER_LOG, 0x00C000);
    Call(SCI_MARKERDEFINE, LINE_MARKER_DISABLED, SC_MARK_CIRCLE);
    Call(SCI_MARKERSETFORE, LINE_MARKER_DISABLED, 0x0000FF);
    Call(SCI_MARKERSETBACK, LINE_MARKER_DISABLED, 0xFFFFFF);
}

void CLuaEditor::FitLineNumberMargin()
{
    Call(SCI_SETMARGINWIDTHN, 0, 6 * Call(SCI_TEXTWIDTH, STYLE_LINENUMBER, TextArg("9")));
}

void CLuaEditor::InitListMargins()
{
    Call(SCI_SETMARGINTYPEN, 1, SC_MARGIN_SYMBOL);
    Call(SCI_SETMARGINWIDTHN, 1, 10);
    Call(SCI_SETMARGINSENSITIVEN, 1, 0);
    Call(SCI_MARKERDEFINE, 0, SC_MARK_ARROW);
}

void CLuaEditor::InitLuaStyles()
{
    Call(SCI_SETSTYLEBITS, 5);
    Call(SCI_SETLEXER, SCLEX_LUA);
    Call(SCI_SETKEYWORDS, 0, TextArg(kLuaKeywords));
    Call(SCI_SETINDENTATIONGUIDES, 1);
    Call(SCI_SETTABWIDTH, 3);
    Call(SCI_SETUSETABS, 0);
    // Typed lines follow the text's own line ends (set by Load); a new text uses LF.
    ApplyLineEndMode();

    Call(SCI_STYLESETFONT, STYLE_DEFAULT, TextArg("Verdana"));
    Call(SCI_STYLESETSIZE, STYLE_DEFAULT, 9);
    Call(SCI_STYLESETFORE, SCE_LUA_DEFAULT, 0x808080);
    Call(SCI_STYLESETFONT, SCE_LUA_COMMENTLINE, TextArg("Courier"));
    Call(SCI_STYLESETSIZE, SCE_LUA_COMMENTLINE, 9);
    Call(SCI_STYLESETFORE, SCE_LUA_COMMENTLINE, 0x00AA00);
    Call(SCI_STYLESETFORE, SCE_LUA_COMMENTDOC, 0x7F7F7F);
    Call(SCI_STYLESETFORE, SCE_LUA_NUMBER, 0xFF0000);
    Call(SCI_STYLESETFONT, SCE_LUA_WORD, TextArg("Verdana"));
    Call(SCI_STYLESETSIZE, SCE_LUA_WORD, 9);
    Call(SCI_STYLESETFORE, SCE_LUA_WORD, 0x000000);
    Call(SCI_STYLESETBOLD, SCE_LUA_WORD, 1);
    Call(SCI_STYLESETFORE, SCE_LUA_STRING, 0x7F007F);
    Call(SCI_STYLESETFORE, SCE_LUA_CHARACTER, 0x7F007F);
    Call(SCI_STYLESETFONT, SCE_LUA_OPERATOR, TextArg("Verdana"));
    Call(SCI_STYLESETSIZE, SCE_LUA_OPERATOR, 9);
    Call(SCI_STYLESETFORE, SCE_LUA_OPERATOR, 0x000000);
    Call(SCI_STYLESETBOLD, SCE_LUA_OPERATOR, 1);
    Call(SCI_STYLESETFORE, SCE_LUA_STRINGEOL, 0x000000);
    Call(SCI_STYLESETBACK, SCE_LUA_STRINGEOL, 0xE0C0E0);
    Call(SCI_STYLESETEOLFILLED, SCE_LUA_STRINGEOL, 1);
    Call(SCI_STYLESETFORE, STYLE_BRACELIGHT, 0xFF0000);
    Call(SCI_STYLESETBACK, STYLE_BRACELIGHT, 0xF0E0C0);
    Call(SCI_STYLESETBOLD, STYLE_BRACELIGHT, 1);
    Call(SCI_STYLESETFORE, STYLE_BRACEBAD, 0x0000FF);
    Call(SCI_STYLESETBOLD, STYLE_BRACEBAD, 1);
    // The styles' fonts are realised now, which can change the digit's measured width.
    if (Call(SCI_GETMARGINTYPEN, 0) == SC_MARGIN_NUMBER)
        FitLineNumberMargin();
}

void CLuaEditor::InitSourceEditing()
{
    wxStyledTextCtrl* ctrl = m_pCtrl.get();
    if (ctrl == nullptr)
        return;
    ctrl->Bind(wxEVT_STC_UPDATEUI, [this](wxStyledTextEvent& event) {
        HighlightBraces();
        event.Skip();   // the main frame shows the caret's place from it
    });
    ctrl->Bind(wxEVT_STC_CHARADDED, [this](wxStyledTextEvent& event) {
        IndentNewLine(event.GetKey());
        event.Skip();
    });
    ctrl->Bind(wxEVT_STC_ZOOM, [this](wxStyledTextEvent& event) {
        FitLineNumberMargin();
        event.Skip();
    });
    // The control's own Ctrl+/ (a move by word part) would hide the Toggle Comment key.
    Call(SCI_CLEARCMDKEY, '/' + (SCMOD_CTRL << 16));
}

int CLuaEditor::LineFromPoint(const wxPoint& client) const
{
    const intptr_t position = Call(SCI_POSITIONFROMPOINT, static_cast<uintptr_t>(client.x), client.y);
    return static_cast<int>(Call(SCI_LINEFROMPOSITION, static_cast<uintptr_t>(position))) + 1;
}

bool CLuaEditor::ToggleBreakpointMarker(int line)
{
    if (HasBreakpointMarker(line)) {
        Call(SCI_MARKERDELETE, static_cast<uintptr_t>(line - 1), LINE_MARKER_BREAKPOINT);
        RemoveOptionsMarkers(line);
        return false;
    }
    Call(SCI_MARKERADD, static_cast<uintptr_t>(line - 1), LINE_MARKER_BREAKPOINT);
    return true;
}

bool CLuaEditor::HasBreakpointMarker(int line) const
{
    return (Call(SCI_MARKERGET, static_cast<uintptr_t>(line - 1)) & (1 << LINE_MARKER_BREAKPOINT)) != 0;
}

void CLuaEditor::ClearBreakpointMarkers()
{
    Call(SCI_MARKERDELETEALL, LINE_MARKER_BREAKPOINT);
    for (const OptionsMarker& marker : m_optionsMarkers)
        Call(SCI_MARKERDELETEHANDLE, static_cast<uintptr_t>(marker.handle));
    m_optionsMarkers.clear();
}

void CLuaEditor::AddBreakpointOptionsMarker(int line, const BreakpointOptions& options)
{
    RemoveOptionsMarkers(line);
    const int marker = !options.enabled        ? LINE_MARKER_DISABLED
                       : options.IsLogPoint() ? LINE_MARKER_LOG
                                              : LINE_MARKER_CONDITIONAL;
    const intptr_t handle = Call(SCI_MARKERADD, static_cast<uintptr_t>(line - 1), marker);
    if (handle >= 0)
        m_optionsMarkers.push_back({static_cast<int>(handle), options});
}

void CLuaEditor::RemoveOptionsMarkers(int line)
{
    for (auto it = m_optionsMarkers.begin(); it != m_optionsMarkers.end();) {
        if (Call(SCI_MARKERLINEFROMHANDLE, static_cast<uintptr_t>(it->handle)) == line - 1) {
            Call(SCI_MARKERDELETEHANDLE, static_cast<uintptr_t>(it->handle));
            it = m_optionsMarkers.erase(it);
        } else {
            ++it;
        }
    }
}

bool CLuaEditor::HasDisabledMarker(int line) const
{
    return (Call(SCI_MARKERGET, static_cast<uintptr_t>(line - 1)) & (1 << LINE_MARKER_DISABLED)) != 0;
}

const BreakpointOptions* CLuaEditor::FindOptionsMarker(int line) const
{
    for (const OptionsMarker& marker : m_optionsMarkers)
        if (Call(SCI_MARKERLINEFROMHANDLE, static_cast<uintptr_t>(marker.handle)) == line - 1)
            return &marker.options;
    return nullptr;
}

void CLuaEditor::AddBreakpointMarker(int line)
{
    Call(SCI_MARKERADD, static_cast<uintptr_t>(line - 1), LINE_MARKER_BREAKPOINT);
}

// Every stop of a run comes here, so only the lines whose marker changes are touched: deleting
// the marker everywhere would repaint the whole editor each time.
void CLuaEditor::SetCurrentLine(int line)
{
    const intptr_t target = line - 1;
    const intptr_t mask = 1 << LINE_MARKER_CURRENT;
    Call(SCI_GOTOLINE, static_cast<uintptr_t>(target));
    for (intptr_t marked = Call(SCI_MARKERNEXT, 0, mask); marked >= 0;
         marked = Call(SCI_MARKERNEXT, static_cast<uintptr_t>(marked + 1), mask))
        if (marked != target)
            Call(SCI_MARKERDELETE, static_cast<uintptr_t>(marked), LINE_MARKER_CURRENT);
    if ((Call(SCI_MARKERGET, static_cast<uintptr_t>(target)) & mask) == 0)
        Call(SCI_MARKERADD, static_cast<uintptr_t>(target), LINE_MARKER_CURRENT);
}

int CLuaEditor::GetCurrentMarkerLine() const
{
    const intptr_t line0 = Call(SCI_MARKERNEXT, 0, 1 << LINE_MARKER_CURRENT);
    return line0 < 0 ? 0 : static_cast<int>(line0) + 1;
}

// The options go where the text has moved their markers; one whose breakpoint marker is gone
// (its line was joined to a line without one) goes with it.
void CLuaEditor::StoreBreakpoints(CProjectFile& entry) const
{
    entry.ClearBreakpoints();
    intptr_t line = Call(SCI_MARKERNEXT, 0, 1 << LINE_MARKER_BREAKPOINT);
    while (line >= 0) {
        entry.AddBreakpoint(static_cast<int>(line) + 1);
        line = Call(SCI_MARKERNEXT, static_cast<uintptr_t>(line + 1), 1 << LINE_MARKER_BREAKPOINT);
    }
    for (const OptionsMarker& marker : m_optionsMarkers) {
        const intptr_t at = Call(SCI_MARKERLINEFROMHANDLE, static_cast<uintptr_t>(marker.handle));
        if (at >= 0 && (!marker.options.enabled || HasBreakpointMarker(static_cast<int>(at) + 1)))
            entry.SetBreakpointOptions(static_cast<int>(at) + 1, marker.options);
    }
}

void CLuaEditor::SyncBreakpoints(CProjectFile& entry) const
{
    std::vector<int> lines;
    for (intptr_t line = Call(SCI_MARKERNEXT, 0, 1 << LINE_MARKER_BREAKPOINT); line >= 0;
         line = Call(SCI_MARKERNEXT, static_cast<uintptr_t>(line + 1), 1 << LINE_MARKER_BREAKPOINT))
        lines.push_back(static_cast<int>(line) + 1);
    std::map<int, BreakpointOptions> options;
    for (const OptionsMarker& marker : m_optionsMarkers) {
        const intptr_t at = Call(SCI_MARKERLINEFROMHANDLE, static_cast<uintptr_t>(marker.handle));
        if (at >= 0)
            options[static_cast<int>(at) + 1] = marker.options;
    }
    if (lines != entry.GetBreakpoints() || options != entry.GetOptionsByLine())
        StoreBreakpoints(entry);
}

void CLuaEditor::SetStackMarker(int line0)
{
    Call(SCI_MARKERDELETEALL, 0);
    Call(SCI_MARKERADD, static_cast<uintptr_t>(line0), 0);
}

bool CLuaEditor::Load(wxFile& file)
{
    std::string bytes;
    std::vector<char> block(kBlockSize);
    for (;;) {
        const ssize_t count = file.Read(block.data(), kBlockSize);
        if (count == wxInvalidOffset)
            return false;
        if (count <= 0)
            break;
        bytes.append(block.data(), static_cast<size_t>(count));
    }
    SetBytes(bytes);
    return true;
}

void CLuaEditor::SetBytes(const std::string& bytes)
{
    const bool wasReadOnly = Call(SCI_GETREADONLY) != 0;
    Call(SCI_SETREADONLY, 0);
    Call(SCI_CLEARALL);
    m_bSingleByte = !SingleByteText::IsValidUtf8(bytes);
    const std::string shown = m_bSingleByte ? SingleByteText::ToUtf8(bytes) : std::string();
    const std::string& text = m_bSingleByte ? shown : bytes;
    // The loaded text is not an edit: it is not collected for undo (nor copied into the undo
    // history, which matters for large files), so undo never empties a freshly opened file.
    Call(SCI_SETUNDOCOLLECTION, 0);
    for (size_t offset = 0; offset < text.size(); offset += kBlockSize) {
        const size_t count = std::min(kBlockSize, text.size() - offset);
        Call(SCI_ADDTEXT, count, TextArg(text.data() + offset));
    }
    m_nLineEndMode = LineEndModeOf(bytes);
    ApplyLineEndMode();
    Call(SCI_SETUNDOCOLLECTION, 1);
    Call(SCI_EMPTYUNDOBUFFER);
    Call(SCI_SETSAVEPOINT);
    Call(SCI_GOTOPOS, 0);
    Call(SCI_SETREADONLY, wasReadOnly ? 1 : 0);
}

std::string CLuaEditor::GetBytes() const
{
    const long length = static_cast<long>(Call(SCI_GETLENGTH));
    std::string text;
    text.reserve(static_cast<size_t>(length));
    for (long offset = 0; offset < length; offset += static_cast<long>(kBlockSize))
        text += GetTextRange(offset, std::min(length, offset + static_cast<long>(kBlockSize)));
    return m_bSingleByte ? SingleByteText::FromUtf8(text) : text;
}

bool CLuaEditor::IsModified() const
{
    return Call(SCI_GETMODIFY) != 0;
}

void CLuaEditor::ApplyLineEndMode()
{
    Call(SCI_SETEOLMODE, static_cast<uintptr_t>(m_nLineEndMode));
}

std::string CLuaEditor::GetTextRange(long from, long to) const
{
    if (to <= from)
        return std::string();
    std::string buffer(static_cast<size_t>(to - from) + 1, '\0');
    TextRange range{{from, to}, buffer.data()};
    Call(SCI_GETTEXTRANGE, 0, reinterpret_cast<intptr_t>(&range));
    buffer.resize(static_cast<size_t>(to - from));
    return buffer;
}

bool CLuaEditor::CanUndo() const { return Call(SCI_CANUNDO) != 0; }
void CLuaEditor::Undo() { Call(SCI_UNDO); }
bool CLuaEditor::CanRedo() const { return Call(SCI_CANREDO) != 0; }
void CLuaEditor::Redo() { Call(SCI_REDO); }
void CLuaEditor::SelectAll() { Call(SCI_SELECTALL); }
bool CLuaEditor::HasSelection() const { return Call(SCI_GETCURRENTPOS) != Call(SCI_GETANCHOR); }
void CLuaEditor::Cut() { Call(SCI_CUT); }
void CLuaEditor::Copy() { Call(SCI_COPY); }
void CLuaEditor::Paste() { Call(SCI_PASTE); }
void CLuaEditor::Clear() { Call(SCI_CLEAR); }
bool CLuaEditor::CanPaste() const { return Call(SCI_CANPASTE) != 0; }
void CLuaEditor::GrabFocus() { Call(SCI_GRABFOCUS); }
void CLuaEditor::SetReadOnly(bool readOnly) { Call(SCI_SETREADONLY, readOnly ? 1 : 0); }
void CLuaEditor::ClearAll() { Call(SCI_CLEARALL); }

void CLuaEditor::AddText(const char* text, size_t length)
{
    if (length > 0)
        Call(SCI_ADDTEXT, length, TextArg(text));
}

std::string CLuaEditor::GetLine(int line) const
{
    const intptr_t length = Call(SCI_LINELENGTH, static_cast<uintptr_t>(line - 1));
    if (length <= 0)
        return std::string();
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    Call(SCI_GETLINE, static_cast<uintptr_t>(line - 1), TextArg(buffer.data()));
    buffer.resize(static_cast<size_t>(length));
    return m_bSingleByte ? SingleByteText::FromUtf8(buffer) : buffer;
}

void CLuaEditor::GotoLastLine()
{
    Call(SCI_GOTOLINE, static_cast<uintptr_t>(Call(SCI_GETLINECOUNT)));
}

int CLuaEditor::GetCurrentLine() const
{
    return static_cast<int>(Call(SCI_LINEFROMPOSITION, static_cast<uintptr_t>(Call(SCI_GETCURRENTPOS)))) + 1;
}

void CLuaEditor::GetSelection(int& start, int& end) const
{
    start = static_cast<int>(Call(SCI_GETSELECTIONSTART));
    end = static_cast<int>(Call(SCI_GETSELECTIONEND));
}

void CLuaEditor::GetCaretLineColumn(int& line, int& column) const
{
    const uintptr_t caret = static_cast<uintptr_t>(Call(SCI_GETCURRENTPOS));
    line = static_cast<int>(Call(SCI_LINEFROMPOSITION, caret)) + 1;
    column = static_cast<int>(Call(SCI_GETCOLUMN, caret)) + 1;
}

// Source editing --------------------------------------------------------------------------

namespace {
bool IsBrace(int c)
{
    return c != 0 && std::strchr("()[]{}", c) != nullptr;
}
} // namespace

bool CLuaEditor::IsCodeAt(long position) const
{
    switch (Call(SCI_GETSTYLEAT, static_cast<uintptr_t>(position))) {
    case SCE_LUA_COMMENT: case SCE_LUA_COMMENTLINE: case SCE_LUA_COMMENTDOC: case SCE_LUA_STRING:
    case SCE_LUA_CHARACTER: case SCE_LUA_LITERALSTRING: case SCE_LUA_STRINGEOL:
        return false;
    default:
        return true;
    }
}

// The bracket just before the caret wins over the one after it, as the caret usually follows
// what was typed; brackets in comments and strings are text.
long CLuaEditor::BraceNear(long caret) const
{
    for (long at : {caret - 1, caret}) {
        if (at < 0 || at >= static_cast<long>(Call(SCI_GETLENGTH)))
            continue;
        if (IsBrace(static_cast<int>(Call(SCI_GETCHARAT, static_cast<uintptr_t>(at)))) && IsCodeAt(at))
            return at;
    }
    return -1;
}

// Every caret move and repaint comes here: the control is told only when the pair changed.
void CLuaEditor::HighlightBraces()
{
    const long at = BraceNear(static_cast<long>(Call(SCI_GETCURRENTPOS)));
    // The control matches only brackets of the same style, so none in a comment or a string.
    const long match = at < 0 ? -1 : static_cast<long>(Call(SCI_BRACEMATCH, static_cast<uintptr_t>(at)));
    if (at == m_nBraceAt && match == m_nBraceMatch)
        return;
    m_nBraceAt = at;
    m_nBraceMatch = match;
    if (at >= 0 && match < 0)
        Call(SCI_BRACEBADLIGHT, static_cast<uintptr_t>(at));
    else
        Call(SCI_BRACEHIGHLIGHT, static_cast<uintptr_t>(at), match);
}

// A typed line end gives the new line the blanks the previous line starts with, byte for byte
// (tabs stay tabs). A CR LF line end arrives as two characters; only its LF acts.
void CLuaEditor::IndentNewLine(int typed)
{
    if (typed != (Call(SCI_GETEOLMODE) == SC_EOL_CR ? '\r' : '\n'))
        return;
    const uintptr_t caret = static_cast<uintptr_t>(Call(SCI_GETCURRENTPOS));
    const intptr_t line = Call(SCI_LINEFROMPOSITION, caret);
    if (line == 0 || Call(SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line)) != static_cast<intptr_t>(caret))
        return;
    const long start = static_cast<long>(Call(SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line - 1)));
    long end = static_cast<long>(Call(SCI_GETLINEINDENTPOSITION, static_cast<uintptr_t>(line - 1)));
    end = std::min(end, static_cast<long>(Call(SCI_GETLINEENDPOSITION, static_cast<uintptr_t>(line - 1))));
    const std::string blanks = GetTextRange(start, end);
    if (!blanks.empty())
        Call(SCI_REPLACESEL, 0, TextArg(blanks.c_str()));
}

namespace {
// How far an edit of `delta` bytes at `start` (an insertion, or a deletion when negative) moves
// a position.
long ShiftOf(long position, long start, long delta)
{
    if (delta > 0)
        return position > start ? delta : 0L;
    return position >= start - delta ? delta : position > start ? start - position : 0L;
}
} // namespace

// The 0-based lines the selection touches; a selection of whole lines ends at the start of the
// line after them, which is not one of them.
void CLuaEditor::GetSelectedLines(intptr_t& first, intptr_t& last) const
{
    const uintptr_t selEnd = static_cast<uintptr_t>(Call(SCI_GETSELECTIONEND));
    first = Call(SCI_LINEFROMPOSITION, static_cast<uintptr_t>(Call(SCI_GETSELECTIONSTART)));
    last = Call(SCI_LINEFROMPOSITION, selEnd);
    if (last > first && Call(SCI_POSITIONFROMLINE, static_cast<uintptr_t>(last)) == static_cast<intptr_t>(selEnd))
        --last;
}

// The first three bytes of a 0-based line, fewer when it is shorter.
std::string CLuaEditor::LineHead(intptr_t line) const
{
    const long start = static_cast<long>(Call(SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line)));
    const long end = static_cast<long>(Call(SCI_GETLINEENDPOSITION, static_cast<uintptr_t>(line)));
    return GetTextRange(start, std::min(end, start + 3));
}

void CLuaEditor::ToggleLineComments()
{
    if (Call(SCI_GETREADONLY) != 0)
        return;
    intptr_t first = 0;
    intptr_t last = 0;
    GetSelectedLines(first, last);
    bool allCommented = true;
    bool anyText = false;
    for (intptr_t line = first; line <= last; ++line) {
        const std::string head = LineHead(line);
        anyText = anyText || !head.empty();
        allCommented = allCommented && (head.empty() || head.compare(0, 2, "--") == 0);
    }
    const bool remove = anyText && allCommented;
    // The control empties the selection on an insertion: it is put back, moved with the text.
    const long anchor = static_cast<long>(Call(SCI_GETANCHOR));
    const long caret = static_cast<long>(Call(SCI_GETCURRENTPOS));
    long anchorShift = 0;
    long caretShift = 0;
    Call(SCI_BEGINUNDOACTION);
    // From the last line up, so the positions of the lines still to do stay where they were.
    for (intptr_t line = last; line >= first; --line) {
        const std::string head = LineHead(line);
        const long start = static_cast<long>(Call(SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line)));
        long delta = 0;
        if (remove && !head.empty()) {
            delta = head.compare(0, 3, "-- ") == 0 ? -3 : -2;
            Call(SCI_DELETERANGE, static_cast<uintptr_t>(start), -delta);
        } else if (!remove && (!head.empty() || !anyText)) {
            delta = 3;
            Call(SCI_INSERTTEXT, static_cast<uintptr_t>(start), TextArg("-- "));
        }
        anchorShift += ShiftOf(anchor, start, delta);
        caretShift += ShiftOf(caret, start, delta);
    }
    Call(SCI_ENDUNDOACTION);
    Call(SCI_SETSEL, static_cast<uintptr_t>(anchor + anchorShift), caret + caretShift);
}

void CLuaEditor::ZoomIn() { Call(SCI_ZOOMIN); }
void CLuaEditor::ZoomOut() { Call(SCI_ZOOMOUT); }
void CLuaEditor::ResetZoom() { Call(SCI_SETZOOM, 0); }

// Printing ---------------------------------------------------------------------------------

bool CLuaEditor::PreparePrint(wxDC& dc, const wxRect& page, bool selectionOnly, int& pageCount)
{
    int start = 0;
    int end = 0;
    GetSelection(start, end);
    const long length = static_cast<long>(Call(SCI_GETLENGTH));
    long from = 0;
    long to = length;
    if (selectionOnly) {
        from = std::max(0L, static_cast<long>(std::min(start, end)));
        to = std::min(length, static_cast<long>(std::max(start, end)));
    }
    m_nPrintEnd = to;
    Call(SCI_SETWRAPMODE, SC_WRAP_WORD);
    m_pageStarts.clear();

    RangeToFormat range{};
    range.hdc = &dc;
    range.hdcTarget = &dc;
    range.rc = {page.GetLeft(), page.GetTop(), page.GetRight() + 1, page.GetBottom() + 1};
    range.rcPage = range.rc;
    const long last = LastPrintedPosition(to);
    while (from < to) {
        m_pageStarts.push_back(static_cast<uint32_t>(from));
        range.chrg = {from, last};
        const long next = static_cast<long>(Call(SCI_FORMATRANGE, 0, reinterpret_cast<intptr_t>(&range)));
        if (next <= from)
            break; // a page that holds nothing would never end the loop
        from = next;
    }
    Call(SCI_FORMATRANGE, 0, 0);
    pageCount = static_cast<int>(m_pageStarts.size());
    return true;
}

int CLuaEditor::PrintPage(wxDC& dc, int page, const wxRect& drawRect)
{
    if (page < 1 || page > static_cast<int>(m_pageStarts.size()))
        return 0;
    RangeToFormat range{};
    range.hdc = &dc;
    range.hdcTarget = &dc;
    range.rc = {drawRect.GetLeft(), drawRect.GetTop(), drawRect.GetRight() + 1, drawRect.GetBottom() + 1};
    range.rcPage = range.rc;
    range.chrg = {static_cast<long>(m_pageStarts[static_cast<size_t>(page - 1)]), LastPrintedPosition(m_nPrintEnd)};
    return static_cast<int>(Call(SCI_FORMATRANGE, 1, reinterpret_cast<intptr_t>(&range)));
}

// The control prints every line it touches in full, so a range that ends at the start of a
// line is ended at the line end before it, or that next line would be printed too.
long CLuaEditor::LastPrintedPosition(long end) const
{
    const intptr_t line = Call(SCI_LINEFROMPOSITION, static_cast<uintptr_t>(end));
    if (line == 0 || Call(SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line)) != end)
        return end;
    return static_cast<long>(Call(SCI_GETLINEENDPOSITION, static_cast<uintptr_t>(line - 1)));
}

void CLuaEditor::EndPrint()
{
    Call(SCI_SETWRAPMODE, SC_WRAP_NONE);
}

// The hover --------------------------------------------------------------------------------

void CLuaEditor::OnMouseMove(wxMouseEvent& event)
{
    OnHover(event.GetPosition());
    event.Skip();
}

void CLuaEditor::OnHover(const wxPoint& client)
{
    const CEditorHost& host = CEditorHost::Get();
    if (host.GetMode() != UIMODE_BREAK) {
        if (IsCallTipShowing())
            Call(SCI_CALLTIPCANCEL);
        return;
    }
    const intptr_t position = Call(SCI_POSITIONFROMPOINT, static_cast<uintptr_t>(client.x), client.y);
    const long start = static_cast<long>(Call(SCI_WORDSTARTPOSITION, static_cast<uintptr_t>(position), 1));
    const long end = static_cast<long>(Call(SCI_WORDENDPOSITION, static_cast<uintptr_t>(position), 1));
    // A word that does not fit the 1000-byte buffer names no variable worth a tip.
    const std::string word = end - start < 1000 ? GetTextRange(start, end) : std::string();
    wxString value;
    if (host.GetHoverValue(word.c_str(), value) == 0) {
        if (IsCallTipShowing())
            Call(SCI_CALLTIPCANCEL);
        return;
    }
    const std::string text = value.utf8_string();
    if (IsCallTipShowing() && m_strCallTip != text)
        Call(SCI_CALLTIPCANCEL);
    if (!IsCallTipShowing()) {
        Call(SCI_CALLTIPSHOW, static_cast<uintptr_t>(start), TextArg(text.c_str()));
        m_strCallTip = text;
        m_nCallTipStart = start;
    }
}

bool CLuaEditor::IsCallTipShowing() const
{
    return Call(SCI_CALLTIPACTIVE) != 0;
}
