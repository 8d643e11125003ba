// POSIX path rules of the IDE. Paths are byte strings; only '/' separates components, so a
// backslash inside a name is an ordinary character (project files convert with ToStored/FromStored).
#include "platform/Path.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace {

// Empty parts are dropped, so "/a//b/" gives {"a", "b"}. The leading '/' leaves no trace in the
// result, which is why Normalize tests for an absolute path separately.
std::vector<std::string> SplitComponents(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The end of the string counts as a last separator: after the final part `start` becomes
    // size() + 1 and the loop ends. An empty path takes one round and yields no parts.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// Gives no leading '/', and "" when `from` is at or past the end. Testing `out` for emptiness is
// enough to spot the first part, because SplitComponents yields no empty parts.
std::string JoinComponents(const std::vector<std::string>& parts, size_t from)
{
    std::string out;
    for (size_t i = from; i < parts.size(); ++i) {
        if (!out.empty())
            out += '/';
        out += parts[i];
    }
    return out;
}

// getcwd with a buffer that grows until the directory fits.
std::string CurrentDirectory()
{
    std::string buffer(256, '\0');
    for (;;) {
        // Going through c_str() cuts the result at the terminator, so the zero padding of the
        // buffer is not returned.
        if (getcwd(buffer.data(), buffer.size()) != nullptr)
            return buffer.c_str();
        // Only a buffer that is too small is worth another try. Any other failure, such as a
        // current directory that was removed, falls back to "/" so that MakeAbsolute still returns
        // an absolute path.
        if (errno != ERANGE)
            return "/";
        buffer.resize(buffer.size() * 2);
    }
}

std::string ReadLink(const char* link)
{
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t n = readlink(link, buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        // readlink writes no terminator and cuts a long target silently, so a completely filled
        // buffer may hold only part of it. A target of exactly 256 bytes is therefore read again
        // with 512.
        if (static_cast<size_t>(n) < buffer.size())
            return buffer.substr(0, static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string ReplaceAll(std::string text, char from, char to)
{
    for (char& c : text)
        if (c == from)
            c = to;
    return text;
}

} // namespace

namespace Path {

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

// Whether the components of `path` from `start` on are all names: none empty, "." or "..", and
// no separator at the end.
static bool HasOnlyNames(std::string_view path, size_t start)
{
    for (;;) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        const size_t length = end - start;
        if (length == 0 || (length == 1 && path[start] == '.') ||
            (length == 2 && path[start] == '.' && path[start + 1] == '.'))
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

bool IsNormalAbsolute(std::string_view path)
{
    if (path.empty() || path[0] != '/')
        return false;
    // "/" is accepted by its size, since HasOnlyNames would see an empty component after the
    // separator and refuse it.
    return path.size() == 1 || HasOnlyNames(path, 1);
}

std::string Join(const std::string& dir, const std::string& rest)
{
    if (IsAbsolute(rest) || dir.empty())
        return Normalize(rest);
    // A relative path of names (after any leading "./", as a project file stores its entries)
    // joined to a directory that is normal already, a thousand times per project, needs no
    // splitting and joining again.
    size_t start = 0;
    // `start` moves only past text that matched, so it stays within size() and compare cannot
    // throw. For ".//a" it stops at "/a", whose empty first component sends the path to Normalize
    // below.
    while (rest.compare(start, 2, "./") == 0)
        start += 2;
    // A ".." in `rest` may have to cancel a component of `dir`, so it fails this test and takes
    // the slower way through Normalize.
    if (start < rest.size() && HasOnlyNames(rest, start) && IsNormalAbsolute(dir)) {
        std::string joined;
        joined.reserve(dir.size() + 1 + rest.size() - start);
        joined += dir;
        // The root already ends in the separator; adding one more would give "//a".
        if (dir.size() != 1)
            joined += '/';
        joined.append(rest, start);
        return joined;
    }
    return Normalize(dir + "/" + rest);
}

std::string Normalize(const std::string& path)
{
    // Most paths are normal already (the chunk's own source names, a thousand per run).
    if (path.empty() || IsNormalAbsolute(path))
        return path;
    const bool absolute = IsAbsolute(path);
    std::vector<std::string> out;
    for (const std::string& part : SplitComponents(path)) {
        if (part == ".")
            continue;
        // A ".." removes the name before it, but not an earlier "..". For "a/../../b" the first
        // removes "a", the second is kept because nothing is left to remove, and the result is
        // "../b"; "/a/../../b" drops the second and gives "/b".
        if (part == "..") {
            if (!out.empty() && out.back() != "..")
                out.pop_back();
            else if (!absolute)
                out.push_back(part);
            continue;
        }
        out.push_back(part);
    }
    std::string joined = JoinComponents(out, 0);
    if (absolute)
        return "/" + joined;
    // A relative path that cancels out, such as "a/..", becomes "."; the empty path was returned
    // unchanged at the top.
    return joined.empty() ? "." : joined;
}

// Works on the text alone, without resolving symbolic links. From "/p/src" to "/p/lib/u.lua" one
// component is shared, the one left in `dir` becomes "..", and "lib/u.lua" is appended:
// "../lib/u.lua".
std::string Relative(const std::string& dir, const std::string& target)
{
    const std::vector<std::string> from = SplitComponents(MakeAbsolute(dir));
    const std::vector<std::string> to = SplitComponents(MakeAbsolute(target));
    size_t common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common])
        ++common;

    std::string ups;
    for (size_t i = common; i < from.size(); ++i)
        ups += ups.empty() ? ".." : "/..";
    const std::string down = JoinComponents(to, common);
    if (ups.empty())
        return down.empty() ? "." : "./" + down;
    return down.empty() ? ups : ups + "/" + down;
}

// A path that ends in '/' has an empty file name.
std::string FileName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string BaseName(const std::string& path)
{
    std::string name = FileName(path);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

std::string Directory(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // Skips a whole run of separators, so "a//b" gives "a". When nothing but separators comes
    // before the name, the directory is the root.
    size_t end = path.find_last_not_of('/', slash);
    if (end == std::string::npos)
        return "/";
    return path.substr(0, end + 1);
}

// The result depends on the current directory at the moment of the call, so a relative path can
// give different results after a chdir.
std::string MakeAbsolute(const std::string& path)
{
    if (IsAbsolute(path))
        return Normalize(path);
    return Normalize(CurrentDirectory() + "/" + path);
}

bool IsPlainName(const std::string& name)
{
    return name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

// Neither side is made absolute and links are not followed, so a relative path does not equal the
// absolute path of the same file.
bool Equal(const std::string& a, const std::string& b)
{
    return Normalize(a) == Normalize(b);
}

std::string ToStored(const std::string& path)
{
    return ReplaceAll(path, '/', '\\');
}

std::string FromStored(const std::string& stored)
{
    return ReplaceAll(stored, '\\', '/');
}

std::string ModuleDir()
{
    // When the link cannot be read, the current directory stands in for the executable's.
    std::string exe = ReadLink("/proc/self/exe");
    if (exe.empty())
        return CurrentDirectory();
    return Directory(exe);
}

} // namespace Path
