// corvel-cli run and debug with a program that misbehaves: `stop` is not lost while the program
// sits in a child process, and CORVEL_MEMORY_LIMIT_MB caps what a program may allocate.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/RunChild.h"
#include "support/TempDir.h"

namespace {

const std::string kCli = CORVEL_BIN_DIR "/corvel-cli";

class CliRunLimits : public testing::Test {
protected:
    void Project(const std::string& main)
    {
        ASSERT_EQ(RunChild({kCli, "new", "Demo", dir.Path()}).status, 0);
        dir.Write("main.lua", main);
        ASSERT_EQ(RunChild({kCli, "add", Lpr(), dir / "main.lua"}).status, 0);
    }
    std::string Lpr() const { return dir / "Demo.lpr"; }
    ChildResult Cli(const std::vector<std::string>& args, const std::string& input = "")
    {
        std::vector<std::string> all = {kCli};
        all.insert(all.end(), args.begin(), args.end());
        return RunChild(all, input);
    }

    TempDir dir;
};

// The child's environment is this process's.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) { setenv(name, value, 1); }
    ~ScopedEnv() { unsetenv(m_name); }

private:
    const char* m_name;
};

} // namespace

// The stop is taken as the script starts, before or while the program waits for its child: it
// ends the run there, never after the program's next line.
TEST_F(CliRunLimits, StopIsNotLostWhileTheProgramWaitsForAChild)
{
    Project("loadlib('stdlib.dll')\nos.execute('sleep 1')\n_ALERT('after')\n");
    ChildResult stopped = Cli({"debug", Lpr()}, "stop\n");
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_EQ(stopped.out, "The program has exited...\nexited\n");
}

TEST_F(CliRunLimits, TheMemoryLimitEndsAProgramThatAllocatesWithoutBound)
{
    Project("loadlib('stdlib.dll')\nlocal t = {} local n = 0\n"
            "while true do n = n + 1 t[n] = string.rep('x', 1e6) .. n end\n");
    ScopedEnv limit("CORVEL_MEMORY_LIMIT_MB", "64");
    ChildResult run = Cli({"run", Lpr()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "not enough memory\nThe program has exited...\n");
    ChildResult debugged = Cli({"debug", Lpr()});
    EXPECT_EQ(debugged.out, "not enough memory\nThe program has exited...\nexited\n");
}
