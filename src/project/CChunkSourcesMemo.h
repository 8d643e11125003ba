// What the build found each chunk it read (an object, the debug chunk) to be compiled from, by
// the chunk's stamp, so that an up-to-date check reads no chunk that has not changed since it
// was last read: a build of a thousand files that are all up to date then only looks at their
// times. Kept in a file in the build's intermediate directory; only chunks that have settled
// (see FileStamp) are remembered, and only those the last build asked about are kept.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CChunkSourcesMemo {
public:
    // The memo kept in `file`, read at its first use; a memo of another file is saved first.
    void Use(const std::string& file);
    // Reads the memo now rather than at its first question.
    void Prepare();
    // The sources the chunk at `path` named when its stamp was `stamp`; false when not known.
    // They stay valid until the next Use or Save.
    bool Find(const std::string& path, const std::string& stamp, std::vector<std::string_view>& sources);
    void Remember(const std::string& path, const std::string& stamp, const std::vector<std::string>& sources);
    // Writes the memo back when it changed, with only the chunks asked about since Use.
    void Save();

private:
    // An entry is its fields as the file holds them (the stamp, the number of sources, the
    // sources), read only when the entry is asked for: a memo of a thousand objects is read
    // with one allocation per entry.
    struct Entry {
        std::string_view fields;
        bool asked = false;
    };
    void Clear();
    // Reads the memo file, once after each Use; the caller holds m_mutex.
    void Load();
    // Makes `bytes` (a memo file's text) the memo; a damaged text leaves it empty.
    void TakeText(std::string bytes);

    std::mutex m_mutex;   // an up-to-date check may be asked from several threads
    std::string m_strFile;
    std::string m_strFileStamp;   // the memo file's own stamp when it was last read or written
    bool m_bLoaded = false;
    bool m_bChanged = false;
    // The text the entries' keys and fields lie in: the file as read, and one piece for each
    // entry remembered since (a deque, so pieces never move).
    std::string m_strRead;
    std::deque<std::string> m_remembered;
    std::unordered_map<std::string_view, Entry> m_entries;
};
