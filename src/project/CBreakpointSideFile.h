// The breakpoint side file beside a project file (NAME.lpr.breakpoints): the conditions, hit
// counts, log messages and disabled breakpoints that the project file's format has no room
// for. A build that reads only the project file never sees it and leaves it alone.
//
// A text of lines: "corvel-breakpoints 1", then per breakpoint "at LINE FILE" (the file's path
// relative to the project's directory) followed by any of "if EXPR", "hits RULE", "log TEXT" and
// "disabled". Values are the rest of the line, with "\\", "\n" and "\r" escaped.
#pragma once

#include <string>

class CProject;

class CBreakpointSideFile {
public:
    static std::string PathFor(const std::string& projectPath);
    // Gives the project's entries the options the side file holds; a missing or unreadable
    // side file gives none. Lines that are not understood are skipped.
    static void Read(CProject& project);
    // Writes the side file atomically, or removes it when no breakpoint has options.
    static bool Write(const CProject& project);
    // The side file's text for the project (empty when nothing is to be kept).
    static std::string Format(const CProject& project);
    static void Parse(CProject& project, const std::string& text);
};
