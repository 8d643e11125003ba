// breakpoint_bench: what a breakpoint that decides on the worker costs on the hot line of a
// loop (a 2-million-pass loop, one statement per pass) under corvel-cli debug, as processor
// time of whole runs against the plain interpreter (build/bin/lua) in one run:
//   (t) a plain breakpoint in the same chunk that is never reached (the hot line is traced),
//   (c) a condition that is always false on the hot line (NAME op LITERAL, decided before the hook),
//   (cw) a wider one decided without Lua (arithmetic, and, ~=),
//   (cl) one that Lua must run (strings order by the locale),
//   (h) a hit count that is never reached on the hot line (every pass is counted),
//   (ch) both: a condition that holds on every pass and a hit count never reached.
// Then log points (200,000 passes): (l) a log point with two {expr} parts on the hot line
// against (o) the same text written by the program itself with _ALERT, both under corvel-cli
// debug, and the plain interpreter writing it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/RunChild.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {

const std::string kBin = CORVEL_BIN_DIR;
constexpr int kRepeats = 9;

struct Breakpoint {
    int line;
    std::vector<std::string> options;
};

bool Cli(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {kBin + "/corvel-cli"};
    all.insert(all.end(), args.begin(), args.end());
    const ChildResult result = RunChild(all);
    if (result.status != 0)
        std::printf("corvel-cli failed: %s", result.err.c_str());
    return result.status == 0;
}

// A built project in `dir` with main.lua holding `source` and the given breakpoints.
bool MakeProject(const std::string& dir, const std::string& source, const std::vector<Breakpoint>& breakpoints)
{
    std::filesystem::create_directories(dir);
    const std::string lpr = dir + "/Bench.lpr";
    const std::string main = dir + "/main.lua";
    WriteText(main, source);
    if (!Cli({"new", "Bench", dir}) || !Cli({"add", lpr, main}))
        return false;
    for (const Breakpoint& b : breakpoints) {
        std::vector<std::string> args = {"break", lpr, main, std::to_string(b.line)};
        args.insert(args.end(), b.options.begin(), b.options.end());
        if (!Cli(args))
            return false;
    }
    return Cli({"build", lpr});
}

// The least disturbed processor time of each program over kRepeats rounds; empty on a failure.
std::vector<double> Times(const std::vector<std::vector<std::string>>& programs, const std::string& input)
{
    std::vector<double> best(programs.size(), 1e9);
    for (int round = 0; round < kRepeats; ++round) {
        for (size_t i = 0; i < programs.size(); ++i) {
            const ChildResult result = RunChild(programs[i], programs[i][0] == kBin + "/lua" ? "" : input);
            if (result.status != 0) {
                std::printf("run %zu failed: %s\n", i, result.err.c_str());
                return {};
            }
            best[i] = std::min(best[i], result.cpuSeconds);
        }
    }
    return best;
}

std::string Loop(int passes, const std::string& body)
{
    return "local s = 0\n"                                         // 1
           "for i = 1, " + std::to_string(passes) + " do\n" +     // 2
           "  " + body + "\n" +                                    // 3: the hot line
           "end\n"                                                 // 4
           "if s < 0 then\n"                                       // 5
           "  s = 0\n"                                             // 6: never reached
           "end\n";
}

void MeasureStops(const std::string& root)
{
    const std::string source = Loop(2000000, "s = s + i");
    const std::vector<std::pair<std::string, std::vector<Breakpoint>>> variants = {
        {"t", {{6, {}}}},
        {"c", {{3, {"--if", "i < 0"}}}},
        {"cw", {{3, {"--if", "i + s < 0 and s ~= -1"}}}},
        {"cl", {{3, {"--if", "i < 0 or 'a' > 'b'"}}}},
        {"h", {{3, {"--hits", "99999999"}}}},
        {"ch", {{3, {"--if", "i > 0", "--hits", "99999999"}}}},
    };
    std::vector<std::vector<std::string>> programs;
    for (const auto& [name, breakpoints] : variants) {
        const std::string dir = root + "/" + name;
        if (!MakeProject(dir, source, breakpoints))
            return;
        programs.push_back({kBin + "/corvel-cli", "debug", dir + "/Bench.lpr"});
    }
    programs.insert(programs.begin(), {kBin + "/lua", root + "/t/Output/Bench.debug"});
    const std::vector<double> t = Times(programs, "go\n");
    if (t.empty())
        return;
    std::printf("hot line, 2,000,000 passes: lua %.3fs | (t) traced, plain breakpoint elsewhere %.2fx | "
                "(c) condition false %.2fx | (cw) wider, without Lua %.2fx | (cl) run by Lua %.2fx | "
                "(h) hit count %.2fx | (ch) condition true + hit count %.2fx | (c)/(t) %.2f (cw)/(t) %.2f "
                "(cl)/(t) %.2f (h)/(t) %.2f (ch)/(t) %.2f\n",
                t[0], t[1] / t[0], t[2] / t[0], t[3] / t[0], t[4] / t[0], t[5] / t[0], t[6] / t[0], t[2] / t[1],
                t[3] / t[1], t[4] / t[1], t[5] / t[1], t[6] / t[1]);
}

void MeasureLogPoints(const std::string& root)
{
    const int passes = 200000;
    const std::string logged = root + "/l";
    const std::string own = root + "/o";
    if (!MakeProject(logged, Loop(passes, "s = s + i"), {{3, {"--log", "pass {i} sum {s}"}}}) ||
        !MakeProject(own, Loop(passes, "_ALERT('pass ' .. i .. ' sum ' .. s) s = s + i"), {{6, {}}}))
        return;
    const std::vector<double> t = Times({{kBin + "/lua", own + "/Output/Bench.debug"},
                                         {kBin + "/corvel-cli", "debug", own + "/Bench.lpr"},
                                         {kBin + "/corvel-cli", "debug", logged + "/Bench.lpr"}},
                                        "go\n");
    if (t.empty())
        return;
    std::printf("log point, 200,000 lines: lua writing them %.3fs | (o) the program writing them, debug %.2fx | "
                "(l) log point %.2fx | (l)/(o) %.2f\n",
                t[0], t[1] / t[0], t[2] / t[0], t[2] / t[1]);
}

} // namespace

int main()
{
    TempDir dir("corvel-breakpoint-bench-");
    std::printf("breakpoint_bench: best of %d runs (processor time of whole runs), ratios to the plain interpreter\n",
                kRepeats);
    MeasureStops(dir.Path());
    MeasureLogPoints(dir.Path());
    return 0;
}
