// The New Project and Project properties dialogs: layout, the OK checks in order, the folder
// browser, the settings exchange and the starting file of Hello World.
#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "editor/CommandIds.h"
#include "editor/CNewProjectDlg.h"
#include "editor/CProjectSettingsDlg.h"
#include "panes/IdeSession.h"
#include "project/CProjectFile.h"

namespace {

// Drives the New Project and Project properties dialogs, first on their own and then through the
// IDE frame's command. The layout tests hand tables of ControlPlace to ExpectLayout. The tests
// that open a dialog from running code install a modal dialog hook, which plays the user: it gets
// the dialog, fills its controls, stores the answer in result and returns true, or returns false
// for a dialog it does not know. The hook outlives the call that needed it, so each of those tests
// keeps the previous one and puts it back before checking the outcome.
struct ControlPlace {
    int id;           // wxID_ANY for a label, found by its text
    const char* text;
    int x, y, w, h;   // dialog units
};

// Children in tab order, with their places in dialog units.
void ExpectLayout(wxDialog& dialog, const std::vector<ControlPlace>& places, wxSize clientUnits)
{
    // Dialog units scale with the dialog's font, so the expected sizes go through the dialog's own
    // conversion instead of being fixed pixels.
    EXPECT_EQ(dialog.GetClientSize(), dialog.ConvertDialogToPixels(clientUnits));
    const wxWindowList& children = dialog.GetChildren();
    // The loop below takes one place per child, so a surplus child would index past the end of the
    // table. The assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(children.size(), places.size());
    size_t i = 0;
    for (const wxWindow* child : children) {
        const ControlPlace& place = places[i++];
        SCOPED_TRACE(place.text);
        // A control created with wxID_ANY is given a generated id, so there is nothing fixed to
        // compare for a label.
        if (place.id != wxID_ANY) {
            EXPECT_EQ(child->GetId(), place.id);
        }
        // An empty text in the table means the label is not compared, as for the edit fields and
        // the type list.
        if (*place.text != '\0') {
            EXPECT_EQ(child->GetLabel(), place.text);
        }
        EXPECT_EQ(child->GetPosition(), dialog.ConvertDialogToPixels(wxPoint(place.x, place.y)));
        // Labels may be wider than drawn, so that their text is not cut in this font.
        const wxSize size = dialog.ConvertDialogToPixels(wxSize(place.w, place.h));
        // The listing check box is text too, so it gets the same freedom as the labels: "Project
        // name:" may be wider than its 44 units, but its height must still be exactly 8.
        if (place.id == wxID_ANY || place.id == CProjectSettingsDlg::IDC_LISTING) {
            EXPECT_GE(child->GetSize().x, size.x);
            EXPECT_GE(child->GetSize().x, child->GetBestSize().x);
            EXPECT_EQ(child->GetSize().y, size.y);
        } else {
            EXPECT_EQ(child->GetSize(), size);
        }
    }
}

// Gives null when the id is missing or belongs to another kind of control. Callers use the result
// at once, so pass only ids of text fields in that dialog.
wxTextCtrl* Text(wxDialog& dialog, int id)
{
    return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
}

}   // namespace

TEST(NewProjectDialog, HasItsControlsInTabOrderAndTheTwoTypesUnselected)
{
    CNewProjectDlg dialog;
    EXPECT_EQ(dialog.GetTitle(), "New Project");
    // The order of the entries is checked as well as their places: OK and Cancel come first
    // although they sit at the bottom of the dialog.
    ExpectLayout(dialog,
                 {{wxID_OK, "OK", 229, 109, 47, 14},
                  {wxID_CANCEL, "Cancel", 174, 109, 47, 14},
                  {CNewProjectDlg::IDC_TYPES, "", 7, 8, 160, 115},
                  {wxID_ANY, "Project name:", 173, 8, 44, 8},
                  {CNewProjectDlg::IDC_NAME, "", 173, 17, 88, 12},
                  {wxID_ANY, "Location:", 174, 33, 30, 8},
                  {CNewProjectDlg::IDC_LOCATION, "", 173, 43, 88, 12},
                  {CNewProjectDlg::IDC_BROWSE, "...", 262, 43, 14, 12}},
                 wxSize(283, 130));
    ASSERT_NE(dialog.m_list, nullptr);
    EXPECT_EQ(ColumnTexts(*dialog.m_list, 0), (std::vector<std::string>{"Empty Project", "Hello World Project"}));
    // The type travels as item data on the row, so a row and its data must be kept together if the
    // list is reordered.
    EXPECT_EQ(dialog.m_list->GetItemData(0), PROJECT_TYPE_EMPTY);
    EXPECT_EQ(dialog.m_list->GetItemData(1), PROJECT_TYPE_HELLO_WORLD);
    EXPECT_GE(dialog.m_list->GetColumnWidth(0), 70);
    EXPECT_GT(dialog.m_list->GetColumnWidth(0), dialog.m_list->GetTextExtent("Hello World Project").x);
    EXPECT_EQ(dialog.m_list->GetSelectedItemCount(), 0);
    EXPECT_EQ(dialog.GetDefaultItem(), dialog.FindWindow(wxID_OK));
    dialog.Show();
    SaveScreenshot("panes_new_project_dialog");
}

// Each case gets past the checks that stopped the cases before it, so the messages prove the
// order: name, location, directory, type. The first case is wrong in name, location and type at
// once, yet only the name may be reported.
TEST(NewProjectDialog, OkChecksInOrderAndKeepsTheDialogOpenOnEachFailure)
{
    CScratchDir dir;
    // A plain file in the middle of a path makes creating the directory fail whatever the user's
    // permissions are.
    const std::string blocked = dir.File("file");
    WriteFileBytes(blocked, "x");
    struct Case {
        const char* name;
        std::string location;
        // Row 0 is the empty project and row 1 Hello World; -1 leaves the list without a
        // selection.
        int typeRow;
        const char* message;   // "" when accepted
    } cases[] = {
        {"", "relative", -1, "Project name cannot be empty string."},
        {"Demo", "", 0, "Path to project directory must be absolute."},
        {"Demo", "relative/dir", 0, "Path to project directory must be absolute."},
        {"Demo", blocked + "/sub", 0, "Cannot create project directory."},
        {"Demo", dir.File("made"), -1, "Select project type."},
        {"Demo", dir.File("made"), 1, ""},
    };
    for (const Case& c : cases) {
        // The parentheses make the first addition involve a std::string; adding the two character
        // pointers directly would not compile.
        SCOPED_TRACE(c.name + (" at " + c.location));
        // Made anew for each case, so the texts compared below come from this case alone.
        CMessageBoxAnswers boxes;
        CNewProjectDlg dialog;
        const int result = AnswerNewProject(dialog, c.name, c.location, c.typeRow);
        if (*c.message == '\0') {
            EXPECT_TRUE(boxes.Texts().empty());
            EXPECT_EQ(result, wxID_OK);
            EXPECT_EQ(dialog.GetProjectType(), PROJECT_TYPE_HELLO_WORLD);
        } else {
            // Comparing with a one-element vector also proves that checking stops at the first
            // failure, with no second message.
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
            EXPECT_NE(result, wxID_OK);
        }
    }
    // The directory was made before the missing type was reported.
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("made")));
}

TEST(NewProjectDialog, BrowseFillsTheLocationAndKeepsTheTypedName)
{
    CScratchDir dir;
    CNewProjectDlg dialog;
    // Typed before browsing, so that the last check can tell whether filling the location disturbs
    // the name.
    Text(dialog, CNewProjectDlg::IDC_NAME)->SetValue("Typed");
    int browsers = 0;
    ModalDialogHook previous = SetModalDialogHook([&](wxDialog& shown, int& result) {
        auto* browser = dynamic_cast<wxDirDialog*>(&shown);
        if (browser == nullptr)
            return false;
        ++browsers;
        // The GTK browser reports the folder the user accepted through the base class's path.
        browser->wxDirDialogBase::SetPath(wxString::FromUTF8(dir.Path()));
        result = wxID_OK;
        return true;
    });
    // The button event is dispatched by hand and handled before ProcessWindowEvent returns, so the
    // dialog need not be shown and the hook can be removed straight afterwards.
    wxCommandEvent browse(wxEVT_BUTTON, CNewProjectDlg::IDC_BROWSE);
    dialog.ProcessWindowEvent(browse);
    SetModalDialogHook(previous);
    EXPECT_EQ(browsers, 1);
    EXPECT_EQ(Text(dialog, CNewProjectDlg::IDC_LOCATION)->GetValue().utf8_string(), dir.Path());
    EXPECT_EQ(Text(dialog, CNewProjectDlg::IDC_NAME)->GetValue(), "Typed");
}

TEST(ProjectSettingsDialog, HasItsControlsInTabOrder)
{
    CProjectSettingsDlg dialog;
    EXPECT_EQ(dialog.GetTitle(), "Project properties");
    // Tab order differs from reading order here: the output fields come before the intermediate
    // ones, which are drawn above them, and Cancel is last.
    ExpectLayout(dialog,
                 {{wxID_OK, "OK", 174, 108, 50, 14},
                  {wxID_ANY, "Output files:", 7, 37, 38, 8},
                  {wxID_ANY, "Output file prefix:", 7, 68, 54, 8},
                  {CProjectSettingsDlg::IDC_OUTPUT, "", 7, 46, 147, 12},
                  {CProjectSettingsDlg::IDC_PREFIX, "", 7, 77, 105, 12},
                  {CProjectSettingsDlg::IDC_LISTING, "Generate listing file", 7, 98, 75, 10},
                  {wxID_ANY, "Intermediate files:", 8, 7, 56, 8},
                  {CProjectSettingsDlg::IDC_INTERMEDIATE, "", 7, 16, 147, 12},
                  {wxID_CANCEL, "Cancel", 119, 108, 50, 14}},
                 wxSize(231, 129));
    dialog.Show();
    SaveScreenshot("panes_settings_dialog");
}

TEST(ProjectSettingsDialog, ShowsTheSettingsAndGivesThemBackOnOkOnly)
{
    for (const int answer : {wxID_OK, wxID_CANCEL}) {
        // Built afresh for each answer, because an accepted dialog writes its values into this
        // object.
        CProjectSettings settings{"Inter", "Out", "Prefix", 0};
        ModalDialogHook previous = SetModalDialogHook([&](wxDialog& dialog, int& result) {
            EXPECT_EQ(Text(dialog, CProjectSettingsDlg::IDC_INTERMEDIATE)->GetValue(), "Inter");
            EXPECT_EQ(Text(dialog, CProjectSettingsDlg::IDC_OUTPUT)->GetValue(), "Out");
            EXPECT_EQ(Text(dialog, CProjectSettingsDlg::IDC_PREFIX)->GetValue(), "Prefix");
            // Clearing a field is a real change: after OK the setting must be empty and not fall
            // back to "Inter".
            Text(dialog, CProjectSettingsDlg::IDC_INTERMEDIATE)->SetValue("");
            Text(dialog, CProjectSettingsDlg::IDC_OUTPUT)->SetValue("/abs/out");
            Text(dialog, CProjectSettingsDlg::IDC_PREFIX)->SetValue("P2");
            dynamic_cast<wxCheckBox*>(dialog.FindWindow(CProjectSettingsDlg::IDC_LISTING))->SetValue(true);
            // OK goes through the dialog's own handler, which checks and stores the fields. For
            // Cancel the hook only supplies the answer, so the edits above must be dropped.
            if (answer == wxID_OK) {
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                dialog.ProcessWindowEvent(ok);
            }
            // Taking the return code instead of assuming wxID_OK lets a refused OK show up as a
            // failed acceptance below.
            result = answer == wxID_OK ? dialog.GetReturnCode() : wxID_CANCEL;
            return true;
        });
        const bool accepted = CProjectSettingsDlg::Ask(nullptr, settings);
        SetModalDialogHook(previous);
        EXPECT_EQ(accepted, answer == wxID_OK);
        const CProjectSettings expected =
            answer == wxID_OK ? CProjectSettings{"", "/abs/out", "P2", 1} : CProjectSettings{"Inter", "Out", "Prefix", 0};
        EXPECT_EQ(settings.intermediate, expected.intermediate);
        EXPECT_EQ(settings.output, expected.output);
        EXPECT_EQ(settings.prefix, expected.prefix);
        EXPECT_EQ(settings.listing, expected.listing);
    }
}

// A prefix with a path in it could make a build or Clean reach outside the output directory:
// OK says why and keeps the dialog open, and the settings stay as they were.
TEST(ProjectSettingsDialog, OkRefusesAPrefixThatIsNotAPlainName)
{
    // The last two contain no separator, so looking for slashes alone would let them through.
    for (const char* prefix : {"../../victim", "sub/name", "back\\slash", ".", ".."}) {
        SCOPED_TRACE(prefix);
        CMessageBoxAnswers boxes;
        CProjectSettings settings{"Inter", "Out", "Prefix", 0};
        bool stayedOpen = false;
        ModalDialogHook previous = SetModalDialogHook([&](wxDialog& dialog, int& result) {
            // Cleared first, so that wxID_OK found afterwards can only have been set by the OK
            // handler.
            dialog.SetReturnCode(0);
            Text(dialog, CProjectSettingsDlg::IDC_PREFIX)->SetValue(wxString::FromUTF8(prefix));
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            dialog.ProcessWindowEvent(ok);
            stayedOpen = dialog.GetReturnCode() != wxID_OK;
            // A refused OK leaves the dialog waiting for another answer; the hook gives Cancel so
            // that Ask can return.
            result = dialog.GetReturnCode() == wxID_OK ? wxID_OK : wxID_CANCEL;
            return true;
        });
        const bool accepted = CProjectSettingsDlg::Ask(nullptr, settings);
        SetModalDialogHook(previous);
        EXPECT_TRUE(stayedOpen);
        EXPECT_FALSE(accepted);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Output file prefix cannot contain / or \\, nor be . or .."});
        EXPECT_EQ(settings.prefix, "Prefix");
    }
}

TEST(NewProjectInIde, HelloWorldWritesItsStartingFile)
{
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    // The command opens the dialog itself, so the answers must be in place before RunCommand is
    // called.
    ModalDialogHook previous = SetModalDialogHook([&](wxDialog& dialog, int& result) {
        auto* newProject = dynamic_cast<CNewProjectDlg*>(&dialog);
        if (newProject == nullptr)
            return false;
        result = AnswerNewProject(*newProject, "Hello", ide.Dir().File("Hello"), PROJECT_TYPE_HELLO_WORLD);
        return true;
    });
    ide.Frame()->RunCommand(ID_FILE_NEW_PROJECT);
    SetModalDialogHook(previous);
    const std::string file = ide.Dir().File("Hello") + "/HelloWorld.lua";
    // Compared byte for byte: line ends are single newlines and there is none after the last
    // statement.
    EXPECT_EQ(ReadFileBytes(file), "loadlib(\"stdlib.dll\");\n\nprint(\"Hello world\");\nio.read(1);");
    // Must hold before the first entry is read on the next line.
    ASSERT_EQ(ide.Frame()->GetProject().GetFiles().size(), 1u);
    EXPECT_EQ(ide.Frame()->GetProject().GetFiles()[0]->GetPath(), file);
}

TEST(NewProjectInIde, AnUnwritableStartingFileIsReportedAndTheProjectStillMade)
{
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    const std::string location = ide.Dir().File("Blocked");
    // A directory of that name makes opening the file for writing fail. The call also creates the
    // project directory, so the project is made in one that already exists.
    std::filesystem::create_directories(location + "/HelloWorld.lua");   // a directory where the file goes
    ModalDialogHook previous = SetModalDialogHook([&](wxDialog& dialog, int& result) {
        auto* newProject = dynamic_cast<CNewProjectDlg*>(&dialog);
        if (newProject == nullptr)
            return false;
        result = AnswerNewProject(*newProject, "Blocked", location, PROJECT_TYPE_HELLO_WORLD);
        return true;
    });
    ide.Frame()->RunCommand(ID_FILE_NEW_PROJECT);
    SetModalDialogHook(previous);
    EXPECT_TRUE(ide.Frame()->GetProject().IsOpen());
    EXPECT_EQ(ide.Frame()->GetProject().GetProjectName(), "Blocked");
    // The file that could not be written must not be listed in the project either.
    EXPECT_TRUE(ide.Frame()->GetProject().GetFiles().empty());
    // One box only: the failure is reported once, and the text checked next must name the file.
    ASSERT_EQ(ide.Boxes().Texts().size(), 1u);
    EXPECT_NE(ide.Boxes().Texts()[0].find("HelloWorld.lua"), std::string::npos) << ide.Boxes().Texts()[0];
}
