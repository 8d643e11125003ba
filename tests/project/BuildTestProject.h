// A project in a fresh temporary directory for build tests, built with the real luac. The
// directory name holds a space and a quote, so every path the build passes is a hostile one;
// file times are set by hand, so up-to-date decisions do not depend on the clock's tick.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"
#include "project/FakeProjectUI.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

class BuildTestProject {
public:
    explicit BuildTestProject(const std::string& name = "Demo")
    {
        ui.newProject = CNewProjectAnswers{name, dir, PROJECT_TYPE_EMPTY};
        EXPECT_TRUE(project.NewProject());
    }
    BuildTestProject(const BuildTestProject&) = delete;
    BuildTestProject& operator=(const BuildTestProject&) = delete;

    // Writes a source (creating its directory) and adds it; returns its absolute path.
    std::string AddSource(const std::string& relative, const std::string& text)
    {
        std::string path = Path::Join(dir, relative);
        std::filesystem::create_directories(Path::Directory(path));
        EXPECT_TRUE(FileSystem::WriteFile(path, text)) << path;
        project.AddFile(path);
        return path;
    }

    void SetListing(bool on)
    {
        CProjectSettings settings = project.GetSettings();
        settings.listing = on ? 1 : 0;
        project.ApplySettings(settings);
    }

    CProjectFile& Entry(size_t index) { return *project.GetFiles().at(index); }

    std::string Header() const { return "------------------ Project " + project.GetProjectName() + " -------------------\n"; }

    // The name holds a space and a quote; it goes last, after the project that lives in it.
    TempDir temp{"corvel build '"};
    const std::string dir = temp.Path();
    FakeProjectUI ui;
    CProject project{ui};
};

inline FileSystem::FileTime TimeAt(int64_t secondsAgo, int64_t nanoseconds = 0)
{
    FileSystem::FileTime now;
    now.seconds = static_cast<int64_t>(std::time(nullptr)) - secondsAgo;
    now.nanoseconds = nanoseconds;
    return now;
}

inline void SetTime(const std::string& path, const FileSystem::FileTime& time)
{
    EXPECT_TRUE(FileSystem::SetLastWriteTime(path, time)) << path;
}

inline FileSystem::FileTime GetTime(const std::string& path)
{
    FileSystem::FileTime time;
    EXPECT_TRUE(FileSystem::GetLastWriteTime(path, time)) << path;
    return time;
}

