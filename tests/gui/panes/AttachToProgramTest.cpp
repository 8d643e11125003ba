// Debug > Attach to Program... the way a user goes: the example host runs a script of the open
// project with the agent on a socket; a breakpoint set by F9; Ctrl+Alt+P with an address where
// nothing listens says so; Build > Attach to Program... (Alt+B, P) brings the last address back
// and takes the real one typed into the dialog; the stop shows in the editor, the call stack and
// the locals (a table opened by a click), F10 steps, Shift+F5 detaches and the host runs on.
#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include "app/CCallStackBar.h"
#include "app/CCorvelApp.h"
#include "app/COutputBar.h"
#include "app/CScintillaView.h"
#include "app/CVariableList.h"
#include "app/CVariablesBar.h"
#include "app/CWatchList.h"
#include "app/CWatchesBar.h"
#include "debugger/DebugMessages.h"
#include "editor/CLuaDoc.h"
#include "editor/CLuaEditor.h"
#include "editor/CLuaView.h"
#include "editor/CommandIds.h"
#include "panes/IdeSession.h"
#include "platform/Process.h"
#include "project/CProjectFile.h"
#include "support/ExampleHostScript.h"

namespace {

std::string DebugTab(CMainFrame& frame)
{
    return frame.GetOutputBar()->GetTabView(COutputBar::TAB_DEBUG)->GetEditor().GetBytes();
}

std::string Trimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

// name=value of every row of the locals pane.
std::string LocalsText(CMainFrame& frame)
{
    const wxListCtrl& list = *frame.GetLocalsBar()->GetList();
    const std::vector<std::string> names = ColumnTexts(list, 0);
    const std::vector<std::string> values = ColumnTexts(list, 2);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (text.empty() ? "" : " ") + Trimmed(names[i]) + "=" + values[i];
    return text;
}

// Answers the next Attach to Program dialog by typing `answer` over its text and pressing
// Return; what the dialog offered is kept in `offered`.
class CAddressTypist {
public:
    CAddressTypist(wxUIActionSimulator& sim) : m_sim(sim)
    {
        m_previous = SetModalDialogHook([this](wxDialog& dialog, int&) {
            auto* entry = dynamic_cast<wxTextEntryDialog*>(&dialog);
            if (entry == nullptr)
                return false;
            dialog.CallAfter([this, entry] {
                offered = entry->GetValue().utf8_string();
                wxTextCtrl* text = nullptr;
                for (wxWindow* child : entry->GetChildren())
                    if (auto* found = dynamic_cast<wxTextCtrl*>(child))
                        text = found;
                entry->Raise();
                if (text != nullptr) {
                    text->SetFocus();
                    text->SelectAll();
                }
                PumpEvents(50);
                TypeKeys(m_sim, answer, 50);
                SaveScreenshot("attach-dialog");
                m_sim.Char(WXK_RETURN);
                ++answered;
            });
            return false;   // the real dialog runs; the typing above happens inside it
        });
    }
    ~CAddressTypist() { SetModalDialogHook(m_previous); }

    std::string answer;
    std::string offered;
    int answered = 0;

private:
    wxUIActionSimulator& m_sim;
    ModalDialogHook m_previous;
};

class CHostProcess {
public:
    CHostProcess(const std::string& dir, const std::string& script)
        : address(dir + "/agent.sock"), m_out(dir + "/host.out")
    {
        const std::string err = dir + "/host.err";
        const int outFd = open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int error = 0;
        m_pid = Process::Spawn({CORVEL_BIN_DIR "/corvel-example-host", "-a", address, "-n", "0", "-d", "5", script},
                               -1, outFd, errFd, false, error);
        close(outFd);
        close(errFd);
        WaitUntil([&] { return ReadFileBytes(err).find("debugger address") != std::string::npos; }, 10000);
    }
    ~CHostProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Process::Wait(m_pid);
        }
    }
    bool Started() const { return m_pid > 0; }
    std::string Out() const { return ReadFileBytes(m_out); }

    const std::string address;

private:
    std::string m_out;
    pid_t m_pid = -1;
};

} // namespace

TEST(AttachToProgram, ByKeysAndTheRealDialogStopsStepsAndDetachesWhileTheHostRunsOn)
{
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    CMainFrame& frame = *ide.Frame();
    ASSERT_TRUE(ide.NewProject());
    CProjectFile* entry = ide.AddFile("frames.lua", ExampleHostScript(20));
    ASSERT_NE(entry, nullptr);
    CHostProcess host(ide.Dir().Path(), entry->GetPath());
    ASSERT_TRUE(host.Started());

    // F9 on line 5 of the script's editor.
    CLuaView* view = wxGetApp().ShowFileLine(entry, -1);
    ASSERT_NE(view, nullptr);
    wxUIActionSimulator sim;
    frame.Raise();
    wxStyledTextCtrl* editor = view->GetEditor().GetControl();
    ClickAt(sim, editor, wxPoint(editor->GetClientSize().x / 2, 5));
    editor->GotoLine(4);
    sim.Char(WXK_F9);
    PumpEvents(200);
    ASSERT_EQ(entry->GetBreakpoints(), std::vector<int>{5});

    // A watch of the IDE's own list goes into the attached session and comes back.
    frame.GetSession().AddWatch("frame.name");

    // Nothing listens at the first address: a box says so, and nothing changes.
    CAddressTypist typist(sim);
    const std::string nowhere = ide.Dir().Path() + "/nobody.sock";
    typist.answer = nowhere;
    sim.Char('p', wxMOD_CONTROL | wxMOD_ALT);
    ASSERT_TRUE(WaitUntil([&] { return !ide.Boxes().Texts().empty(); }, 5000)) << "no box after the failed attach";
    EXPECT_EQ(ide.Boxes().Texts().back(), "Cannot attach to " + nowhere + ": No such file or directory.");
    EXPECT_EQ(frame.GetMode(), UIMODE_PROJECT);
    EXPECT_EQ(frame.GetAttachedSession(), nullptr);

    // Build > Attach to Program...: the last address comes back; the host's is typed over it.
    typist.answer = host.address;
    frame.Raise();
    ClickAt(sim, editor, wxPoint(editor->GetClientSize().x / 2, 5));
    sim.Char('b', wxMOD_ALT);
    PumpEvents(300);
    sim.Char('p');
    ASSERT_TRUE(WaitUntil([&] { return frame.GetMode() == UIMODE_BREAK; }, 20000)) << DebugTab(frame);
    EXPECT_EQ(typist.offered, nowhere) << "the last address is remembered";
    EXPECT_EQ(typist.answered, 2);
    ASSERT_NE(frame.GetAttachedSession(), nullptr);
    PumpEvents(200);

    // The stop as in the IDE's own runs: the arrow, the rows, the locals; a table opens.
    CLuaView* stopped = GetActiveLuaView();
    ASSERT_NE(stopped, nullptr);
    EXPECT_EQ(stopped->GetLuaDocument()->GetProjectFile(), entry);
    EXPECT_EQ(stopped->GetEditor().GetCurrentMarkerLine(), 5);
    CCallStackBar& stack = *frame.GetCallStackBar();
    ASSERT_GE(stack.GetRowCount(), 2);
    EXPECT_EQ(stack.GetRowFile(0), entry->GetPath());
    EXPECT_EQ(stack.GetRowLine(0), 5u);
    EXPECT_EQ(stack.GetRowLine(1), 11u);
    EXPECT_EQ(LocalsText(frame).find("frame= sum=0.000000 i=1.000000"), 0u) << LocalsText(frame);
    CVariableList& locals = *frame.GetLocalsBar()->GetList();
    frame.ShowControlBar(ID_VIEW_LOCALS, true);
    PumpEvents(100);
    wxRect rect;
    ASSERT_TRUE(locals.GetItemRect(0, rect));
    ClickAt(sim, &locals, wxPoint(rect.x + 6, rect.y + rect.height / 2));
    ASSERT_TRUE(WaitUntil([&] { return locals.IsOpen(0); }, 3000));
    EXPECT_NE(LocalsText(frame).find("name=frame"), std::string::npos) << LocalsText(frame);
    EXPECT_NE(DebugTab(frame).find("Attached to " + host.address + "."), std::string::npos) << DebugTab(frame);
    EXPECT_EQ(ColumnTexts(*frame.GetWatchesBar()->GetList(), 1).at(0), "string : frame");
    wxString tip;
    EXPECT_EQ(frame.GetHoverValue("sum", tip), 1);
    EXPECT_EQ(tip.utf8_string(), "local sum : number : 0.000000 ") << "the value tip of the IDE's own runs";
    SaveScreenshot("attach-stop");

    // F10 steps over line 5: the loop's next line, with the sum taken.
    ClickAt(sim, editor, wxPoint(editor->GetClientSize().x / 2, 5));
    sim.Char(WXK_F10);
    ASSERT_TRUE(WaitUntil([&] {
        return frame.GetMode() == UIMODE_BREAK && LocalsText(frame).find("sum=1.000000") != std::string::npos;
    }, 10000)) << LocalsText(frame);
    EXPECT_NE(stack.GetRowLine(0), 5u);

    // Shift+F5 detaches: the host goes on printing its ticks.
    const size_t before = host.Out().size();
    sim.Char(WXK_F5, wxMOD_SHIFT);
    ASSERT_TRUE(WaitUntil([&] { return frame.GetMode() == UIMODE_PROJECT; }, 5000));
    EXPECT_EQ(frame.GetAttachedSession(), nullptr);
    EXPECT_NE(DebugTab(frame).find("Detached from " + host.address + "; the program runs on."), std::string::npos)
        << DebugTab(frame);
    EXPECT_EQ(stack.GetRowCount(), 0);
    EXPECT_TRUE(WaitUntil([&] { return host.Out().find("[host] tick", before) != std::string::npos; }, 10000))
        << host.Out();
    EXPECT_TRUE(frame.IsCommandEnabled(ID_DEBUG_ATTACH)) << "a new attach can follow";
    ASSERT_EQ(frame.GetSession().GetWatches().size(), 1u);
    EXPECT_EQ(frame.GetSession().GetWatches()[0].expression, "frame.name");
}

// With no project open: Ctrl+Alt+P attaches, Debug > Break (Alt+D, B) pauses the host in a
// script the IDE does not know, which opens read-only; Go lets it run to its end, which ends
// the session with a message in the Debug tab.
TEST(AttachToProgram, WithoutAProjectTheHostsSourceOpensReadOnlyAndItsEndEndsTheSession)
{
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    CMainFrame& frame = *ide.Frame();
    ASSERT_EQ(frame.GetMode(), UIMODE_NOPROJECT);
    const std::string script = ide.Dir().File("outside.lua");
    // The host runs until a file appears.
    const std::string quit = ide.Dir().File("quit");
    WriteFileBytes(script, "function update(tick)\n  local spins = 0\n  while spins < 20000 do\n    spins = spins + 1\n"
                           "  end\n  local quit = io.open(\"" + quit + "\")\n"
                           "  if quit then quit:close() host.quit() end\nend\n");
    CHostProcess host(ide.Dir().Path(), script);
    ASSERT_TRUE(host.Started());

    wxUIActionSimulator sim;
    CAddressTypist typist(sim);
    typist.answer = host.address;
    frame.Raise();
    ASSERT_NE(GetActiveLuaView(), nullptr) << "the start's empty document";
    wxStyledTextCtrl* lua1 = GetActiveLuaView()->GetEditor().GetControl();
    ClickAt(sim, lua1, wxPoint(lua1->GetClientSize().x / 2, 5));
    sim.Char('p', wxMOD_CONTROL | wxMOD_ALT);
    ASSERT_TRUE(WaitUntil([&] { return frame.GetMode() == UIMODE_RUN; }, 10000))
        << DebugTab(frame) << " answered " << typist.answered << " boxes " << testing::PrintToString(ide.Boxes().Texts());
    sim.Char('d', wxMOD_ALT);
    PumpEvents(300);
    sim.Char('b');
    ASSERT_TRUE(WaitUntil([&] { return frame.GetMode() == UIMODE_BREAK; }, 10000)) << DebugTab(frame);
    PumpEvents(200);
    CLuaView* view = GetActiveLuaView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetFilename(), wxString::FromUTF8(script));
    EXPECT_TRUE(view->GetEditor().GetControl()->GetReadOnly()) << "a host's file outside the project opens read-only";
    EXPECT_GE(view->GetEditor().GetCurrentMarkerLine(), 2);
    EXPECT_EQ(frame.GetCallStackBar()->GetRowFile(0), script);
    SaveScreenshot("attach-outside-source");

    sim.Char(WXK_F5);
    ASSERT_TRUE(WaitUntil([&] { return frame.GetMode() == UIMODE_RUN; }, 5000));
    WriteFileBytes(quit, "");
    ASSERT_TRUE(WaitUntil([&] { return frame.GetMode() == UIMODE_NOPROJECT; }, 20000)) << DebugTab(frame);
    EXPECT_NE(DebugTab(frame).find("The host closed its Lua state."), std::string::npos) << DebugTab(frame);
    EXPECT_NE(DebugTab(frame).find("The host ended the session"), std::string::npos) << DebugTab(frame);
    EXPECT_EQ(frame.GetAttachedSession(), nullptr);
}
