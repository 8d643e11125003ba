// Temporary directories and whole-file reads and writes for the end-to-end tests of the
// interpreter and the standard plug-in.
#pragma once

#include <string>

// A fresh directory under the system's temporary directory, removed by the caller's fixture.
std::string MakeTempDir();
void RemoveTree(const std::string& dir);
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
