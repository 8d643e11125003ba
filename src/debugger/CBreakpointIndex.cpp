// The breakpoint index the worker consults at line and call events.
#include "debugger/CBreakpointIndex.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/Path.h"

namespace {

constexpr size_t kFirstKnownSize = 64;

size_t HashAddress(const char* address)
{
    auto bits = reinterpret_cast<uintptr_t>(address);
    bits ^= bits >> 17;
    bits *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(bits >> 20);
}

} // namespace

void CBreakpointIndex::Reset()
{
    m_bFilled = true;
    m_files.clear();
    m_rules.clear();
    m_known.clear();
    m_nKnown = 0;
    std::memset(m_filter, 0, sizeof m_filter);
}

void CBreakpointIndex::AddFile(const std::string& path, const std::vector<int>& lines,
                               const std::map<int, BreakpointOptions>& options)
{
    if (!m_bFilled)
        Reset();
    if (lines.empty())
        return;
    File file{path, Path::Normalize(path), lines, {}};
    std::sort(file.lines.begin(), file.lines.end());
    file.lines.erase(std::unique(file.lines.begin(), file.lines.end()), file.lines.end());
    for (int line : file.lines) {
        unsigned bit = static_cast<unsigned>(line) & kFilterMask;
        m_filter[bit >> 6] |= uint64_t{1} << (bit & 63);
        auto rule = options.find(line);
        if (rule == options.end() || rule->second.IsPlain() || !rule->second.enabled)
            continue;
        file.rules.emplace_back(line, static_cast<int>(m_rules.size()));
        m_rules.push_back({path, line, rule->second});
    }
    m_files.push_back(std::move(file));
    m_known.clear();
    m_nKnown = 0;
}

// Chunks name their files exactly as the build passed them, so the byte comparison finds them;
// the normalised one catches a path written another way ("a//b", "./").
int CBreakpointIndex::Find(const char* file) const
{
    for (size_t i = 0; i < m_files.size(); ++i)
        if (std::strcmp(m_files[i].path.c_str(), file) == 0)
            return static_cast<int>(i);
    // A normal absolute name (every source of the run's chunk) is its own normalised form; a
    // chunk loaded by a relative name (dofile("lib.lua")) resolves against the current
    // directory, as the project's FindFile resolves it.
    const bool normal = Path::IsNormalAbsolute(file);
    const std::string resolved = normal ? std::string() : Path::MakeAbsolute(file);
    const std::string_view normalized = normal ? std::string_view(file) : std::string_view(resolved);
    for (size_t i = 0; i < m_files.size(); ++i)
        if (m_files[i].normalized == normalized)
            return static_cast<int>(i);
    return -1;
}

int CBreakpointIndex::Remember(const char* file)
{
    if ((m_nKnown + 1) * 4 > m_known.size() * 3)
        GrowKnown();
    KnownName& known = KnownSlot(file);
    if (known.address == nullptr)
        ++m_nKnown;
    known.address = file;
    known.text = file;
    known.file = Find(file);
    return known.file;
}

CBreakpointIndex::KnownName& CBreakpointIndex::KnownSlot(const char* file)
{
    const size_t mask = m_known.size() - 1;
    size_t i = HashAddress(file) & mask;
    while (m_known[i].address != nullptr && m_known[i].address != file)
        i = (i + 1) & mask;
    return m_known[i];
}

// The names met so far move to a table twice the size: a run of a thousand files meets a
// thousand names, each found once.
void CBreakpointIndex::GrowKnown()
{
    std::vector<KnownName> old(m_known.empty() ? kFirstKnownSize : m_known.size() * 2);
    old.swap(m_known);
    for (KnownName& name : old)
        if (name.address != nullptr)
            KnownSlot(name.address) = std::move(name);
}

int CBreakpointIndex::FindFile(const char* file)
{
    if (m_files.empty() || file == nullptr)
        return -1;
    if (!m_known.empty()) {
        const size_t mask = m_known.size() - 1;
        for (size_t i = HashAddress(file) & mask; m_known[i].address != nullptr; i = (i + 1) & mask) {
            if (m_known[i].address != file)
                continue;
            if (std::strcmp(m_known[i].text.c_str(), file) == 0)
                return m_known[i].file;
            break;   // the address now holds another name
        }
    }
    return Remember(file);
}

bool CBreakpointIndex::Has(const char* file, int line)
{
    if (!m_bFilled)
        return true;
    return IsLineMarked(line) && HasLine(FindFile(file), line);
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

bool CBreakpointIndex::HasAnyLine(int file, const std::vector<int>& lines) const
{
    if (!m_bFilled)
        return true;
    if (file < 0 || file >= static_cast<int>(m_files.size()))
        return false;
    const std::vector<int>& marks = m_files[file].lines;
    auto a = marks.begin();
    auto b = lines.begin();
    while (a != marks.end() && b != lines.end()) {
        if (*a == *b)
            return true;
        if (*a < *b)
            ++a;
        else
            ++b;
    }
    return false;
}

int CBreakpointIndex::RuleAt(int file, int line) const
{
    if (file < 0 || file >= static_cast<int>(m_files.size()))
        return -1;
    const std::vector<std::pair<int, int>>& rules = m_files[file].rules;
    auto it = std::lower_bound(rules.begin(), rules.end(), std::make_pair(line, -1));
    return it != rules.end() && it->first == line ? it->second : -1;
}
