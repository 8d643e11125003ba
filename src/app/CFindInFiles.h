// Find in Files in the window: the dialog, a search on a worker thread whose hits reach the
// Output pane's "Find in Files" tab in batches, its cancel (Escape in the pane, or the next
// search, which replaces it), and the jump from a listed hit to its file and line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>

#include "app/CFindInFilesDlg.h"
#include "project/CFileSearch.h"

class CCJMDIFrameWnd;
class COutputBar;
class CProject;
class CWorkerThread;

class CFindInFiles : public wxEvtHandler {
public:
    CFindInFiles(CCJMDIFrameWnd& frame, COutputBar& output, CProject& project);
    ~CFindInFiles() override;

    // Edit > Find in Files: the dialog, starting with the word at the active editor's caret,
    // then the search it asks for.
    void Ask();
    // Starts the search in place of the one running, whose hits are no longer listed. False,
    // with `error` in words, when it cannot run.
    bool Start(const CFindInFilesRequest& request, std::string& error);
    void Cancel();
    bool IsRunning() const { return m_bRunning; }
    // Whether a search thread, a replaced or cancelled one too, has yet to end.
    bool HasLiveWorkers() const;
    // Opens the file that a line of the tab names, at that line; false when it names none.
    bool GoToHit(const std::string& line);

    // For window tests: called on the searching thread before each file is read.
    static void SetFileHookForTest(CFileSearch::FileHook hook);

private:
    struct Job;
    struct Channel;

    static void Run(Job& job, Channel& channel, const CFileSearch::FileHook& testHook);
    std::string WordAtCaret() const;
    std::string DefaultFolder() const;
    void OnBatch(unsigned generation, const std::string& text);
    void OnFinished(unsigned generation, const CFileSearchTotals& totals, bool cut);
    void ForgetEndedWorkers();

    CCJMDIFrameWnd& m_frame;
    COutputBar& m_output;
    CProject& m_project;
    CFindInFilesRequest m_lastRequest;
    std::shared_ptr<Job> m_pJob;
    std::shared_ptr<Channel> m_pChannel;
    std::vector<std::unique_ptr<CWorkerThread>> m_arrWorkers;
    unsigned m_nGeneration = 0;
    bool m_bRunning = false;
    std::string m_strRoot;   // what the listed paths are relative to
};
