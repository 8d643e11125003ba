// Unsaved work kept safe from crashes and signals: the application's timer has the open Lua
// documents scanned, a modified one is copied to the recovery folder once its typing has
// rested for a moment, the copy goes when it is saved, closed or back to its saved text, and
// the next start offers the copies an IDE left behind when it did not end normally.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/stc/stc.h>
#include <wx/weakref.h>

#include "app/CRecoveryFolder.h"

class CLuaDoc;
class wxDocManager;

class CRecoveryStore {
public:
    using Clock = std::chrono::steady_clock;
    // How long typing rests before its copy is written, and how long continuous typing may
    // go without one.
    static constexpr Clock::duration kRest = std::chrono::seconds(2);
    static constexpr Clock::duration kLongest = std::chrono::seconds(10);

    explicit CRecoveryStore(const std::string& root = CRecoveryFolder::DefaultRoot());

    // One turn of the timer over the documents open now.
    void Scan(const std::vector<CLuaDoc*>& documents);
    // Every modified document's copy brought up to date at once (the process is about to
    // end). False when one could not be written.
    bool WriteAll(const std::vector<CLuaDoc*>& documents);
    // A clean exit: no copy is left.
    void Discard();
    bool HasCopies() const;

    // Asks whether to restore the copies left by IDEs that did not end normally. Yes opens each
    // with its text, modified; No, like the absence of copies, deletes them.
    void OfferRestore(wxDocManager& manager);

    const CRecoveryFolder& GetFolder() const { return m_folder; }
    // The file of the document's copy, empty while it has none.
    std::string GetCopyPath(const CLuaDoc& document) const;

private:
    // What a copy was made from: the count of content updates the control reported, the
    // length of its text and the document's path.
    struct Version {
        uint64_t changes = 0;
        long length = 0;
        bool hasPath = false;
        std::string path;
        bool operator==(const Version&) const = default;
    };
    struct Entry {
        wxWeakRef<wxStyledTextCtrl> control;
        std::shared_ptr<uint64_t> changes;
        std::string name;
        Version seen;
        Clock::time_point changedAt;
        Clock::time_point pendingSince;
        bool pending = false;
        bool written = false;
        Version writtenVersion;
        bool present = false;
    };

    Entry* Track(CLuaDoc& document);
    const Entry* Find(const CLuaDoc& document) const;
    Version Observe(const Entry& entry, const CLuaDoc& document) const;
    bool Update(Entry& entry, CLuaDoc& document, Clock::time_point now, bool force);
    bool Write(Entry& entry, CLuaDoc& document);
    void Drop(Entry& entry);

    CRecoveryFolder m_folder;
    std::vector<Entry> m_entries;
    unsigned m_nNextName = 0;
};
