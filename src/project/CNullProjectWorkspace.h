// The workspace of a front end that shows no tree and no editors: every operation does nothing.
#pragma once

#include "project/IProjectWorkspace.h"

class CNullProjectWorkspace : public IProjectWorkspace {
public:
    // One shared instance: it has no state.
    static CNullProjectWorkspace& Get();

    void TreeRemoveAll() override {}
    void TreeSetRoot(const std::string&) override {}
    void TreeAddFile(const std::string&, CProjectFile*) override {}
    bool ShowsTree() const override { return false; }
    void CloseFileView(CProjectFile&) override {}
    void RefreshBreakpointMarkers(CProjectFile&) override {}
};
