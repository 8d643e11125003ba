// POSIX path rules of the IDE: absolute test, joining, normalising, relative paths formed the
// way the shell forms them, and the backslash form that project files store.
#pragma once

#include <string>
#include <string_view>

namespace Path {

// True for a path that begins with '/'.
bool IsAbsolute(const std::string& path);

// dir + "/" + rest, then normalised; rest that is absolute is returned normalised on its own.
std::string Join(const std::string& dir, const std::string& rest);

// Resolves "." and "..", collapses "//", drops a trailing '/' (except for "/" itself).
// ".." above the root stays at the root; a relative path keeps leading ".." components.
std::string Normalize(const std::string& path);
// An absolute path that Normalize would leave as it is (no ".", ".." or empty part).
bool IsNormalAbsolute(std::string_view path);

// The path of `target` relative to directory `dir`, as the shell forms it: "./main.lua" for a
// file in dir, "../lib/util.lua" one level up, "." for dir itself. Both are made absolute first.
std::string Relative(const std::string& dir, const std::string& target);

// "a/b/main.lua" -> "main.lua"
std::string FileName(const std::string& path);
// "a/b/main.lua" -> "main"  (the last extension only is removed; ".hidden" stays ".hidden")
std::string BaseName(const std::string& path);
// "a/b/main.lua" -> "a/b"; "/main.lua" -> "/"; "main.lua" -> ""
std::string Directory(const std::string& path);

// Against the current directory, normalised. An absolute path is only normalised.
std::string MakeAbsolute(const std::string& path);

// A name that stays one directory entry wherever it is appended: no '/', no '\\' (the project
// file's separator), and not "." or "..". The empty name is one too.
bool IsPlainName(const std::string& name);

// Same file by the file system's rule: equal bytes after normalising.
bool Equal(const std::string& a, const std::string& b);

// Project files keep relative paths with backslashes (".\main.lua").
std::string ToStored(const std::string& path);
std::string FromStored(const std::string& stored);

// Directory of the running executable (from /proc/self/exe), without a trailing '/'.
std::string ModuleDir();

} // namespace Path
