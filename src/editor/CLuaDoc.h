// A Lua source file open in the IDE. Its file is exactly its editor's bytes; it belongs to the
// project when the project lists its path, looked up each time it is needed.
#pragma once

#include <wx/docview.h>

#include "platform/FileSystem.h"

class CLuaView;
class CProjectFile;

class CLuaDoc : public wxDocument {
public:
    CLuaDoc() = default;

    // The template of Lua documents, shown in CLuaFrame windows with a CLuaView.
    static wxDocTemplate* CreateTemplate(wxDocManager* manager);

    CLuaView* GetLuaView() const;
    CProjectFile* GetProjectFile() const;
    bool HasProjectFile() const { return GetProjectFile() != nullptr; }
    // Saves to the document's own path (asks for one when it has none).
    bool DoFileSave();
    // Asks before overwriting a file that another program changed since it was read or
    // written; No leaves the document modified and unsaved.
    bool Save() override;
    // When another program changed the file since it was read or written, asks whether to
    // read it again.
    void CheckChangedOnDisk();

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    bool SaveAs() override;
    bool OnSaveModified() override;
    // The file's name with its bytes decoded as on every other screen.
    wxString GetUserReadableName() const override;

protected:
    bool DoOpenDocument(const wxString& path) override;
    bool DoSaveDocument(const wxString& path) override;

private:
    void RememberDiskState();
    // True when the file on disk is what was last read or written (or is gone); else asks.
    bool MayOverwrite();
    void Reload();

    // The file as last read or written, to notice changes made by other programs.
    wxString m_strDiskPath;
    FileSystem::FileIdentity m_disk;
    bool m_bDiskKnown = false;
    bool m_bAskingReload = false;

    wxDECLARE_DYNAMIC_CLASS(CLuaDoc);
};
