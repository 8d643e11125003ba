// The memo's file: entries of length-prefixed fields (the chunk's path, its stamp, the number
// of sources, the sources), so that any byte may appear in a path. A damaged memo is dropped.
#include "project/CChunkSourcesMemo.h"

#include <cstdlib>

#include "platform/FileStamp.h"
#include "platform/FileSystem.h"

namespace {

constexpr size_t kMaxMemoSize = size_t{64} << 20;

void PutField(std::string& out, const std::string& field)
{
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

bool TakeField(const std::string& in, size_t& at, std::string& field)
{
    const size_t colon = in.find(':', at);
    if (colon == std::string::npos || colon == at || colon - at > 12)
        return false;
    char* end = nullptr;
    const unsigned long long length = std::strtoull(in.c_str() + at, &end, 10);
    if (end != in.c_str() + colon || length > in.size() - colon - 1)
        return false;
    field.assign(in, colon + 1, length);
    at = colon + 1 + length;
    return true;
}

} // namespace

void CChunkSourcesMemo::Use(const std::string& file)
{
    // Kept from the last build unless another program (a build on the command line) rewrote it.
    if (file == m_strFile && FileStamp::Of(file) == m_strFileStamp) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [path, entry] : m_entries)
            entry.asked = false;
        return;
    }
    if (file != m_strFile)
        Save();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strFile = file;
    m_entries.clear();
    m_bLoaded = false;
    m_bChanged = false;
}

void CChunkSourcesMemo::Load()
{
    m_bLoaded = true;
    m_strFileStamp = FileStamp::Of(m_strFile);
    std::string bytes;
    if (m_strFile.empty() || !FileSystem::ReadFile(m_strFile, bytes, kMaxMemoSize))
        return;
    size_t at = 0;
    std::string path, count;
    while (at < bytes.size()) {
        Entry entry;
        if (!TakeField(bytes, at, path) || !TakeField(bytes, at, entry.stamp) || !TakeField(bytes, at, count)) {
            m_entries.clear();
            return;
        }
        const unsigned long n = std::strtoul(count.c_str(), nullptr, 10);
        if (n > bytes.size()) {
            m_entries.clear();
            return;
        }
        entry.sources.resize(n);
        for (std::string& source : entry.sources)
            if (!TakeField(bytes, at, source)) {
                m_entries.clear();
                return;
            }
        m_entries[path] = std::move(entry);
    }
}

bool CChunkSourcesMemo::Find(const std::string& path, const std::string& stamp, std::vector<std::string>& sources)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bLoaded)
        Load();
    auto it = m_entries.find(path);
    if (it == m_entries.end())
        return false;
    it->second.asked = true;
    if (it->second.stamp != stamp)
        return false;
    sources = it->second.sources;
    return true;
}

void CChunkSourcesMemo::Remember(const std::string& path, const std::string& stamp,
                                 const std::vector<std::string>& sources)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bLoaded)
        Load();
    m_entries[path] = {stamp, sources, true};
    m_bChanged = true;
}

void CChunkSourcesMemo::Save()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.asked) {
            ++it;
            continue;
        }
        it = m_entries.erase(it);
        m_bChanged = true;
    }
    if (!m_bChanged || m_strFile.empty())
        return;
    std::string bytes;
    for (const auto& [path, entry] : m_entries) {
        PutField(bytes, path);
        PutField(bytes, entry.stamp);
        PutField(bytes, std::to_string(entry.sources.size()));
        for (const std::string& source : entry.sources)
            PutField(bytes, source);
    }
    // A link planted in its place is replaced, not followed. A memo a crash cut short reads as
    // damaged (a field short of its length) or as fewer entries, so it need not reach the disk
    // before the build goes on.
    if (FileSystem::ReplaceCacheFile(m_strFile, bytes)) {
        m_bChanged = false;
        m_strFileStamp = FileStamp::Of(m_strFile);
    }
}
