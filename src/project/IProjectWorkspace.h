// What shows the project's files: the IDE's workspace tree and the editors of its entries.
// Front ends without either take CNullProjectWorkspace.
#pragma once

#include <string>

class CProjectFile;

class IProjectWorkspace {
public:
    virtual ~IProjectWorkspace() = default;

    // The workspace tree's three operations.
    virtual void TreeRemoveAll() = 0;
    virtual void TreeSetRoot(const std::string& projectName) = 0;
    virtual void TreeAddFile(const std::string& displayName, CProjectFile* entry) = 0;
    // False for a front end that shows no tree: the display names (a look at each file on disk)
    // are then not made at all.
    virtual bool ShowsTree() const { return true; }

    // The editor window of an entry, if one is open: close it (the document asks about its own
    // unsaved text) or redraw its breakpoint markers from the entry.
    virtual void CloseFileView(CProjectFile& entry) = 0;
    virtual void RefreshBreakpointMarkers(CProjectFile& entry) = 0;
};
