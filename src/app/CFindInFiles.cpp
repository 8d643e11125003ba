// The search runs on a worker thread of its own and hands its lines to the user-interface
// thread through a channel that the window side closes when it goes; each search has a
// number, and lines of a search that was replaced are dropped on arrival. A cancelled search
// is never waited for: one regular expression on one line cannot be interrupted.
#include "app/CFindInFiles.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>

#include <wx/docview.h>
#include <wx/stc/stc.h>

#include "app/CCJMDIFrameWnd.h"
#include "app/CCorvelApp.h"
#include "app/CMainFrame.h"
#include "app/COutputBar.h"
#include "editor/CLuaEditor.h"
#include "editor/CLuaView.h"
#include "editor/DialogHooks.h"
#include "editor/SingleByteText.h"
#include "platform/CWorkerThread.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"
#include "project/FileSearchTexts.h"
#include "project/MessageLocation.h"

namespace {
// A batch goes to the window when it is this large or this old.
constexpr size_t kBatchBytes = 32 * 1024;
constexpr auto kBatchAge = std::chrono::milliseconds(100);
// More lines than this make the pane slow and help nobody; the count still counts them all.
constexpr int kListedLineLimit = 20000;
// How long the window's end waits for a cancelled search to see its flag.
constexpr int kEndWaitMs = 2000;

CFileSearch::FileHook s_testHook;

// The editor's rule: UTF-8 when the bytes are, else the single-byte code page.
std::string Decode(const std::string& bytes)
{
    return SingleByteText::IsValidUtf8(bytes) ? bytes : SingleByteText::ToUtf8(bytes);
}

// A listed path: relative to what was searched ("sub/a.lua", "../lib/b.lua").
std::string Shown(const std::string& root, const std::string& path)
{
    const std::string prefix = root == "/" ? root : root + "/";
    if (path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size());
    const std::string relative = Path::Relative(root, path);
    return relative.compare(0, 2, "./") == 0 ? relative.substr(2) : relative;
}
} // namespace

struct CFindInFiles::Channel {
    std::mutex mutex;
    CFindInFiles* owner = nullptr;

    // Queues `call` for the window's thread, unless the window side is gone.
    void Post(std::function<void(CFindInFiles&)> call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (owner != nullptr)
            owner->CallAfter([target = owner, call = std::move(call)] { call(*target); });
    }
};

struct CFindInFiles::Job {
    CFileSearch search;
    unsigned generation = 0;
    bool inProject = false;
    std::vector<std::string> files;   // the project's
    std::string folder;
    std::string patterns;
    std::string root;
};

CFindInFiles::CFindInFiles(CCJMDIFrameWnd& frame, COutputBar& output, CProject& project)
    : m_frame(frame), m_output(output), m_project(project), m_pChannel(std::make_shared<Channel>())
{
    m_pChannel->owner = this;
    m_lastRequest.inProject = true;
}

CFindInFiles::~CFindInFiles()
{
    if (m_pJob != nullptr)
        m_pJob->search.Cancel();
    {
        std::lock_guard<std::mutex> lock(m_pChannel->mutex);
        m_pChannel->owner = nullptr;
    }
    // A worker stuck in one line's regular expression is left to the end of the program
    // rather than joined.
    for (auto& worker : m_arrWorkers)
        if (!worker->WaitEnded(kEndWaitMs))
            static_cast<void>(worker.release());
}

void CFindInFiles::SetFileHookForTest(CFileSearch::FileHook hook)
{
    s_testHook = std::move(hook);
}

void CFindInFiles::Ask()
{
    CFindInFilesRequest request = m_lastRequest;
    if (const std::string word = WordAtCaret(); !word.empty())
        request.query.text = word;
    if (request.folder.empty())
        request.folder = DefaultFolder();
    const bool projectOpen = m_project.IsOpen() && !m_project.GetFiles().empty();
    if (!CFindInFilesDlg::Ask(&m_frame, projectOpen, request))
        return;
    std::string error;
    if (!Start(request, error))
        ShowMessageBox(wxString::FromUTF8(error), wxOK | wxICON_EXCLAMATION, &m_frame);
}

// The selection when it is part of one line, else the word the caret is in or touches.
std::string CFindInFiles::WordAtCaret() const
{
    CLuaView* view = GetActiveLuaView();
    if (view == nullptr)
        return std::string();
    wxStyledTextCtrl* control = view->GetEditor().GetControl();
    const wxString selected = control->GetSelectedText();
    if (!selected.empty())
        return selected.Contains('\n') || selected.Contains('\r') ? std::string() : selected.utf8_string();
    const int caret = control->GetCurrentPos();
    return control->GetTextRange(control->WordStartPosition(caret, true), control->WordEndPosition(caret, true))
        .utf8_string();
}

std::string CFindInFiles::DefaultFolder() const
{
    if (m_project.IsOpen())
        return m_project.GetProjectDir();
    CLuaView* view = GetActiveLuaView();
    const wxDocument* doc = view != nullptr ? view->GetDocument() : nullptr;
    if (doc != nullptr && doc->GetDocumentSaved() && !doc->GetFilename().empty())
        return Path::Directory(doc->GetFilename().utf8_string());
    return Path::MakeAbsolute(".");
}

bool CFindInFiles::Start(const CFindInFilesRequest& request, std::string& error)
{
    auto job = std::make_shared<Job>();
    if (!job->search.Prepare(request.query, error))
        return false;
    job->inProject = request.inProject;
    std::string header;
    if (request.inProject) {
        for (const auto& entry : m_project.GetFiles())
            job->files.push_back(entry->GetPath());
        if (job->files.empty()) {
            error = FileSearchTexts::kNoProjectFiles;
            return false;
        }
        job->root = m_project.GetProjectDir();
        header = FileSearchTexts::ProjectHeader(request.query.text, m_project.GetProjectName());
    } else {
        job->folder = Path::MakeAbsolute(request.folder);
        if (!FileSystem::IsDirectory(job->folder)) {
            error = FileSearchTexts::NotAFolder(request.folder);
            return false;
        }
        job->root = job->folder;
        job->patterns = request.patterns;
        header = FileSearchTexts::FolderHeader(request.query.text, job->folder, request.patterns);
    }
    job->search.SetDecoder(Decode);

    // The running search goes on to its flag unlisted.
    Cancel();
    job->generation = ++m_nGeneration;
    m_lastRequest = request;
    m_strRoot = job->root;
    m_output.ClearTab(COutputBar::TAB_FIND);
    m_output.AppendTabText(COutputBar::TAB_FIND, header + "\n");
    if (!m_frame.IsBarVisible(m_output.GetId()))
        m_frame.ShowControlBar(m_output.GetId(), true);
    m_output.ActivateTab(COutputBar::TAB_FIND);

    auto worker = std::make_unique<CWorkerThread>(
        [job, channel = m_pChannel, hook = s_testHook] { Run(*job, *channel, hook); });
    if (!worker->Started()) {
        error = FileSearchTexts::kCannotStart;
        m_output.AppendTabText(COutputBar::TAB_FIND, error + "\n");
        return false;
    }
    m_pJob = job;
    m_bRunning = true;
    ForgetEndedWorkers();
    m_arrWorkers.push_back(std::move(worker));
    return true;
}

// On the worker: hits become listed lines, sent in batches by size and age.
void CFindInFiles::Run(Job& job, Channel& channel, const CFileSearch::FileHook& testHook)
{
    const unsigned generation = job.generation;
    std::string batch;
    int listed = 0;
    bool cut = false;
    auto sent = std::chrono::steady_clock::now();
    const auto send = [&] {
        if (!batch.empty())
            channel.Post([generation, text = std::move(batch)](CFindInFiles& owner) { owner.OnBatch(generation, text); });
        batch.clear();
        sent = std::chrono::steady_clock::now();
    };
    const auto sendWhenOld = [&] {
        if (!batch.empty() && std::chrono::steady_clock::now() - sent >= kBatchAge)
            send();
    };
    job.search.SetFileHook([&](const std::string& path) {
        sendWhenOld();
        if (testHook)
            testHook(path);
    });
    const auto sink = [&](const CFileSearchHit& hit) {
        if (listed == kListedLineLimit) {
            cut = true;
            return;
        }
        ++listed;
        batch += FileSearchTexts::HitLine(Shown(job.root, hit.path), hit.line, hit.text);
        batch += '\n';
        if (batch.size() >= kBatchBytes)
            send();
        else
            sendWhenOld();
    };
    const CFileSearchTotals totals =
        job.inProject ? job.search.SearchFiles(job.files, sink) : job.search.SearchFolder(job.folder, job.patterns, sink);
    send();
    channel.Post([generation, totals, cut](CFindInFiles& owner) { owner.OnFinished(generation, totals, cut); });
}

void CFindInFiles::OnBatch(unsigned generation, const std::string& text)
{
    if (generation == m_nGeneration)
        m_output.AppendTabText(COutputBar::TAB_FIND, text);
}

void CFindInFiles::OnFinished(unsigned generation, const CFileSearchTotals& totals, bool cut)
{
    if (generation != m_nGeneration)
        return;
    std::string text;
    if (cut)
        text += FileSearchTexts::ListCut(kListedLineLimit) + "\n";
    if (totals.cancelled)
        text += std::string(FileSearchTexts::kCancelled) + "\n";
    text += FileSearchTexts::Count(totals) + "\n";
    m_output.AppendTabText(COutputBar::TAB_FIND, text);
    m_bRunning = false;
    m_pJob.reset();
    ForgetEndedWorkers();
}

void CFindInFiles::Cancel()
{
    if (m_pJob != nullptr)
        m_pJob->search.Cancel();
}

bool CFindInFiles::HasLiveWorkers() const
{
    return std::any_of(m_arrWorkers.begin(), m_arrWorkers.end(),
                       [](const std::unique_ptr<CWorkerThread>& worker) { return !worker->HasEnded(); });
}

void CFindInFiles::ForgetEndedWorkers()
{
    std::erase_if(m_arrWorkers, [](const std::unique_ptr<CWorkerThread>& worker) { return worker->HasEnded(); });
}

// The line is read by the rule the Build tab's lines are read by; a listed path is relative to
// what was searched. A project file opens as the Build tab opens it; any other file as a
// document of its own.
bool CFindInFiles::GoToHit(const std::string& line)
{
    std::string file;
    int number = 0;
    if (m_strRoot.empty() || !ParseMessageLocation(line, file, number))
        return false;
    const std::string path = Path::Join(m_strRoot, file);
    if (!FileSystem::IsRegularFile(path))
        return false;
    if (CProjectFile* entry = m_project.FindFile(path))
        return wxGetApp().ShowFileLine(entry, number) != nullptr;
    wxDocManager* manager = wxGetApp().GetDocManager();
    wxDocument* doc = manager != nullptr ? manager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT) : nullptr;
    auto* view = doc != nullptr ? dynamic_cast<CLuaView*>(doc->GetFirstView()) : nullptr;
    if (view == nullptr)
        return false;
    view->Activate();
    view->GetEditor().SetCurrentLine(number);
    return true;
}
