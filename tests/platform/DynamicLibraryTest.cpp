// Loading modules the way plug-ins are found: by bare name through the system, from the program's
// directory first, "x.dll" falling back to "x.so", and the loader's text when nothing loads.
#include "platform/DynamicLibrary.h"
#include "platform/Path.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>

#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

using CosFunction = double (*)(double);

// The file the system's libm was loaded from, to copy under other names.
std::string SystemLibm()
{
    Dl_info info{};
    void* handle = dlopen("libm.so.6", RTLD_NOW);
    void* symbol = handle != nullptr ? dlsym(handle, "cos") : nullptr;
    std::string path = symbol != nullptr && dladdr(symbol, &info) != 0 ? info.dli_fname : "";
    if (handle != nullptr)
        dlclose(handle);
    return path;
}

class DynamicLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.empty());
        m_libm = SystemLibm();
        ASSERT_FALSE(m_libm.empty());
    }
    void TearDown() override
    {
        std::error_code ignored;
        for (const std::string& file : m_placed)
            fs::remove(file, ignored);
    }

    // A module that loads works: its cos is the real one.
    static void ExpectWorkingLibm(DynamicLibrary::Module module, const std::string& error)
    {
        ASSERT_NE(module, nullptr) << error;
        auto cosine = reinterpret_cast<CosFunction>(DynamicLibrary::Symbol(module, "cos"));
        ASSERT_NE(cosine, nullptr);
        EXPECT_EQ(cosine(0.0), 1.0);
        EXPECT_EQ(DynamicLibrary::Symbol(module, "no_such_symbol_here"), nullptr);
        DynamicLibrary::Free(module);
    }

    TempDir m_temp{"corvel-dl-"};
    const std::string m_dir = m_temp.Path();
    std::string m_libm;
    std::vector<std::string> m_placed;
};

TEST_F(DynamicLibraryTest, BareNameGoesThroughTheSystemSearch)
{
    std::string error;
    ExpectWorkingLibm(DynamicLibrary::Load("libm.so.6", error), error);
}

TEST_F(DynamicLibraryTest, DllNameFindsTheSharedObject)
{
    fs::copy_file(m_libm, m_dir + "/mathlib.so");
    std::string error;
    ExpectWorkingLibm(DynamicLibrary::Load(m_dir + "/mathlib.dll", error), error);
}

TEST_F(DynamicLibraryTest, BareNameIsLookedUpInTheProgramsDirectoryFirst)
{
    const std::string name = "corvel-probe-" + std::to_string(getpid());
    const std::string placed = Path::ModuleDir() + "/" + name + ".so";
    m_placed.push_back(placed);
    fs::copy_file(m_libm, placed);
    std::string error;
    ExpectWorkingLibm(DynamicLibrary::Load(name + ".dll", error), error);
    ExpectWorkingLibm(DynamicLibrary::Load(name + ".so", error), error);
}

TEST_F(DynamicLibraryTest, FailureGivesTheLoadersText)
{
    std::string error;
    EXPECT_EQ(DynamicLibrary::Load("corvel-no-such-module.dll", error), nullptr);
    EXPECT_NE(error.find("corvel-no-such-module.dll"), std::string::npos) << error;

    EXPECT_EQ(DynamicLibrary::Load(m_dir + "/absent.so", error), nullptr);
    EXPECT_NE(error.find(m_dir + "/absent.so"), std::string::npos) << error;

    EXPECT_EQ(DynamicLibrary::Load("", error), nullptr);
    EXPECT_FALSE(error.empty());
}

// The ".so" fallback exists but is no library: its complaint says more than "not found".
TEST_F(DynamicLibraryTest, AnExistingFileThatWillNotLoadIsTheOneReported)
{
    WriteText(m_dir + "/broken.so", "not an ELF file");
    std::string error;
    EXPECT_EQ(DynamicLibrary::Load(m_dir + "/broken.dll", error), nullptr);
    EXPECT_NE(error.find("broken.so"), std::string::npos) << error;
}

} // namespace
