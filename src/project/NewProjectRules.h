// The New Project dialog's OK checks and its starting files, shared by the IDE's dialog and
// corvel-cli.
#pragma once

#include <string>

class CProject;

// The OK checks in order; creates the location directory when it does not exist (it stays
// even if a later check fails). `selectedType` is -1 when no type row is selected. Returns ""
// when the answers are accepted, else the message to show.
std::string CheckNewProjectAnswers(const std::string& name, const std::string& location, int selectedType);

// Writes the starting files of the type into the project directory and adds them.
// False when a file could not be written (the message has been shown; the file is not added).
bool CreateProjectFiles(CProject& project, int type);
