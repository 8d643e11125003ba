// The framing of the Debug Adapter Protocol on a byte stream: header lines up to an empty one,
// a Content-Length among them, then that many bytes of body. Bytes go in as they arrive; whole
// bodies come out. Framing that cannot be trusted any more is reported once and ends reading.
#pragma once

#include <cstddef>
#include <string>

class CDapFrameReader {
public:
    // Larger bodies and header sections are taken for garbage, not waited for.
    static constexpr std::size_t kMaxBody = 64u * 1024u * 1024u;
    static constexpr std::size_t kMaxHeader = 8192;

    enum class Result { NeedMore, Body, Broken };

    void Feed(const char* data, std::size_t size);
    // The next whole body, or NeedMore, or Broken with the reason in `problem` (and Broken
    // from then on).
    Result Next(std::string& body, std::string& problem);
    // Bytes of a message that has begun but not ended.
    bool HasPartial() const { return m_nOffset < m_strBuffer.size(); }

private:
    Result ReadHeader(std::string& problem);
    Result Fail(const std::string& reason, std::string& problem);

    std::string m_strBuffer;
    std::size_t m_nOffset = 0;       // start of the unread bytes
    std::size_t m_nBodyLength = 0;
    bool m_bInBody = false;
    bool m_bBroken = false;
    std::string m_strProblem;
};
