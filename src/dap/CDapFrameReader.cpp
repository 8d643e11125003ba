// Content-Length framing: header lines end with CR LF (a lone LF is taken too), names are
// compared without regard to case, other headers are ignored.
#include "dap/CDapFrameReader.h"

#include <algorithm>
#include <cctype>

namespace {

// Collects stream bytes in one buffer through Feed and cuts whole message bodies out of it through
// Next. m_nOffset marks the first unread byte, and m_bInBody tells whether a header has been read
// whose body is still due. One Feed may complete several messages, so Next is to be called until
// it stops returning Body. After a framing error the reader stays broken and ignores further
// input.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trim(const std::string& text)
{
    // Only spaces and tabs are cut: for " 42 " first is 1 and last is 2, which gives "42".
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Decimal digits only, at most kMaxBody.
bool ParseLength(const std::string& text, std::size_t& length)
{
    // Twelve digits at most keep the sum below from overflowing a 64-bit size.
    if (text.empty() || text.size() > 12)
        return false;
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    // 67108864 is still accepted, 67108865 is not.
    if (value > CDapFrameReader::kMaxBody)
        return false;
    length = value;
    return true;
}

} // namespace

void CDapFrameReader::Feed(const char* data, std::size_t size)
{
    if (m_bBroken)
        return;
    // Consumed bytes are dropped once they are the larger part, so the buffer stays small.
    if (m_nOffset > 0 && m_nOffset * 2 >= m_strBuffer.size()) {
        // With 60 of 100 bytes consumed the other 40 move to the front; with 40 consumed nothing
        // moves yet. A move thus never copies more bytes than it frees.
        m_strBuffer.erase(0, m_nOffset);
        m_nOffset = 0;
    }
    m_strBuffer.append(data, size);
}

CDapFrameReader::Result CDapFrameReader::Fail(const std::string& reason, std::string& problem)
{
    m_bBroken = true;
    m_strProblem = reason;
    problem = reason;
    return Result::Broken;
}

CDapFrameReader::Result CDapFrameReader::ReadHeader(std::string& problem)
{
    // Local on purpose: an incomplete header is scanned again from m_nOffset on the next call, and
    // its Content-Length must not then count as a second one.
    bool haveLength = false;
    std::size_t pos = m_nOffset;
    for (;;) {
        const std::size_t end = m_strBuffer.find('\n', pos);
        if (end == std::string::npos) {
            // Without this check, input that never sends a line end would make the buffer grow
            // without limit.
            if (m_strBuffer.size() - m_nOffset > kMaxHeader)
                return Fail("header section longer than " + std::to_string(kMaxHeader) + " bytes", problem);
            return Result::NeedMore;
        }
        // A long header can also arrive complete in one piece, so finished lines are measured too,
        // line end included: 8192 bytes pass, 8193 fail.
        if (end + 1 - m_nOffset > kMaxHeader)
            return Fail("header section longer than " + std::to_string(kMaxHeader) + " bytes", problem);
        std::string line = m_strBuffer.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        pos = end + 1;
        if (line.empty()) {
            if (!haveLength)
                return Fail("message header without Content-Length", problem);
            // The offset moves only when the header is complete. Body here means that the header
            // is done, not that the body has arrived.
            m_nOffset = pos;
            m_bInBody = true;
            return Result::Body;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return Fail("malformed header line: " + line.substr(0, 80), problem);
        if (Lower(Trim(line.substr(0, colon))) != "content-length")
            continue;
        // A second Content-Length breaks the framing even when it repeats the same number.
        if (haveLength || !ParseLength(Trim(line.substr(colon + 1)), m_nBodyLength))
            return Fail("bad Content-Length: " + line.substr(0, 80), problem);
        haveLength = true;
    }
}

CDapFrameReader::Result CDapFrameReader::Next(std::string& body, std::string& problem)
{
    if (m_bBroken) {
        problem = m_strProblem;
        return Result::Broken;
    }
    if (!m_bInBody) {
        Result header = ReadHeader(problem);
        if (header != Result::Body)
            return header;
    }
    // With 100 bytes buffered and the offset at 20, a body of 80 is complete and one of 81 has to
    // wait. A length of 0 gives an empty body at once.
    if (m_strBuffer.size() - m_nOffset < m_nBodyLength)
        return Result::NeedMore;
    body = m_strBuffer.substr(m_nOffset, m_nBodyLength);
    m_nOffset += m_nBodyLength;
    m_bInBody = false;
    return Result::Body;
}
