// What the build found each chunk it read (an object, the debug chunk) to be compiled from, by
// the chunk's stamp, so that an up-to-date check reads no chunk that has not changed since it
// was last read: a build of a thousand files that are all up to date then only looks at their
// times. Kept in a file in the build's intermediate directory; only chunks that have settled
// (see FileStamp) are remembered, and only those the last build asked about are kept.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CChunkSourcesMemo {
public:
    // The memo kept in `file`, read at its first use; a memo of another file is saved first.
    void Use(const std::string& file);
    // The sources the chunk at `path` named when its stamp was `stamp`; false when not known.
    bool Find(const std::string& path, const std::string& stamp, std::vector<std::string>& sources);
    void Remember(const std::string& path, const std::string& stamp, const std::vector<std::string>& sources);
    // Writes the memo back when it changed, with only the chunks asked about since Use.
    void Save();

private:
    struct Entry {
        std::string stamp;
        std::vector<std::string> sources;
        bool asked = false;
    };
    void Load();

    std::mutex m_mutex;   // an up-to-date check may be asked from several threads
    std::string m_strFile;
    std::string m_strFileStamp;   // the memo file's own stamp when it was last read or written
    bool m_bLoaded = false;
    bool m_bChanged = false;
    std::unordered_map<std::string, Entry> m_entries;
};
