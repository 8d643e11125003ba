// debug_bench: how much a debug run costs. Times a CPU-bound chunk (a 5-million-step loop,
// fib(27)) under corvel-cli run with 20 breakpoints on lines never reached (a), with no
// breakpoint (b), and in a bare host with an empty hook on call, return and line (c, the
// floor), and under corvel-cli debug where those 20 breakpoints are live (d), each as a ratio to
// the plain stand-alone interpreter (build/bin/lua) in one run.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lua/LuaApi.h"
#include "support/RunChild.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {

const std::string kBin = CORVEL_BIN_DIR;
constexpr int kRepeats = 15;

// Runs a program; its processor time (user and system, which a busy machine disturbs less
// than the wall clock) goes to `seconds`. False when it did not exit with status 0.
bool Run(const std::vector<std::string>& args, double& seconds, const std::string& input = "")
{
    const ChildResult result = RunChild(args, input);
    seconds = result.cpuSeconds;
    return result.status == 0;
}

bool Run(const std::vector<std::string>& args)
{
    double ignored;
    return Run(args, ignored);
}

// Shortest processor times of kRepeats rounds, one run of each program per round (so a change in the
// machine's load touches all alike), in seconds; empty when a run failed.
// A program's arguments; a first argument "<TEXT" is its standard input instead.
std::vector<double> Times(const std::vector<std::vector<std::string>>& programs)
{
    std::vector<std::vector<double>> times(programs.size());
    for (int round = 0; round < kRepeats; ++round) {
        for (size_t i = 0; i < programs.size(); ++i) {
            double seconds = 0;
            std::vector<std::string> args = programs[i];
            std::string input;
            if (args.front()[0] == '<') {
                input = args.front().substr(1);
                args.erase(args.begin());
            }
            if (!Run(args, seconds, input))
                return {};
            times[i].push_back(seconds);
        }
    }
    std::vector<double> medians;   // the least disturbed run of each
    for (std::vector<double>& t : times) {
        std::sort(t.begin(), t.end());
        medians.push_back(t.front());
    }
    return medians;
}

void EmptyHook(lua_State*, lua_Debug*) {}

// The floor: a fresh state, an empty hook on the debugger's events, the chunk run once.
int RunWithEmptyHook(const char* chunk)
{
    lua_State* L = lua_open();
    lua_sethook(L, EmptyHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE, 0);
    int status = luaL_loadfile(L, chunk) || lua_pcall(L, 0, 0, 0);
    lua_close(L);
    return status == 0 ? 0 : 1;
}

// A project in `dir` with one source: 20 lines in a function never called, then the chunk.
bool MakeProject(const std::string& dir, const std::string& body, bool breakpoints)
{
    std::filesystem::create_directories(dir);
    if (!Run({kBin + "/corvel-cli", "new", "Bench", dir}))
        return false;
    std::string source = "local function never()\n";
    for (int i = 0; i < 20; ++i)
        source += "  local v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    source += "end\n" + body;
    const std::string path = dir + "/main.lua";
    WriteText(path, source);
    if (!Run({kBin + "/corvel-cli", "add", dir + "/Bench.lpr", path}))
        return false;
    for (int line = 2; breakpoints && line <= 21; ++line)
        if (!Run({kBin + "/corvel-cli", "break", dir + "/Bench.lpr", path, std::to_string(line)}))
            return false;
    return Run({kBin + "/corvel-cli", "build", dir + "/Bench.lpr"});
}

void Measure(const std::string& self, const std::string& root, const char* name, const std::string& body)
{
    const std::string withBreakpoints = root + "/" + name + "-breakpoints";
    const std::string without = root + "/" + name + "-plain";
    if (!MakeProject(withBreakpoints, body, true) || !MakeProject(without, body, false)) {
        std::printf("%-8s could not set up the projects\n", name);
        return;
    }
    const std::string chunk = without + "/Output/Bench.debug";
    std::vector<double> t = Times({{kBin + "/lua", chunk},
                                   {kBin + "/corvel-cli", "run", withBreakpoints + "/Bench.lpr"},
                                   {kBin + "/corvel-cli", "run", without + "/Bench.lpr"},
                                   {self, "--empty-hook", chunk},
                                   {"<go\n", kBin + "/corvel-cli", "debug", withBreakpoints + "/Bench.lpr"}});
    if (t.empty()) {
        std::printf("%-8s a run failed\n", name);
        return;
    }
    const double plain = t[0], a = t[1], b = t[2], c = t[3], d = t[4];
    std::printf("%-8s lua %.3fs | (a) 20 breakpoints %.2fx | (b) none %.2fx | (c) empty hook %.2fx | (a)/(c) %.2f"
                " | (d) debug, 20 live breakpoints %.2fx | (d)/(c) %.2f\n",
                name, plain, a / plain, b / plain, c / plain, a / c, d / plain, d / c);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--empty-hook")
        return RunWithEmptyHook(argv[2]);
    TempDir temp("corvel-debug-bench-");
    if (temp.Path().empty())
        return 1;
    const std::string root = temp.Path();
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    std::printf("debug_bench: best of %d runs (processor time), ratios to the plain interpreter\n", kRepeats);
    Measure(self, root, "loop", "local n = 0\nfor i = 1, 5000000 do\n  n = n + i\nend\n");
    Measure(self, root, "fib", "local function fib(n)\n  if n < 2 then return n end\n"
                               "  return fib(n - 1) + fib(n - 2)\nend\nlocal r = fib(27)\n");
    return 0;
}
