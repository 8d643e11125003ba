// The hit rule of a breakpoint and its text form.
#include "project/BreakpointOptions.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "platform/Text.h"

namespace {

using Text::Trimmed;

// `rest` is written only on a match, trimmed, so ">= 5" leaves "5"; a failed test leaves it as it
// was.
bool StartsWith(const std::string& text, const char* prefix, std::string& rest)
{
    const std::string start(prefix);
    if (text.compare(0, start.size(), start) != 0)
        return false;
    rest = Trimmed(text.substr(start.size()));
    return true;
}

bool ParseCount(const std::string& text, long& count)
{
    // strtol would accept leading blanks and a sign, so the first character must be a digit.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Overflow makes strtol return LONG_MAX, which the upper bound refuses. Excluding INT_MAX
    // itself leaves room for the 1 that SetHitText may add.
    if (*end != '\0' || value < 1 || value >= INT_MAX)
        return false;
    count = value;
    return true;
}

} // namespace

bool BreakpointOptions::TakesPass(long long pass) const
{
    switch (hitRule) {
    case kOnPass:
        return pass == hitCount;
    case kFromPass:
        return pass >= hitCount;
    case kEveryNthPass:
        // The first test keeps a count of 0 from dividing by zero.
        return hitCount > 0 && pass % hitCount == 0;
    default:
        return true;
    }
}

std::string BreakpointOptions::GetHitText() const
{
    switch (hitRule) {
    case kOnPass:
        return std::to_string(hitCount);
    case kFromPass:
        return ">=" + std::to_string(hitCount);
    case kEveryNthPass:
        return "%" + std::to_string(hitCount);
    default:
        return "";
    }
}

bool BreakpointOptions::SetHitText(const std::string& text)
{
    const std::string hits = Trimmed(text);
    HitRule rule = kOnPass;
    std::string number = hits;
    long count = 0;
    int offset = 0;
    if (hits.empty()) {
        hitRule = kEveryPass;
        hitCount = 0;
        return true;
    }
    // Longer prefixes go first: tested against ">" first, ">=5" would leave "=5", which ParseCount
    // refuses.
    if (StartsWith(hits, ">=", number)) {
        rule = kFromPass;
    } else if (StartsWith(hits, ">", number)) {
        rule = kFromPass;
        // Passes are whole numbers, so "> 4" is stored as from pass 5, and GetHitText returns it
        // as ">=5".
        offset = 1;
    } else if (StartsWith(hits, "%", number) || StartsWith(hits, "every", number)) {
        rule = kEveryNthPass;
    } else if (!StartsWith(hits, "==", number) && !StartsWith(hits, "=", number)) {
        number = hits;
    }
    if (!ParseCount(number, count))
        return false;
    // The fields change only after the count has parsed, so refused text leaves the previous rule
    // in force.
    hitRule = rule;
    hitCount = count + offset;
    return true;
}
