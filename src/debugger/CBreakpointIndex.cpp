// The breakpoint index the worker consults at line events.
#include "debugger/CBreakpointIndex.h"

#include <algorithm>
#include <cstring>

#include "platform/Path.h"

void CBreakpointIndex::Reset()
{
    m_bFilled = true;
    m_files.clear();
    std::memset(m_filter, 0, sizeof m_filter);
}

void CBreakpointIndex::AddFile(const std::string& path, const std::vector<int>& lines)
{
    if (!m_bFilled)
        Reset();
    if (lines.empty())
        return;
    File file{path, Path::Normalize(path), lines};
    std::sort(file.lines.begin(), file.lines.end());
    file.lines.erase(std::unique(file.lines.begin(), file.lines.end()), file.lines.end());
    for (int line : file.lines) {
        unsigned bit = static_cast<unsigned>(line) & kFilterMask;
        m_filter[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
    m_files.push_back(std::move(file));
}

// Chunks name their files exactly as the build passed them, so the byte comparison finds them;
// the normalised one catches a path written another way ("a//b", "./").
const CBreakpointIndex::File* CBreakpointIndex::Find(const char* file) const
{
    for (const File& entry : m_files)
        if (std::strcmp(entry.path.c_str(), file) == 0)
            return &entry;
    const std::string normalized = Path::Normalize(file);
    for (const File& entry : m_files)
        if (entry.normalized == normalized)
            return &entry;
    return nullptr;
}

bool CBreakpointIndex::Has(const char* file, int line) const
{
    if (!m_bFilled)
        return true;
    return IsLineMarked(line) && HasLine(FindFile(file), line);
}

int CBreakpointIndex::FindFile(const char* file) const
{
    const File* entry = Find(file);
    return entry ? static_cast<int>(entry - m_files.data()) : -1;
}

bool CBreakpointIndex::HasLine(int file, int line) const
{
    if (!m_bFilled)
        return true;
    if (file < 0 || file >= static_cast<int>(m_files.size()))
        return false;
    const std::vector<int>& lines = m_files[file].lines;
    return std::binary_search(lines.begin(), lines.end(), line);
}
