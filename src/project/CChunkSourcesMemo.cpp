// The memo's file: entries of length-prefixed fields (the chunk's path, its stamp, the number
// of sources, the sources), so that any byte may appear in a path. A damaged memo is dropped.
#include "project/CChunkSourcesMemo.h"

#include "platform/FileStamp.h"
#include "platform/FileSystem.h"

namespace {

constexpr size_t kMaxMemoSize = size_t{64} << 20;

void PutField(std::string& out, std::string_view field)
{
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

// The field at `at` of `in`, and `at` moved past it; false for a damaged one.
bool TakeField(std::string_view in, size_t& at, std::string_view& field)
{
    size_t length = 0;
    size_t digits = 0;
    for (; at + digits < in.size() && in[at + digits] >= '0' && in[at + digits] <= '9'; ++digits) {
        if (digits == 12)
            return false;
        length = length * 10 + static_cast<size_t>(in[at + digits] - '0');
    }
    const size_t colon = at + digits;
    if (digits == 0 || colon >= in.size() || in[colon] != ':' || length > in.size() - colon - 1)
        return false;
    field = in.substr(colon + 1, length);
    at = colon + 1 + length;
    return true;
}

// The number a count field holds; false unless it is all digits.
bool TakeCount(std::string_view in, size_t& at, size_t& count)
{
    std::string_view text;
    if (!TakeField(in, at, text) || text.empty() || text.size() > 12)
        return false;
    count = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        count = count * 10 + static_cast<size_t>(c - '0');
    }
    return true;
}

// An entry's sources from `at` (its fields after the stamp), into `sources` when given.
bool TakeSources(std::string_view in, size_t& at, std::vector<std::string_view>* sources)
{
    size_t count = 0;
    if (!TakeCount(in, at, count) || count > in.size() - at)
        return false;
    if (sources != nullptr) {
        sources->clear();
        sources->reserve(count);
    }
    for (size_t i = 0; i < count; ++i) {
        std::string_view source;
        if (!TakeField(in, at, source))
            return false;
        if (sources != nullptr)
            sources->push_back(source);
    }
    return true;
}

// An entry's fields from `at`: its stamp and its sources (into `sources` when given).
bool TakeEntryFields(std::string_view in, size_t& at, std::string_view& stamp, std::vector<std::string_view>* sources)
{
    return TakeField(in, at, stamp) && TakeSources(in, at, sources);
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
    Clear();
    m_bLoaded = false;
    m_bChanged = false;
}

void CChunkSourcesMemo::Clear()
{
    m_entries.clear();
    m_remembered.clear();
    m_strRead.clear();
}

void CChunkSourcesMemo::Load()
{
    if (m_bLoaded)
        return;
    m_bLoaded = true;
    m_strFileStamp = FileStamp::Of(m_strFile);
    std::string bytes;
    if (!m_strFile.empty() && FileSystem::ReadFile(m_strFile, bytes, kMaxMemoSize))
        TakeText(std::move(bytes));
}

void CChunkSourcesMemo::TakeText(std::string bytes)
{
    Clear();
    m_strRead = std::move(bytes);
    const std::string_view text = m_strRead;
    // An entry is at least a path, a stamp and a count, of a few bytes each.
    m_entries.reserve(text.size() / 64 + 1);
    size_t at = 0;
    while (at < text.size()) {
        std::string_view path, stamp;
        if (!TakeField(text, at, path)) {
            Clear();
            return;
        }
        const size_t start = at;
        if (!TakeEntryFields(text, at, stamp, nullptr)) {
            Clear();
            return;
        }
        m_entries[path] = {text.substr(start, at - start), false};
    }
}

void CChunkSourcesMemo::Prepare()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Load();
}

bool CChunkSourcesMemo::Find(const std::string& path, const std::string& stamp, std::vector<std::string_view>& sources)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Load();
    auto it = m_entries.find(path);
    if (it == m_entries.end())
        return false;
    it->second.asked = true;
    size_t at = 0;
    std::string_view known;
    return TakeField(it->second.fields, at, known) && known == stamp && TakeSources(it->second.fields, at, &sources);
}

void CChunkSourcesMemo::Remember(const std::string& path, const std::string& stamp,
                                 const std::vector<std::string>& sources)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Load();
    std::string piece;
    PutField(piece, path);
    const size_t start = piece.size();
    PutField(piece, stamp);
    PutField(piece, std::to_string(sources.size()));
    for (const std::string& source : sources)
        PutField(piece, source);
    const std::string_view text = m_remembered.emplace_back(std::move(piece));
    const std::string_view key = text.substr(start - path.size(), path.size());
    // An entry read from the file keeps its key, which holds the same bytes.
    Entry& entry = m_entries.try_emplace(key).first->second;
    entry = {text.substr(start), true};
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
        bytes += entry.fields;
    }
    // A link planted in its place is replaced, not followed. A memo a crash cut short reads as
    // damaged (a field short of its length) or as fewer entries, so it need not reach the disk
    // before the build goes on.
    if (FileSystem::ReplaceCacheFile(m_strFile, bytes)) {
        m_bChanged = false;
        m_strFileStamp = FileStamp::Of(m_strFile);
        // What was remembered piece by piece now lies in the text written.
        TakeText(std::move(bytes));
    }
}
