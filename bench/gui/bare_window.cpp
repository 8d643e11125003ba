// The floor of the start-up benchmark: a bare document frame with AUI panes and one styled text
// control, built on the same libraries as the IDE, reporting when it is shown as the IDE does.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>
#include <wx/stc/stc.h>
#include <wx/wx.h>

class CBareApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxDocParentFrameAny<wxAuiMDIParentFrame>(new wxDocManager, nullptr, wxID_ANY, "bare",
                                                                    wxDefaultPosition, wxSize(1000, 720));
        // Made after the toolkit has started: the manager's art reads the theme.
        m_mgr = new wxAuiManager(frame);
        m_mgr->AddPane(frame->GetClientWindow(), wxAuiPaneInfo().CenterPane());
        auto* text = new wxStyledTextCtrl(frame, wxID_ANY);
        text->SetText("-- bare window\nprint('hello')\n");
        m_mgr->AddPane(text, wxAuiPaneInfo().Left().Caption("Text").BestSize(200, 100));
        m_mgr->Update();
        frame->Show();
        frame->Update();
        if (const char* probe = std::getenv("CORVEL_STARTUP_PROBE")) {
            const std::string path = probe;
            CallAfter([path] {
                if (FILE* file = std::fopen(path.c_str(), "w")) {
                    std::fputs("shown\n", file);
                    std::fclose(file);
                }
            });
        }
        return true;
    }
    int OnExit() override
    {
        if (m_mgr != nullptr)
            m_mgr->UnInit();
        delete m_mgr;
        return 0;
    }

private:
    wxAuiManager* m_mgr = nullptr;
};

wxIMPLEMENT_APP(CBareApp);
