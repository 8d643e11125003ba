// The whole IDE for a pane test: started, a project made through the New Project dialog with
// the files a case needs, a debug run driven to its stops, and closed again at the end.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <wx/listctrl.h>

#include "app/CMainFrame.h"
#include "support/GuiTest.h"

class CNewProjectDlg;
class CProjectFile;

// Fills the dialog's controls and presses OK as a user would; the type row -1 selects none.
// The result is what the dialog ended with (wxID_OK, or 0 while it stays open).
int AnswerNewProject(CNewProjectDlg& dialog, const std::string& name, const std::string& location, int typeRow);

// The texts of one column of a list control, top to bottom.
std::vector<std::string> ColumnTexts(const wxListCtrl& list, int column);

class CIdeSession {
public:
    CIdeSession();
    ~CIdeSession();

    CMainFrame* Frame() const { return m_pFrame; }
    const CScratchDir& Dir() const { return m_dir; }
    CMessageBoxAnswers& Boxes() { return m_boxes; }

    // A new empty project `name` in the scratch directory; false when the frame did not take it.
    bool NewProject(const std::string& name = "Demo");
    // Writes a file into the project directory and adds it to the project.
    CProjectFile* AddFile(const std::string& fileName, const std::string& text);
    // Build and Go; true once the run is paused.
    bool GoToBreak();
    // Runs a debug command and waits for the next pause; false when the run did not pause.
    bool CommandToBreak(int number);
    bool WaitForMode(int mode, int milliseconds = 10000);

private:
    CScratchDir m_dir;
    CMessageBoxAnswers m_boxes{wxNO};
    CMainFrame* m_pFrame = nullptr;
};
