// A workspace for tests: records every tree operation and editor request.
#pragma once

#include <string>
#include <vector>

#include "project/CProjectFile.h"
#include "project/IProjectWorkspace.h"

class FakeProjectWorkspace : public IProjectWorkspace {
public:
    std::vector<std::string> treeOps;          // "RemoveAll", "Root NAME", "File NAME"
    std::vector<CProjectFile*> treeEntries;    // entries of the "File" operations, in order
    std::vector<std::string> closedViews;      // paths of entries whose editor was closed
    std::vector<std::string> refreshedMarkers; // paths of entries whose markers were redrawn

    void TreeRemoveAll() override
    {
        treeOps.push_back("RemoveAll");
        treeEntries.clear();
    }
    void TreeSetRoot(const std::string& projectName) override { treeOps.push_back("Root " + projectName); }
    void TreeAddFile(const std::string& displayName, CProjectFile* entry) override
    {
        treeOps.push_back("File " + displayName);
        treeEntries.push_back(entry);
    }

    void CloseFileView(CProjectFile& entry) override { closedViews.push_back(entry.GetPath()); }
    void RefreshBreakpointMarkers(CProjectFile& entry) override { refreshedMarkers.push_back(entry.GetPath()); }
};
