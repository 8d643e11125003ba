// The protocol's Content-Length framing: whole bodies out of bytes that arrive in any split,
// and framing that cannot be trusted reported once instead of waited on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dap/CDapFrameReader.h"

namespace {

// Runs CDapFrameReader over framed input cut into pieces and gathers what comes out: the bodies in
// order, whether the framing broke, and the problem text. Two tests build their input with Frame
// and pass it through Read, one with valid messages at several piece sizes, one with a valid
// message followed by a bad one. The last test feeds the reader directly, to look at its state in
// the middle of a message.
struct Outcome {
    std::vector<std::string> bodies;
    bool broken = false;
    std::string problem;
};

// Feeds `input` in pieces of `step` bytes and drains the reader after each.
Outcome Read(const std::string& input, std::size_t step)
{
    CDapFrameReader reader;
    Outcome outcome;
    // Feeding ends at the first Broken, so the bodies gathered are those that came before the
    // fault.
    for (std::size_t at = 0; at < input.size() && !outcome.broken; at += step) {
        reader.Feed(input.data() + at, std::min(step, input.size() - at));
        std::string body;
        CDapFrameReader::Result result;
        // One piece can complete several messages, as with step 4096 below, where all four arrive
        // in a single Feed, so Next is called until it returns something other than Body.
        while ((result = reader.Next(body, outcome.problem)) == CDapFrameReader::Result::Body)
            outcome.bodies.push_back(body);
        outcome.broken = result == CDapFrameReader::Result::Broken;
    }
    return outcome;
}

std::string Frame(const std::string& body)
{
    // The length counts bytes of the body alone: "{}" gives "Content-Length: 2", a blank line,
    // then the two bytes.
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

TEST(CDapFrameReader, BodiesComeOutWholeHoweverTheBytesAreSplit)
{
    // The later frames vary what must be accepted: a lower-case header name, extra spaces, a
    // second header, an empty body, and bare \n line ends.
    const std::string input = Frame("{\"a\":1}") + "content-length:  3\r\nContent-Type: x\r\n\r\n[1]" +
                              Frame("") + "Content-Length: 2\n\n{}";
    for (std::size_t step : {1u, 2u, 7u, 4096u}) {
        Outcome outcome = Read(input, step);
        EXPECT_FALSE(outcome.broken) << outcome.problem;
        EXPECT_EQ(outcome.bodies, (std::vector<std::string>{"{\"a\":1}", "[1]", "", "{}"})) << "step " << step;
    }
}

TEST(CDapFrameReader, BrokenFramingIsReportedAfterTheMessagesBeforeIt)
{
    struct Case {
        const char* name;
        std::string input;
        const char* problem;
    };
    // One past the largest body allowed, so the length is refused from the header alone, with no
    // body sent.
    const std::string huge = std::to_string(CDapFrameReader::kMaxBody + 1);
    const Case cases[] = {
        {"no length", "Content-Type: json\r\n\r\n{}", "without Content-Length"},
        {"not a number", "Content-Length: 12a\r\n\r\n", "bad Content-Length"},
        {"negative", "Content-Length: -1\r\n\r\n", "bad Content-Length"},
        {"too large", "Content-Length: " + huge + "\r\n\r\n", "bad Content-Length"},
        {"twice", "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}", "bad Content-Length"},
        {"no colon", "hello world\r\n\r\n", "malformed header line"},
        {"endless header", std::string(CDapFrameReader::kMaxHeader + 10, 'x'), "header section longer"},
    };
    for (const Case& c : cases) {
        // The valid frame is 23 bytes, so with step 3 the piece that ends its body also carries
        // the first byte of the bad input.
        Outcome outcome = Read(Frame("{}") + c.input, 3);
        EXPECT_TRUE(outcome.broken) << c.name;
        EXPECT_NE(outcome.problem.find(c.problem), std::string::npos) << c.name << ": " << outcome.problem;
        EXPECT_EQ(outcome.bodies, (std::vector<std::string>{"{}"})) << c.name;
    }
}

TEST(CDapFrameReader, AMessageCutShortIsPartialNotABody)
{
    CDapFrameReader reader;
    // The header takes 21 bytes, so 25 leaves four of the nine body bytes.
    const std::string input = Frame("{\"seq\":1}").substr(0, 25);
    reader.Feed(input.data(), input.size());
    std::string body, problem;
    EXPECT_EQ(reader.Next(body, problem), CDapFrameReader::Result::NeedMore);
    EXPECT_TRUE(reader.HasPartial());
}
