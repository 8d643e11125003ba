// Every modal question of the window goes through these functions, so tests replace the box
// with an answer and no box is ever left waiting on a display nobody looks at.
#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/string.h>

class wxDialog;
class wxTextCtrl;
class wxWindow;

// style: wxOK, wxOK | wxCANCEL, wxYES_NO, wxYES_NO | wxCANCEL, with an icon flag. Returns
// wxOK, wxCANCEL, wxYES or wxNO, as wxMessageBox does. The caption is the application name
// unless given.
int ShowMessageBox(const wxString& text, long style, wxWindow* parent = nullptr,
                   const wxString& caption = wxString());
using MessageBoxHook = std::function<int(const wxString& text, const wxString& caption, long style)>;
// Installs a replacement (an empty one restores the real box); returns the previous one.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// File dialogs: wxFD_OPEN (with wxFD_MULTIPLE) or wxFD_SAVE. False when cancelled.
struct CFileDialogRequest {
    wxString message;
    wxString defaultDir;
    wxString defaultFile;
    wxString wildcard;
    long style = 0;
};
bool ShowFileDialog(const CFileDialogRequest& request, wxArrayString& paths, wxWindow* parent = nullptr);
using FileDialogHook = std::function<bool(const CFileDialogRequest& request, wxArrayString& paths)>;
FileDialogHook SetFileDialogHook(FileDialogHook hook);

// Any other modal dialog (About, the project dialogs, the folder browser). A hook gets the
// dialog first (tests fill its controls and answer); when it returns false the dialog is shown.
int ShowModalDialog(wxDialog& dialog);
using ModalDialogHook = std::function<bool(wxDialog& dialog, int& result)>;
ModalDialogHook SetModalDialogHook(ModalDialogHook hook);
// A dialog the toolkit shows inside a larger operation (the print dialog runs the print job):
// only a hook answers it here; false when none did, and the operation shows the dialog itself.
bool AnswerModalDialogByHook(wxDialog& dialog, int& result);

// The end of a dialog's OK, shown modally or (under a test's hook) not.
void EndDialogWithOk(wxDialog& dialog);
// An OK refused: the reason in a box, then the field at fault focused with its text selected.
void RefuseDialogInput(wxDialog& dialog, const wxString& reason, wxTextCtrl* field);
