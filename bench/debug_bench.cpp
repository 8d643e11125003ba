// debug_bench: how much a debug run costs. Times a CPU-bound chunk (a 5-million-step loop,
// fib(27)) under corvel-cli run with 20 breakpoints on lines never reached (a), with no
// breakpoint (b), and in a bare host with an empty hook on call, return and line (c, the
// floor), and under corvel-cli debug where those 20 breakpoints are live (d), each as a ratio to
// the plain stand-alone interpreter (build/bin/lua) in one run.
//
// Then whole corvel-cli debug sessions, start to exit, on the wall clock: a 16-line chunk (a
// 3-million-step loop calling a small function, then a recursive walk) and fib(27), with (e) 20
// live breakpoints on lines 2-11 and 15-24 of another file of the project, never reached, and
// (f) one breakpoint in a function of the hot file that is never called; each against the plain
// interpreter and both floors of a C host with an empty hook (on call, return and line; on call
// and return only). Last (g): 200,000 prints under corvel-cli run against the stock interpreter
// writing to a file, with the two outputs compared.
#include <algorithm>
#include <chrono>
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

// Shortest wall-clock times of kRepeats rounds of whole runs, start to exit, in seconds; empty
// when a run failed. Arguments as for Times. `cpu` gets each whole run's shortest processor time
// (all its threads), which a loaded machine disturbs less.
std::vector<double> WallTimes(const std::vector<std::vector<std::string>>& programs, std::vector<double>* cpu = nullptr)
{
    std::vector<double> best(programs.size(), 1e9);
    if (cpu != nullptr)
        cpu->assign(programs.size(), 1e9);
    for (int round = 0; round < kRepeats; ++round) {
        for (size_t i = 0; i < programs.size(); ++i) {
            std::vector<std::string> args = programs[i];
            std::string input;
            if (args.front()[0] == '<') {
                input = args.front().substr(1);
                args.erase(args.begin());
            }
            const auto start = std::chrono::steady_clock::now();
            const ChildResult result = RunChild(args, input);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            if (result.status != 0) {
                std::printf("failed (status %d): %s ... %s\n", result.status, args.back().c_str(), result.err.c_str());
                return {};
            }
            best[i] = std::min(best[i], took.count());
            if (cpu != nullptr)
                (*cpu)[i] = std::min((*cpu)[i], result.cpuSeconds);
        }
    }
    return best;
}

void EmptyHook(lua_State*, lua_Debug*) {}

// The floors: a fresh state, an empty hook on the debugger's events (or on calls and returns
// only), the chunk run once.
int RunWithEmptyHook(const char* chunk, int mask = LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE)
{
    lua_State* L = lua_open();
    lua_sethook(L, EmptyHook, mask, 0);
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

// A project in `dir` of the given sources (name, text); breakpoints as (name, line).
bool MakeSessionProject(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& sources,
                        const std::vector<std::pair<std::string, int>>& breakpoints)
{
    std::filesystem::create_directories(dir);
    if (!Run({kBin + "/corvel-cli", "new", "Bench", dir}))
        return false;
    for (const auto& [name, text] : sources) {
        WriteText(dir + "/" + name, text);
        const ChildResult added = RunChild({kBin + "/corvel-cli", "add", dir + "/Bench.lpr", dir + "/" + name});
        if (added.status != 0) {
            std::printf("%s", added.err.c_str());
            return false;
        }
    }
    for (const auto& [name, line] : breakpoints)
        if (!Run({kBin + "/corvel-cli", "break", dir + "/Bench.lpr", dir + "/" + name, std::to_string(line)}))
            return false;
    return Run({kBin + "/corvel-cli", "build", dir + "/Bench.lpr"});
}

// A function of `lines` lines that nothing calls.
std::string NeverCalled(int lines)
{
    std::string text = "local function never()\n";
    for (int i = 1; i < lines - 1; ++i)
        text += "  local v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    return text + "end\n";
}

// (e) and (f) for one hot chunk, as whole debug sessions.
void MeasureSessions(const std::string& self, const std::string& root, const char* name, const std::string& hot)
{
    std::vector<std::pair<std::string, int>> other;
    for (int line = 2; line <= 24; ++line)
        if (line <= 11 || line >= 15)
            other.emplace_back("other.lua", line);
    const std::string e = root + "/" + name + "-e";
    const std::string f = root + "/" + name + "-f";
    // The function of (f) comes after the hot code, so the hot lines keep their numbers.
    if (!MakeSessionProject(e, {{"hot.lua", hot}, {"other.lua", NeverCalled(32)}}, other) ||
        !MakeSessionProject(f, {{"hot.lua", hot + NeverCalled(6)}}, {{"hot.lua", static_cast<int>(std::count(hot.begin(), hot.end(), '\n')) + 2}})) {
        std::printf("%-5s could not set up the projects\n", name);
        return;
    }
    const std::string chunk = e + "/Output/Bench.debug";
    std::vector<double> cpu;
    std::vector<double> wall = WallTimes({{kBin + "/lua", chunk},
                                          {self, "--empty-hook", chunk},
                                          {self, "--call-hook", chunk},
                                          {"<go\n", kBin + "/corvel-cli", "debug", e + "/Bench.lpr"},
                                          {"<go\n", kBin + "/corvel-cli", "debug", f + "/Bench.lpr"}},
                                         &cpu);
    if (wall.empty()) {
        std::printf("%-5s a run failed\n", name);
        return;
    }
    const char* labels[] = {"(e) 20 breakpoints in another file", "(f) 1 breakpoint in an uncalled function"};
    for (const auto& [kind, t] : {std::pair<const char*, const std::vector<double>&>{"wall", wall}, {"cpu", cpu}}) {
        const double plain = t[0], lineFloor = t[1], callFloor = t[2];
        std::printf("%-5s %-4s lua %.3fs | floors: line hook %.2fx, call hook %.2fx\n", name, kind, plain,
                    lineFloor / plain, callFloor / plain);
        for (int i = 0; i < 2; ++i)
            std::printf("           %-42s %.2fx lua | %.2fx line-hook floor | %.2fx call-hook floor\n", labels[i],
                        t[3 + i] / plain, t[3 + i] / lineFloor, t[3 + i] / callFloor);
    }
}

// (g): the program's prints under corvel-cli run against the stock interpreter's into a file.
void MeasurePrints(const std::string& root)
{
    const std::string loop = "for i = 1, 200000 do print(\"line\", i) end\n";
    const std::string dir = root + "/prints";
    if (!MakeSessionProject(dir, {{"main.lua", "loadlib(\"stdlib.dll\")\n" + loop}}, {})) {
        std::printf("(g) could not set up the project\n");
        return;
    }
    const std::string stock = root + "/stock.lua";
    WriteText(stock, loop);
    // Standard output into a file, as a user would redirect it.
    const std::string shell = "out=$1; shift; exec \"$@\" > \"$out\"";
    std::vector<double> cpu;
    std::vector<double> t = WallTimes({{"sh", "-c", shell, "sh", root + "/stock.out", "lua50", stock},
                                       {"sh", "-c", shell, "sh", root + "/run.out", kBin + "/corvel-cli", "run",
                                        dir + "/Bench.lpr"}},
                                      &cpu);
    if (t.empty()) {
        std::printf("(g) a run failed\n");
        return;
    }
    const std::string expected = ReadText(root + "/stock.out") + "The program has exited...\n";
    std::printf("(g) 200,000 prints: lua50 into a file %.3fs | corvel-cli run %.2fx (cpu %.2fx) | output %s\n", t[0],
                t[1] / t[0], cpu[1] / cpu[0], ReadText(root + "/run.out") == expected ? "identical" : "DIFFERENT");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--empty-hook")
        return RunWithEmptyHook(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--call-hook")
        return RunWithEmptyHook(argv[2], LUA_MASKCALL | LUA_MASKRET);
    TempDir temp("corvel-debug-bench-");
    if (temp.Path().empty())
        return 1;
    const std::string root = temp.Path();
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    // "debug_bench sessions" measures only the whole sessions.
    if (argc < 2 || std::string(argv[1]) != "sessions") {
        std::printf("debug_bench: best of %d runs (processor time), ratios to the plain interpreter\n", kRepeats);
        Measure(self, root, "loop", "local n = 0\nfor i = 1, 5000000 do\n  n = n + i\nend\n");
        Measure(self, root, "fib", "local function fib(n)\n  if n < 2 then return n end\n"
                                   "  return fib(n - 1) + fib(n - 2)\nend\nlocal r = fib(27)\n");
    }
    std::printf("\nwhole corvel-cli debug sessions, start to exit (best of %d, wall clock)\n", kRepeats);
    MeasureSessions(self, root, "loop",
                    "local function step(x)\n"
                    "  return x + 1\n"
                    "end\n"
                    "local n = 0\n"
                    "for i = 1, 3000000 do\n"
                    "  n = step(n)\n"
                    "end\n"
                    "local function walk(depth)\n"
                    "  if depth == 0 then\n"
                    "    return 1\n"
                    "  end\n"
                    "  return walk(depth - 1) + walk(depth - 1)\n"
                    "end\n"
                    "local leaves = walk(18)\n"
                    "n = n + leaves\n"
                    "local done = n\n");
    MeasureSessions(self, root, "fib", "local function fib(n)\n  if n < 2 then return n end\n"
                                       "  return fib(n - 1) + fib(n - 2)\nend\nlocal r = fib(27)\n");
    MeasurePrints(root);
    return 0;
}
