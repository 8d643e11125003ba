// The documents' side of the recovery folder: noticing changes (the control's content updates,
// which it reports even with modification notifications off, and the text's length), the rest
// before a copy is written, and the restore at start-up.
#include "app/CRecoveryStore.h"

#include <algorithm>
#include <set>

#include <wx/docview.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "app/AppTexts.h"
#include "editor/CLuaDoc.h"
#include "editor/CLuaEditor.h"
#include "editor/CLuaView.h"
#include "editor/DialogHooks.h"
#include "editor/ScintillaMessages.h"
#include "editor/SingleByteText.h"
#include "editor/TextFromBytes.h"
#include "editor/WxFilePath.h"
#include "platform/Path.h"

namespace {
constexpr size_t kListedCopies = 20;

wxString RestoreQuestion(const std::vector<CRecoveryFolder::Copy>& copies)
{
    wxString list;
    for (size_t i = 0; i < copies.size() && i < kListedCopies; ++i)
        list += (copies[i].hasPath ? TextFromBytes(copies[i].path) : wxString(AppTexts::kRecoveryUntitled)) + "\n";
    if (copies.size() > kListedCopies)
        list += wxString::Format(AppTexts::kRecoveryMore, static_cast<int>(copies.size() - kListedCopies)) + "\n";
    list.RemoveLast();
    return wxString::Format(AppTexts::kRecoveryQuestion, static_cast<int>(copies.size()), list);
}

// The recovered text replaces the loaded one as one edit, so the document differs from its
// file until it is saved, and Undo shows the file's text.
void PutText(CLuaEditor& editor, const std::string& bytes)
{
    const std::string text = editor.IsSingleByte() ? SingleByteText::ToUtf8(bytes) : bytes;
    editor.Call(Sci::SCI_BEGINUNDOACTION);
    editor.ClearAll();
    editor.AddText(text.data(), text.size());
    editor.Call(Sci::SCI_ENDUNDOACTION);
    editor.Call(Sci::SCI_GOTOPOS, 0);
}

// The copy's file when it can be opened, otherwise a new document (named after the file when
// the copy had one, so that Save writes there). A second copy of one file (it was open in two
// IDEs) becomes a new untitled document rather than replace the first one's text.
CLuaDoc* RestoreCopy(wxDocManager& manager, const CRecoveryFolder::Copy& copy, bool secondOfItsFile)
{
    wxString path;
    const bool named = copy.hasPath && !secondOfItsFile && WxFilePath::FromBytes(copy.path, path);
    wxDocument* opened = named && wxFileExists(path) ? manager.CreateDocument(path, wxDOC_SILENT) : nullptr;
    wxDocument* document = opened != nullptr ? opened : manager.CreateDocument(wxEmptyString, wxDOC_NEW);
    auto* lua = dynamic_cast<CLuaDoc*>(document);
    CLuaView* view = lua != nullptr ? lua->GetLuaView() : nullptr;
    if (view == nullptr)
        return nullptr;
    if (named && opened == nullptr) {
        lua->SetTitle(TextFromBytes(Path::FileName(copy.path)));
        lua->SetFilename(path, true);
        lua->SetDocumentSaved(true);
    }
    PutText(view->GetEditor(), copy.bytes);
    lua->Modify(true);
    return lua;
}
} // namespace

CRecoveryStore::CRecoveryStore(const std::string& root) : m_folder(root) {}

void CRecoveryStore::Scan(const std::vector<CLuaDoc*>& documents)
{
    const Clock::time_point now = Clock::now();
    for (Entry& entry : m_entries)
        entry.present = false;
    for (CLuaDoc* document : documents)
        if (Entry* entry = Track(*document)) {
            entry->present = true;
            Update(*entry, *document, now, false);
        }
    // Closed documents: their window, or at least their place in the list, is gone.
    for (Entry& entry : m_entries)
        if (!entry.present || !entry.control)
            Drop(entry);
    std::erase_if(m_entries, [](const Entry& entry) { return !entry.present || !entry.control; });
}

bool CRecoveryStore::WriteAll(const std::vector<CLuaDoc*>& documents)
{
    const Clock::time_point now = Clock::now();
    bool written = true;
    for (CLuaDoc* document : documents)
        if (Entry* entry = Track(*document))
            written = Update(*entry, *document, now, true) && written;
    return written;
}

void CRecoveryStore::Discard()
{
    m_folder.Discard();
    for (Entry& entry : m_entries)
        entry.written = false;
}

bool CRecoveryStore::HasCopies() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [](const Entry& entry) { return entry.written; });
}

void CRecoveryStore::OfferRestore(wxDocManager& manager)
{
    const std::vector<CRecoveryFolder::Copy> copies = m_folder.ClaimOrphans();
    if (copies.empty() || ShowMessageBox(RestoreQuestion(copies), wxYES_NO | wxICON_QUESTION) != wxYES) {
        m_folder.RemoveClaimed();
        return;
    }
    std::vector<CLuaDoc*> restored;
    std::set<std::string> paths;
    for (const CRecoveryFolder::Copy& copy : copies) {
        const bool second = copy.hasPath && !paths.insert(copy.path).second;
        if (CLuaDoc* document = RestoreCopy(manager, copy, second))
            restored.push_back(document);
    }
    // The old copies go only once the restored texts have copies of this process.
    if (restored.size() == copies.size() && WriteAll(restored))
        m_folder.RemoveClaimed();
    else
        m_folder.ReleaseClaimed();
}

std::string CRecoveryStore::GetCopyPath(const CLuaDoc& document) const
{
    const Entry* entry = Find(document);
    return entry != nullptr && entry->written ? m_folder.GetSessionDir() + "/" + entry->name : std::string();
}

CRecoveryStore::Entry* CRecoveryStore::Track(CLuaDoc& document)
{
    CLuaView* view = document.GetLuaView();
    if (view == nullptr || !view->GetEditor().IsCreated())
        return nullptr;
    wxStyledTextCtrl* control = view->GetEditor().GetControl();
    for (Entry& entry : m_entries)
        if (entry.control.get() == control)
            return &entry;
    Entry entry;
    entry.control = control;
    entry.changes = std::make_shared<uint64_t>(0);
    entry.name = wxString::Format("doc-%06u.recovery", ++m_nNextName).utf8_string();
    // The counter is shared with the handler, which may outlive the store.
    control->Bind(wxEVT_STC_UPDATEUI, [changes = entry.changes](wxStyledTextEvent& event) {
        if (event.GetUpdated() & wxSTC_UPDATE_CONTENT)
            ++*changes;
        event.Skip();
    });
    m_entries.push_back(std::move(entry));
    return &m_entries.back();
}

const CRecoveryStore::Entry* CRecoveryStore::Find(const CLuaDoc& document) const
{
    CLuaView* view = document.GetLuaView();
    if (view == nullptr)
        return nullptr;
    const wxStyledTextCtrl* control = view->GetEditor().GetControl();
    for (const Entry& entry : m_entries)
        if (entry.control && entry.control.get() == control)
            return &entry;
    return nullptr;
}

CRecoveryStore::Version CRecoveryStore::Observe(const Entry& entry, const CLuaDoc& document) const
{
    Version version;
    version.changes = *entry.changes;
    version.length = static_cast<long>(document.GetLuaView()->GetEditor().Call(Sci::SCI_GETLENGTH));
    // A document never saved has its title as its file name, not a path.
    version.hasPath = document.GetDocumentSaved();
    if (version.hasPath)
        version.path = WxFilePath::ToBytes(document.GetFilename());
    return version;
}

// Written once the text has rested for kRest, or has been changing for kLongest.
bool CRecoveryStore::Update(Entry& entry, CLuaDoc& document, Clock::time_point now, bool force)
{
    if (!document.IsModified()) {
        Drop(entry);
        return true;
    }
    const Version version = Observe(entry, document);
    if (entry.written && version == entry.writtenVersion) {
        entry.pending = false;
        return true;
    }
    if (!entry.pending) {
        entry.pending = true;
        entry.pendingSince = now;
        entry.changedAt = now;
        entry.seen = version;
    } else if (!(version == entry.seen)) {
        entry.changedAt = now;
        entry.seen = version;
    }
    if (!force && now - entry.changedAt < kRest && now - entry.pendingSince < kLongest)
        return true;
    if (!Write(entry, document)) {
        entry.changedAt = now; // tried again after another rest
        return false;
    }
    entry.writtenVersion = version;
    entry.pending = false;
    return true;
}

bool CRecoveryStore::Write(Entry& entry, CLuaDoc& document)
{
    CRecoveryFolder::Copy copy;
    copy.hasPath = document.GetDocumentSaved();
    if (copy.hasPath)
        copy.path = WxFilePath::ToBytes(document.GetFilename());
    copy.bytes = document.GetLuaView()->GetEditor().GetBytes();
    // A failed write leaves the previous copy, if any, whole.
    if (!m_folder.Write(entry.name, copy))
        return false;
    entry.written = true;
    return true;
}

void CRecoveryStore::Drop(Entry& entry)
{
    entry.pending = false;
    if (!entry.written)
        return;
    m_folder.Remove(entry.name);
    entry.written = false;
}
