// Event-loop, screenshot and scratch helpers of the window tests.
#include "support/GuiTest.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>
#include <wx/window.h>

// Serves the event loop by hand, since a test body runs without returning to it. PumpEvents does
// at least one full turn of events and idle work, even for 0 ms; WaitUntil repeats it in short
// steps between looks at a condition, and the typing, clicking and screenshot helpers use it to
// let the window react. The scratch directory and the message box hook are each tied to the
// lifetime of an object.
void PumpEvents(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (loop != nullptr) {
            while (loop->Pending())
                loop->Dispatch();
            // With `true`, a call made while the loop is already yielding returns quietly instead
            // of raising an assert.
            loop->Yield(true);
        }
        if (wxTheApp != nullptr) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
        if (milliseconds > 0)
            wxMilliSleep(1);
    } while (std::chrono::steady_clock::now() < end);
}

bool WaitUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition is looked at first, so one that already holds returns true without serving any
    // events.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        PumpEvents(5);
    }
    return true;
}

// The X server's root window as the toolkit sees it, dialogs and menus included (a wx screen
// DC leaves other top-level windows out).
std::string SaveScreenshot(const std::string& name)
{
    PumpEvents(50);
    std::filesystem::create_directories(CORVEL_SCREENSHOT_DIR);
    const std::string path = std::string(CORVEL_SCREENSHOT_DIR) + "/" + name + ".png";
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    if (pixels != nullptr) {
        gdk_pixbuf_save(pixels, path.c_str(), "png", nullptr, nullptr);
        g_object_unref(pixels);
    }
    return path;
}

CScratchDir::CScratchDir()
{
    // mkdtemp replaces the X's in place, hence the writable string. If it fails, m_path stays
    // empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "corvel-gui-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data()))
        m_path = made;
}

CScratchDir::~CScratchDir()
{
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

CMessageBoxAnswers::CMessageBoxAnswers(int fallback) : m_nFallback(fallback)
{
    // The hook keeps `this`, so the object must stay at its address while installed. Nested
    // objects must go in reverse order, as each puts back the hook it found.
    m_previous = SetMessageBoxHook([this](const wxString& text, const wxString&, long) {
        m_texts.push_back(text.utf8_string());
        if (m_answers.empty())
            return m_nFallback;
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

CMessageBoxAnswers::~CMessageBoxAnswers()
{
    SetMessageBoxHook(m_previous);
}

void TypeKeys(wxUIActionSimulator& input, const std::string& text, int settle)
{
    // The two strings run in parallel: '?' is at index 20 of `shifted`, and index 20 of `base` is
    // '/', the key to press with Shift.
    static const std::string shifted = "~!@#$%^&*()_+{}|:\"<>?";
    static const std::string base = "`1234567890-=[]\\;',./";
    for (char c : text) {
        const size_t symbol = shifted.find(c);
        if (c == '\n')
            input.Char(WXK_RETURN);
        else if (symbol != std::string::npos)
            input.Char(base[symbol], wxMOD_SHIFT);
        else if (std::isupper(static_cast<unsigned char>(c)))
            input.Char(std::tolower(static_cast<unsigned char>(c)), wxMOD_SHIFT);
        else
            input.Char(c);
        // Lets each key be handled before the next is sent.
        PumpEvents(0);
    }
    PumpEvents(settle);
}

void ClickAt(wxUIActionSimulator& input, wxWindow* window, const wxPoint& client, bool twice)
{
    input.MouseMove(window->ClientToScreen(client));
    PumpEvents(60);
    if (twice)
        input.MouseDblClick();
    else
        input.MouseClick();
    PumpEvents(150);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A missing file gives an empty string, so a test can poll for contents before the file
    // exists.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
