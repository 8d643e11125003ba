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
//
// "debug_bench speed" measures the rest (also run after the above without it): (h) a loop that
// calls a C function each pass (math.mod) and fib(27), each under corvel-cli debug with live
// breakpoints in another file on the hot file's own line numbers and in a function of the hot
// file never called, against plain lua and a C host's floors (an empty hook on calls only, on
// calls and returns); (i) Break: the time from a "pause" line written to corvel-cli debug to its
// "paused" line, in a Lua loop and in a loop of C calls (string.rep of 100,000 bytes); (j) the
// start of corvel-cli run and debug on an empty program against plain lua; (k) fib(27) in a
// project of 1,000 files (a breakpoint in one of them) against the same with 2 of the files, per file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

// A program's first argument "<X" is taken off its arguments: X is its standard input (a text or
// a file's name, as the measuring routine says); empty when there is none.
std::string TakeInput(std::vector<std::string>& args)
{
    if (args.front()[0] != '<')
        return {};
    std::string input = args.front().substr(1);
    args.erase(args.begin());
    return input;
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
            const std::string input = TakeInput(args);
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
            const std::string input = TakeInput(args);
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

// The standard plug-in's loadlib("stdlib.dll") in the floor: the libraries are open already.
int NoLoad(lua_State* L)
{
    lua_pushboolean(L, 1);
    return 1;
}

// The floors: a fresh state with the standard libraries, an empty hook on the debugger's
// events (or on calls and returns, or calls only), the chunk run once.
int RunWithEmptyHook(const char* chunk, int mask = LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE)
{
    lua_State* L = lua_open();
    luaopen_base(L);
    luaopen_table(L);
    luaopen_string(L);
    luaopen_math(L);
    lua_settop(L, 0);
    lua_register(L, "loadlib", NoLoad);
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

// ---- (h) to (k) ------------------------------------------------------------------------------

extern "C" char** environ;

// Starts `args` with standard input from `input` (a file, or /dev/null) and the other streams
// on /dev/null; -1 when it could not start. `in` gets a pipe to its standard input instead when
// given, `out` one from its standard output.
pid_t Start(const std::vector<std::string>& args, const std::string& input, int* in = nullptr, int* out = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    if ((in != nullptr && pipe2(inPipe, O_CLOEXEC) != 0) || (out != nullptr && pipe2(outPipe, O_CLOEXEC) != 0))
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in != nullptr)
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    if (out != nullptr)
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (in != nullptr) {
        close(inPipe[0]);
        *in = inPipe[1];
    }
    if (out != nullptr) {
        close(outPipe[1]);
        *out = outPipe[0];
    }
    return spawned == 0 ? pid : -1;
}

// One whole run waited for without polling: its wall and processor seconds; false unless it
// exited with status 0.
bool TimeRun(const std::vector<std::string>& args, const std::string& input, double& wall, double& cpu)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Start(args, input);
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return false;
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Best wall and processor times of `rounds` rounds, one run of each program per round in turn
// (with `each`, every round's wall times as well); false when one failed. A program's first
// argument "<FILE" is its standard input.
bool BestTimes(const std::vector<std::vector<std::string>>& programs, int rounds, std::vector<double>& wall,
               std::vector<double>& cpu, std::vector<std::vector<double>>* each = nullptr)
{
    wall.assign(programs.size(), 1e9);
    cpu.assign(programs.size(), 1e9);
    for (int round = 0; round < rounds; ++round) {
        if (each != nullptr)
            each->emplace_back(programs.size(), 0.0);
        for (size_t i = 0; i < programs.size(); ++i) {
            std::vector<std::string> args = programs[i];
            const std::string input = TakeInput(args);
            double w = 0, c = 0;
            if (!TimeRun(args, input, w, c)) {
                std::printf("failed: %s %s\n", args.front().c_str(), args.back().c_str());
                return false;
            }
            wall[i] = std::min(wall[i], w);
            cpu[i] = std::min(cpu[i], c);
            if (each != nullptr)
                each->back()[i] = w;
        }
    }
    return true;
}

// The median over the rounds of program `a`'s time over program `b`'s in the same round: on a
// machine whose cores run at changing speeds, a steadier ratio than one of two best times.
double MedianRatio(const std::vector<std::vector<double>>& each, size_t a, size_t b)
{
    std::vector<double> ratios;
    for (const std::vector<double>& round : each)
        ratios.push_back(round[a] / round[b]);
    std::sort(ratios.begin(), ratios.end());
    return ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}

// (h): the hot chunk under debug with breakpoints that never stop it: other.lua has one on each
// of the hot file's line numbers, and hot.lua one in a function after its code that nothing calls.
void MeasureLiveBreakpoints(const std::string& self, const std::string& root, const char* name, const std::string& hot)
{
    const int hotLines = static_cast<int>(std::count(hot.begin(), hot.end(), '\n'));
    std::vector<std::pair<std::string, int>> breakpoints;
    for (int line = 1; line <= hotLines; ++line)
        breakpoints.emplace_back("other.lua", line);
    breakpoints.emplace_back("hot.lua", hotLines + 2);
    const std::string dir = root + "/" + name + "-h";
    if (!MakeSessionProject(dir, {{"hot.lua", hot + NeverCalled(4)}, {"other.lua", NeverCalled(hotLines + 4)}},
                            breakpoints)) {
        std::printf("(h) %s: could not set up the project\n", name);
        return;
    }
    const std::string chunk = dir + "/Output/Bench.debug";
    WriteText(root + "/go", "go\n");
    std::vector<double> wall, cpu;
    if (!BestTimes({{kBin + "/lua", chunk},
                    {self, "--call-only-hook", chunk},
                    {self, "--call-hook", chunk},
                    {"<" + root + "/go", kBin + "/corvel-cli", "debug", dir + "/Bench.lpr"}},
                   kRepeats, wall, cpu))
        return;
    for (const auto& [kind, t] : {std::pair<const char*, const std::vector<double>&>{"wall", wall}, {"cpu", cpu}})
        std::printf("(h) %-5s %-4s lua %.3fs | floors: call hook %.2fx, call+return hook %.2fx | debug %.2fx lua,"
                    " %.2fx the call+return floor\n",
                    name, kind, t[0], t[1] / t[0], t[2] / t[0], t[3] / t[0], t[3] / t[2]);
}

// Reads from `fd` until `text` has come (true) or `seconds` have passed.
bool ReadUntil(int fd, std::string& got, const std::string& text, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (got.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        got.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// (i): pauses asked of a running program, each after it has run a while again.
void MeasureBreak(const std::string& root, const char* name, const std::string& loop)
{
    const std::string dir = root + "/break-" + name;
    if (!MakeSessionProject(dir, {{"main.lua", loop}}, {})) {
        std::printf("(i) %s: could not set up the project\n", name);
        return;
    }
    int in = -1, out = -1;
    const pid_t pid = Start({kBin + "/corvel-cli", "debug", dir + "/Bench.lpr"}, "", &in, &out);
    if (pid < 0)
        return;
    std::vector<double> latencies;
    std::string got;
    usleep(200000);
    for (int sample = 0; sample < 30; ++sample) {
        usleep(static_cast<useconds_t>(20000 + (sample * 7919) % 30000));
        got.clear();
        const auto asked = std::chrono::steady_clock::now();
        if (write(in, "pause\n", 6) != 6 || !ReadUntil(out, got, "paused\n", 5))
            break;
        latencies.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
        if (write(in, "go\n", 3) != 3)
            break;
    }
    if (write(in, "stop\n", 5) != 5)
        kill(pid, SIGKILL);
    close(in);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out);
    if (latencies.size() < 30) {
        std::printf("(i) Break in %s: only %zu of 30 pauses stopped\n", name, latencies.size());
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("(i) Break in %-22s median %.2f ms, worst %.2f ms (30 pauses)\n", name,
                latencies[latencies.size() / 2] * 1e3, latencies.back() * 1e3);
}

// (j): an empty program, start to exit.
void MeasureStart(const std::string& root)
{
    const std::string dir = root + "/empty";
    if (!MakeSessionProject(dir, {{"main.lua", ""}}, {})) {
        std::printf("(j) could not set up the project\n");
        return;
    }
    std::vector<double> wall, cpu;
    if (!BestTimes({{kBin + "/lua", dir + "/Output/Bench.debug"},
                    {kBin + "/corvel-cli", "run", dir + "/Bench.lpr"},
                    {kBin + "/corvel-cli", "debug", dir + "/Bench.lpr"}},
                   40, wall, cpu))
        return;
    std::printf("(j) empty program: lua %.2f ms | corvel-cli run +%.2f ms | corvel-cli debug +%.2f ms"
                " (wall, best of 40; cpu: lua %.2f ms, run +%.2f ms, debug +%.2f ms)\n",
                wall[0] * 1e3, (wall[1] - wall[0]) * 1e3, (wall[2] - wall[0]) * 1e3, cpu[0] * 1e3,
                (cpu[1] - cpu[0]) * 1e3, (cpu[2] - cpu[0]) * 1e3);
}

// (k): fib(27) with 1,000 small files beside it, one breakpoint in one of them, timed right after
// the build; (k0): the same files with a main that does nothing, so the start's own cost per file
// is not lost in fib's run-to-run spread, timed once the build's outputs have settled (objects
// written less than 100 ms before, 2 s where the file system keeps whole seconds, are read again
// at each up-to-date check).
void MeasureManyFiles(const std::string& root, const char* row, const char* what, const std::string& prefix,
                      const std::string& main, bool settled)
{
    std::vector<std::pair<std::string, std::string>> sources = {{"main.lua", main}};
    for (int i = 1; i <= 1000; ++i) {
        const std::string n = std::to_string(i);
        sources.emplace_back("f" + n + ".lua", "local M = {}\nfunction M.f(x)\n  return x + " + n +
                                                   "\nend\nlocal function g(y)\n  return y * 2\nend\nM.g = g\n"
                                                   "return M\n");
    }
    const std::string many = root + "/" + prefix + "many";
    const std::string one = root + "/" + prefix + "one";
    // The same two files with the same breakpoint, without the other 999.
    if (!MakeSessionProject(many, sources, {{"f500.lua", 3}}) ||
        !MakeSessionProject(one, {sources[0], sources[500]}, {{"f500.lua", 3}})) {
        std::printf("%s could not set up the projects\n", row);
        return;
    }
    WriteText(root + "/go", "go\n");
    std::vector<double> wall, cpu;
    if (settled) {
        usleep(2100000);
        // Each check remembers what it read of the settled outputs.
        if (!BestTimes({{"<" + root + "/go", kBin + "/corvel-cli", "debug", many + "/Bench.lpr"},
                        {"<" + root + "/go", kBin + "/corvel-cli", "debug", one + "/Bench.lpr"}},
                       1, wall, cpu))
            return;
    }
    std::vector<std::vector<double>> each;
    if (!BestTimes({{kBin + "/lua", many + "/Output/Bench.debug"},
                    {kBin + "/lua", one + "/Output/Bench.debug"},
                    {"<" + root + "/go", kBin + "/corvel-cli", "debug", many + "/Bench.lpr"},
                    {"<" + root + "/go", kBin + "/corvel-cli", "debug", one + "/Bench.lpr"},
                    {kBin + "/corvel-cli", "run", many + "/Bench.lpr"},
                    {kBin + "/corvel-cli", "run", one + "/Bench.lpr"}},
                   kRepeats, wall, cpu, &each))
        return;
    const double perFile = ((wall[2] - wall[3]) - (wall[0] - wall[1])) / 999;
    const double perFileRun = ((wall[4] - wall[5]) - (wall[0] - wall[1])) / 999;
    std::printf("%s %s in 1,000 files: lua %.3fs | debug %.2fx lua | run %.2fx lua | per file over the"
                " two-file project: debug %.1f us, run %.1f us (wall%s)\n"
                "     median of the rounds' own ratios: debug %.2fx lua, run %.2fx lua\n",
                row, what, wall[0], wall[2] / wall[0], wall[4] / wall[0], perFile * 1e6, perFileRun * 1e6,
                settled ? ", outputs settled" : "", MedianRatio(each, 2, 0), MedianRatio(each, 4, 0));
}

void MeasureManyFiles(const std::string& root)
{
    MeasureManyFiles(root, "(k)", "fib(27)", "",
                     "local function fib(n)\n  if n < 2 then return n end\n"
                     "  return fib(n - 1) + fib(n - 2)\nend\nlocal r = fib(27)\n", false);
    MeasureManyFiles(root, "(k0)", "nothing", "k0-", "local r = 1\n", false);
    MeasureManyFiles(root, "(k0)", "nothing", "k0s-", "local r = 1\n", true);
}

void MeasureSpeed(const std::string& self, const std::string& root)
{
    std::printf("\nC calls, Break and start-up (best of %d unless said, wall clock and processor time)\n", kRepeats);
    MeasureLiveBreakpoints(self, root, "cloop",
                           "loadlib(\"stdlib.dll\")\n"
                           "local n = 0\n"
                           "for i = 1, 3000000 do\n"
                           "  n = n + math.mod(i, 7)\n"
                           "end\n"
                           "local done = n\n");
    MeasureLiveBreakpoints(self, root, "fib",
                           "local function fib(n)\n  if n < 2 then return n end\n"
                           "  return fib(n - 1) + fib(n - 2)\nend\nlocal r = fib(27)\n");
    MeasureBreak(root, "a Lua loop", "local n = 0\nwhile true do\n  n = n + 1\nend\n");
    MeasureBreak(root, "a loop of C calls", "loadlib(\"stdlib.dll\")\nwhile true do\n"
                                           "  local s = string.rep(\"x\", 100000)\nend\n");
    MeasureStart(root);
    MeasureManyFiles(root);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--empty-hook")
        return RunWithEmptyHook(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--call-hook")
        return RunWithEmptyHook(argv[2], LUA_MASKCALL | LUA_MASKRET);
    if (argc == 3 && std::string(argv[1]) == "--call-only-hook")
        return RunWithEmptyHook(argv[2], LUA_MASKCALL);
    TempDir temp("corvel-debug-bench-");
    if (temp.Path().empty())
        return 1;
    const std::string root = temp.Path();
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const std::string only = argc >= 2 ? argv[1] : "";
    if (only == "speed") {
        MeasureSpeed(self, root);
        return 0;
    }
    // "debug_bench start" measures only the start-up rows (j) and (k).
    if (only == "start") {
        MeasureStart(root);
        MeasureManyFiles(root);
        return 0;
    }
    // "debug_bench sessions" measures only the whole sessions.
    if (only != "sessions") {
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
    MeasureSpeed(self, root);
    return 0;
}
