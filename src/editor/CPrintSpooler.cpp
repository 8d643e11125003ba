#include "editor/CPrintSpooler.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <wx/cmndata.h>
#include <wx/generic/printps.h>
#include <wx/log.h>
#include <wx/print.h>

#include "editor/WxFilePath.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

namespace {

// A file that exists only for one job: made with mkstemp, removed when the job is over.
class CScratchFile {
public:
    CScratchFile()
    {
        const char* dir = std::getenv("TMPDIR");
        m_path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/corvel-print-XXXXXX";
        m_fd = mkstemp(m_path.data());
        if (m_fd < 0)
            m_path.clear();
    }
    ~CScratchFile()
    {
        if (m_fd >= 0)
            close(m_fd);
        if (!m_path.empty())
            FileSystem::RemoveFile(m_path);
    }
    CScratchFile(const CScratchFile&) = delete;
    CScratchFile& operator=(const CScratchFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
private:
    std::string m_path;
    int m_fd = -1;
};

// The print command's complaint, on one line.
std::string OneLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

CPrintSpooler::CPrintSpooler(std::string printer) : m_strPrinter(std::move(printer)) {}

bool CPrintSpooler::Print(wxPrintout& printout, std::string& reason)
{
    CScratchFile document;
    if (!document.IsOpen()) {
        reason = std::string("No temporary file: ") + std::strerror(errno) + ".";
        return false;
    }
    return Render(printout, document.Path(), reason) &&
           Queue(document.Path(), printout.GetTitle().utf8_string(), reason);
}

bool CPrintSpooler::Render(wxPrintout& printout, const std::string& path, std::string& reason)
{
    wxPrintDialogData data;
    data.GetPrintData().SetPrintMode(wxPRINT_MODE_FILE);
    data.GetPrintData().SetFilename(WxFilePath::FromBytes(path));
    // Without a dialog the page range is the data's own: all pages the printout has.
    data.SetAllPages(true);
    data.SetFromPage(1);
    data.SetToPage(INT_MAX);
    wxPostScriptPrinter printer(&data);
    // Without font metric files the renderer estimates widths and says so on every page.
    wxLogNull quiet;
    if (printer.Print(nullptr, &printout, false))
        return true;
    reason = "The pages could not be laid out.";
    return false;
}

// The printer name and title are single arguments of their own options: no shell sees them.
bool CPrintSpooler::Queue(const std::string& path, const std::string& title, std::string& reason)
{
    std::vector<std::string> argv = {"lp"};
    if (!m_strPrinter.empty())
        argv.insert(argv.end(), {"-d", m_strPrinter});
    argv.insert(argv.end(), {"-t", title, "--", path});
    CScratchFile errors;
    int error = 0;
    const pid_t child = Process::Spawn(argv, -1, errors.IsOpen() ? errors.Fd() : -1,
                                       errors.IsOpen() ? errors.Fd() : -1, true, error);
    if (child < 0) {
        reason = error == ENOENT ? "The print command lp was not found." : "lp: " + std::string(std::strerror(error));
        return false;
    }
    const int status = Process::Wait(child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    std::string said;
    if (errors.IsOpen() && FileSystem::ReadFile(errors.Path(), said))
        said = OneLine(said);
    reason = !said.empty() ? said : "lp ended with " + Process::DescribeWaitStatus(status) + ".";
    return false;
}
