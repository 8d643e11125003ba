// The real boxes and dialogs behind the replaceable hooks.
#include "editor/DialogHooks.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

// Shows message boxes, file dialogs and other modal dialogs, unless a hook answers in their place.
// Each kind has one hook slot for the whole program, empty at start, and the show functions look
// at it on every call. The setters swap a new hook in and return the old one, so a caller can put
// it back later.
static MessageBoxHook s_messageBoxHook;
static FileDialogHook s_fileDialogHook;
static ModalDialogHook s_modalDialogHook;

int ShowMessageBox(const wxString& text, long style, wxWindow* parent, const wxString& caption)
{
    const wxString title = caption.empty() && wxTheApp != nullptr ? wxTheApp->GetAppDisplayName() : caption;
    if (s_messageBoxHook)
        return s_messageBoxHook(text, title, style);
    return wxMessageBox(text, title, style, parent);
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    std::swap(s_messageBoxHook, hook);
    return hook;
}

bool ShowFileDialog(const CFileDialogRequest& request, wxArrayString& paths, wxWindow* parent)
{
    paths.clear();
    // The hook's answer is final here, unlike that of a modal dialog hook, which may decline.
    if (s_fileDialogHook)
        return s_fileDialogHook(request, paths);
    wxFileDialog dialog(parent, request.message, request.defaultDir, request.defaultFile, request.wildcard,
                        request.style);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    if (request.style & wxFD_MULTIPLE)
        dialog.GetPaths(paths);
    else
        paths.push_back(dialog.GetPath());
    return !paths.empty();
}

FileDialogHook SetFileDialogHook(FileDialogHook hook)
{
    std::swap(s_fileDialogHook, hook);
    return hook;
}

int ShowModalDialog(wxDialog& dialog)
{
    int result = 0;
    // A hook that returns false has declined, so its result is dropped and the dialog is shown.
    if (s_modalDialogHook && s_modalDialogHook(dialog, result))
        return result;
    return dialog.ShowModal();
}

bool AnswerModalDialogByHook(wxDialog& dialog, int& result)
{
    return s_modalDialogHook && s_modalDialogHook(dialog, result);
}

void EndDialogWithOk(wxDialog& dialog)
{
    // Set first because EndModal is only valid on a modal dialog; a dialog that was merely hidden
    // still reports wxID_OK through its return code.
    dialog.SetReturnCode(wxID_OK);
    if (dialog.IsModal())
        dialog.EndModal(wxID_OK);
    else
        dialog.Hide();
}

// Leaves the dialog open, so the user can correct the input.
void RefuseDialogInput(wxDialog& dialog, const wxString& reason, wxTextCtrl* field)
{
    ShowMessageBox(reason, wxOK | wxICON_EXCLAMATION, &dialog);
    if (field != nullptr) {
        field->SetFocus();
        field->SelectAll();
    }
}

ModalDialogHook SetModalDialogHook(ModalDialogHook hook)
{
    std::swap(s_modalDialogHook, hook);
    return hook;
}
