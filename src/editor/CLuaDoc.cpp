// The Lua document: the template, reading and writing the file through the editor (written
// atomically), the project entry by path, the close question and changes made on disk.
#include "editor/CLuaDoc.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include "editor/CEditorHost.h"
#include "editor/CLuaFrame.h"
#include "editor/CLuaView.h"
#include "editor/DialogHooks.h"
#include "editor/TextFromBytes.h"
#include "editor/WxFilePath.h"
#include "platform/FileSystem.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"

// Ties a Lua file on disk to its editor through the wxWidgets document framework. Opening and
// saving move bytes between the path and the view's editor, and each success records the file's
// path and identity. Save and CheckChangedOnDisk compare that record with the disk to notice
// another program's write, and m_bAskingReload keeps the reload question from appearing while
// either of them is asking. The project entry is found by path, so it is looked up only once the
// document has its file name.
wxIMPLEMENT_DYNAMIC_CLASS(CLuaDoc, wxDocument);

namespace {
int s_nNewDocuments = 0;

// The file's own bytes: the document manager's path is in wx's file-name form (WxFilePath).
std::string PathBytes(const wxString& path)
{
    return WxFilePath::ToBytes(path);
}

// A path as the user reads it.
wxString ShownPath(const wxString& path)
{
    return TextFromBytes(PathBytes(path));
}

wxString ErrorText(int error)
{
    return wxString::FromUTF8(std::strerror(error));
}
} // namespace

// The manager creates documents and views from the two class infos, so CLuaDoc must keep its
// default constructor and its dynamic class macros.
wxDocTemplate* CLuaDoc::CreateTemplate(wxDocManager* manager)
{
    return new wxDocTemplate(manager, "Lua", "*.lua", wxEmptyString, "lua", "Lua", "Lua",
                             wxCLASSINFO(CLuaDoc), wxCLASSINFO(CLuaView));
}

// Null while no CLuaView is attached; the callers here test for that before they touch the editor.
CLuaView* CLuaDoc::GetLuaView() const
{
    for (wxView* view : GetViewsVector())
        if (auto* lua = dynamic_cast<CLuaView*>(view))
            return lua;
    return nullptr;
}

CProjectFile* CLuaDoc::GetProjectFile() const
{
    // A document never saved has no path of its own (its file name is its title).
    if (!GetDocumentSaved() || GetFilename().empty())
        return nullptr;
    CProject* project = CEditorHost::Get().GetProject();
    return project != nullptr ? project->FindFile(PathBytes(GetFilename())) : nullptr;
}

bool CLuaDoc::OnNewDocument()
{
    if (!wxDocument::OnNewDocument())
        return false;
    // The counter is shared by all documents and never goes back, so closing Lua1 does not free
    // its name: the next new document is Lua2.
    const wxString name = wxString::Format("Lua%d", ++s_nNewDocuments);
    SetTitle(name);
    SetFilename(name, true);
    return true;
}

wxString CLuaDoc::GetUserReadableName() const
{
    if (!GetTitle().empty() || GetFilename().empty())
        return wxDocument::GetUserReadableName();
    return ShownPath(wxFileNameFromPath(GetFilename()));
}

bool CLuaDoc::OnOpenDocument(const wxString& path)
{
    // The base calls DoOpenDocument and then sets the file name and the saved flag. GetProjectFile
    // needs both, so the entry can be looked up only after this call.
    if (!wxDocument::OnOpenDocument(path))
        return false;
    CLuaView* view = GetLuaView();
    CProjectFile* entry = GetProjectFile();
    if (view != nullptr) {
        if (entry != nullptr)
            entry->ApplyBreakpointMarkers(view->GetEditor());
        // A null entry is passed on too, for a file that the project does not list.
        view->SetShownEntry(entry);
    }
    return true;
}

bool CLuaDoc::DoOpenDocument(const wxString& path)
{
    CLuaView* view = GetLuaView();
    if (view == nullptr)
        return false;
    wxFile file;
    errno = 0;
    const int fd = open(PathBytes(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ShowMessageBox(wxString::Format("Cannot open the file %s:\n%s", ShownPath(path), ErrorText(errno)),
                       wxOK | wxICON_ERROR, GetDocumentWindow());
        return false;
    }
    // From here the wxFile owns the descriptor, so the early return below closes it as well.
    file.Attach(fd);
    if (!view->GetEditor().Load(file)) {
        // Copied first, because building the message may change errno.
        const int error = errno;
        ShowMessageBox(wxString::Format("Cannot read the file %s:\n%s", ShownPath(path), ErrorText(error)),
                       wxOK | wxICON_ERROR, GetDocumentWindow());
        return false;
    }
    file.Close();
    // Recorded only after a complete read, so a failed reload keeps the earlier path and identity.
    m_strDiskPath = path;
    RememberDiskState();
    return true;
}

bool CLuaDoc::DoSaveDocument(const wxString& path)
{
    CLuaView* view = GetLuaView();
    if (view == nullptr)
        return false;
    // Written beside the file and renamed over it, so a failed save leaves the old file whole.
    if (!FileSystem::WriteFileAtomically(PathBytes(path), view->GetEditor().GetBytes())) {
        const int error = errno;
        ShowMessageBox(wxString::Format("Cannot save the file %s:\n%s\n\nThe file on disk is unchanged.", ShownPath(path),
                                        ErrorText(error)),
                       wxOK | wxICON_ERROR, GetDocumentWindow());
        return false;
    }
    // Marked as saved only after the write succeeded; a failed save leaves the editor's text
    // modified.
    view->GetEditor().SetSavePoint();
    m_strDiskPath = path;
    RememberDiskState();
    return true;
}

bool CLuaDoc::DoFileSave()
{
    // Tested before the modified check, so saving a write-protected file opens Save As even when
    // nothing was changed. A file that no longer exists does not count as read-only.
    const bool readOnly = GetDocumentSaved() && wxFileExists(GetFilename()) && access(PathBytes(GetFilename()).c_str(), W_OK) != 0;
    if (readOnly)
        return SaveAs();
    // A document never saved goes on even when unmodified, and the base Save then asks for its
    // name.
    if (!IsModified() && GetDocumentSaved())
        return true;
    return Save();
}

bool CLuaDoc::SaveAs()
{
    wxDocTemplate* docTemplate = GetDocumentTemplate();
    CFileDialogRequest request;
    request.message = "Save As";
    request.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    request.wildcard = "Lua (*.lua)|*.lua|All files (*)|*";
    if (GetDocumentSaved()) {
        request.defaultDir = wxFileName(GetFilename()).GetPath();
        request.defaultFile = wxFileName(GetFilename()).GetFullName();
    } else {
        request.defaultFile = GetTitle() + ".lua";
        if (docTemplate != nullptr)
            request.defaultDir = docTemplate->GetDirectory();
    }
    wxArrayString paths;
    if (!ShowFileDialog(request, paths, GetDocumentWindow()) || paths.empty())
        return false;
    wxFileName name(paths[0]);
    if (!name.HasExt())
        name.SetExt("lua");
    const wxString path = name.GetFullPath();
    // The title, file name and history change only after the write, so a failed save leaves the
    // document under its old name.
    if (!OnSaveDocument(path))
        return false;
    SetTitle(ShownPath(name.GetFullName()));
    SetFilename(path, true);
    if (GetDocumentManager() != nullptr)
        GetDocumentManager()->AddFileToHistory(path);
    return true;
}

// False keeps the document open: on Cancel, and also when the save chosen with Yes fails or is
// itself cancelled.
bool CLuaDoc::OnSaveModified()
{
    if (!IsModified())
        return true;
    const int answer = ShowMessageBox(wxString::Format("Do you want to save changes to %s?", GetUserReadableName()),
                                      wxYES_NO | wxCANCEL | wxICON_QUESTION, GetDocumentWindow());
    if (answer == wxCANCEL)
        return false;
    if (answer == wxNO) {
        // The changes are given up, so the document must no longer count as modified or the
        // question could come again.
        Modify(false);
        return true;
    }
    return DoFileSave();
}

// When the identity cannot be read, m_bDiskKnown becomes false. MayOverwrite then has nothing to
// compare and allows the save, while CheckChangedOnDisk takes any file it can read as changed.
void CLuaDoc::RememberDiskState()
{
    m_bDiskKnown = FileSystem::GetIdentity(PathBytes(m_strDiskPath), m_disk);
}

bool CLuaDoc::Save()
{
    // The disk is checked only when the base will really write to the document's own path. An
    // unmodified document writes nothing, and one never saved goes through SaveAs.
    if (!AlreadySaved() && GetDocumentSaved() && !MayOverwrite())
        return false;
    return wxDocument::Save();
}

// A file that is gone is written again: nothing of another program's is lost.
bool CLuaDoc::MayOverwrite()
{
    FileSystem::FileIdentity now;
    if (m_strDiskPath.empty() || !m_bDiskKnown ||
        !FileSystem::GetIdentity(PathBytes(m_strDiskPath), now) || now == m_disk)
        return true;
    // The reload question of an activation meanwhile would ask about the same change.
    m_bAskingReload = true;
    const int answer =
        ShowMessageBox(wxString::Format("%s was changed by another program. Overwrite it?", ShownPath(m_strDiskPath)),
                       wxYES_NO | wxICON_QUESTION, GetDocumentWindow());
    m_bAskingReload = false;
    // Only Yes allows the write. The new identity is not recorded here but by DoSaveDocument once
    // the file is written.
    return answer == wxYES;
}

// Does nothing while a question is open, since a further call can arrive while its box waits for
// an answer.
void CLuaDoc::CheckChangedOnDisk()
{
    if (m_bAskingReload || m_strDiskPath.empty())
        return;
    FileSystem::FileIdentity now;
    if (!FileSystem::GetIdentity(PathBytes(m_strDiskPath), now))
        return; // gone or unreadable: the next save writes it again
    if (m_bDiskKnown && now == m_disk)
        return;
    RememberDiskState(); // asked once per change
    m_bAskingReload = true;
    wxString text = wxString::Format("%s\n\nThis file has been changed by another program.\n", ShownPath(m_strDiskPath));
    text += IsModified() ? "Do you want to reload it and lose the changes made here?" : "Do you want to reload it?";
    const int answer = ShowMessageBox(text, wxYES_NO | wxICON_QUESTION, GetDocumentWindow());
    m_bAskingReload = false;
    if (answer == wxYES)
        Reload();
}

// Reads the file into the existing view through DoOpenDocument, without the base's opening steps,
// so the modified flag is cleared and the breakpoint markers are applied here. If the read fails,
// text and flag stay as they were, because the editor is filled only after the whole file was
// read.
void CLuaDoc::Reload()
{
    CLuaView* view = GetLuaView();
    if (view == nullptr || !DoOpenDocument(m_strDiskPath))
        return;
    Modify(false);
    CProjectFile* entry = GetProjectFile();
    if (entry != nullptr)
        entry->ApplyBreakpointMarkers(view->GetEditor());
    view->SetShownEntry(entry);
}
