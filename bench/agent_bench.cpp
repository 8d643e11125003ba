// agent_bench: what the agent costs a host. A loop-heavy and a call-heavy script, each run by
// Debian's stock lua50 and by the example host: plain, with the agent loaded and serving but no
// debugger attached (LD_PRELOAD with CORVEL_AGENT for lua50, -a for the host), and with a
// debugger attached that has 20 breakpoints in another file (never reached). The same scripts
// under a corvel-cli debug session with those 20 breakpoints, against Corvel's own interpreter,
// are what the attached ratios aim at. Processor times of the measured process, the shortest of
// several rounds, as ratios to the plain run of the same interpreter, measured in turn.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "dap/AgentAddress.h"

namespace {

const std::string kBin = CORVEL_BIN_DIR;
const std::string kAgent = CORVEL_AGENT_LIB;
constexpr int kRepeats = 9;

const char* const kLoop = "local n = 0\n"
                          "for i = 1, 20000000 do\n"
                          "  n = n + i * 2 - n / 3\n"
                          "end\n"
                          "function update() end\n";
const char* const kCalls = "local function fib(n)\n"
                           "  if n < 2 then return n end\n"
                           "  return fib(n - 1) + fib(n - 2)\n"
                           "end\n"
                           "local r = fib(32)\n"
                           "function update() end\n";

struct Program {
    std::vector<std::string> args;
    std::vector<std::string> env;   // added to the environment
    std::string attach;             // a debugger attaches to this address first
    std::string input;              // a file for standard input ("": none)
};

// Twenty lines of code no script reaches, numbered apart from the scripts' own lines.
constexpr int kFirstElsewhere = 101;
constexpr int kElsewhereLines = 20;

void Send(int fd, const std::string& body)
{
    const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
        std::perror("agent_bench: write");
}

// A debugger that attaches with breakpoints elsewhere and lets the program run; its answers
// are drained by a thread until the connection ends.
int AttachDebugger(const std::string& address, const std::string& elsewhere)
{
    std::string problem;
    int fd = -1;
    for (int tries = 0; tries < 500 && fd < 0; ++tries) {
        fd = AgentAddress::Connect(address, problem);
        if (fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd < 0)
        return -1;
    std::thread([fd] {
        char buffer[4096];
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
    }).detach();
    std::string lines;
    for (int line = kFirstElsewhere; line < kFirstElsewhere + kElsewhereLines; ++line)
        lines += std::string(line > kFirstElsewhere ? "," : "") + "{\"line\":" + std::to_string(line) + "}";
    Send(fd, R"({"seq":1,"type":"request","command":"initialize","arguments":{"adapterID":"lua50"}})");
    Send(fd, R"({"seq":2,"type":"request","command":"attach","arguments":{}})");
    Send(fd, R"({"seq":3,"type":"request","command":"setBreakpoints","arguments":{"source":{"path":")" + elsewhere +
                 R"("},"breakpoints":[)" + lines + "]}}");
    Send(fd, R"({"seq":4,"type":"request","command":"configurationDone","arguments":{}})");
    return fd;
}

// The host process's processor time, -1 when it failed.
double Run(const Program& program, const std::string& elsewhere)
{
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& entry : program.env)
            putenv(const_cast<char*>(entry.c_str()));
        if (!program.input.empty()) {
            const int input = open(program.input.c_str(), O_RDONLY);
            dup2(input, 0);
        }
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& arg : program.args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int fd = -1;
    if (!program.attach.empty())
        fd = AttachDebugger(program.attach, elsewhere);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (fd >= 0)
        close(fd);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Each round runs every program once; the shortest time of each, and the median over rounds of
// its ratio to the plain run of the same round (steadier on a loaded machine).
void Measure(const char* title, const std::vector<Program>& programs, const std::vector<const char*>& names,
             const std::string& elsewhere)
{
    std::vector<double> best(programs.size(), 1e9);
    std::vector<std::vector<double>> ratios(programs.size());
    for (int round = 0; round < kRepeats; ++round) {
        std::vector<double> seconds(programs.size());
        for (size_t i = 0; i < programs.size(); ++i) {
            seconds[i] = Run(programs[i], elsewhere);
            if (seconds[i] < 0) {
                std::printf("%s: %s failed\n", title, names[i]);
                return;
            }
            best[i] = std::min(best[i], seconds[i]);
        }
        for (size_t i = 0; i < programs.size(); ++i)
            ratios[i].push_back(seconds[i] / seconds[0]);
    }
    std::printf("%s\n", title);
    for (size_t i = 0; i < programs.size(); ++i) {
        std::sort(ratios[i].begin(), ratios[i].end());
        std::printf("  %-44s %7.3f s  best %5.2fx  median %5.2fx\n", names[i], best[i], best[i] / best[0],
                    ratios[i][ratios[i].size() / 2]);
    }
}

// Runs a corvel-cli command quietly; false when it fails.
bool Cli(const std::vector<std::string>& args)
{
    std::vector<std::string> command{kBin + "/corvel-cli"};
    command.insert(command.end(), args.begin(), args.end());
    return Run({command, {}, "", ""}, "") >= 0;
}

// A project of `script` and the file elsewhere, with the 20 breakpoints there, built; its path.
std::string MakeProject(const std::filesystem::path& dir, const std::string& script, const std::string& elsewhere)
{
    std::filesystem::create_directories(dir);
    const std::string project = (dir / "Bench.lpr").string();
    bool made = Cli({"new", "Bench", dir.string()}) && Cli({"add", project, script, elsewhere});
    for (int line = kFirstElsewhere; made && line < kFirstElsewhere + kElsewhereLines; ++line)
        made = Cli({"break", project, elsewhere, std::to_string(line)});
    if (!made || !Cli({"build", project})) {
        std::printf("agent_bench: cannot make the project in %s\n", dir.string().c_str());
        return std::string();
    }
    return project;
}

} // namespace

int main()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("corvel-agent-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string elsewhere = (dir / "elsewhere.lua").string();
    {
        std::ofstream out(elsewhere);
        for (int line = 1; line < kFirstElsewhere - 1; ++line)
            out << "\n";
        out << "function never()\n";
        for (int line = 0; line < kElsewhereLines; ++line)
            out << "  local a" << line << " = " << line << "\n";
        out << "end\n";
    }
    const std::string go = (dir / "go.txt").string();
    std::ofstream(go) << "go\n";
    int counter = 0;
    for (const auto& [name, text] : {std::pair{"loops", kLoop}, std::pair{"calls", kCalls}}) {
        const std::string script = (dir / (std::string(name) + ".lua")).string();
        std::ofstream(script) << text;
        auto socket = [&] { return (dir / ("agent" + std::to_string(++counter) + ".sock")).string(); };
        const std::string idle = socket(), waiting = socket();
        Measure((std::string("stock lua50, ") + name).c_str(),
                {{{"/usr/bin/lua50", script}, {}, "", ""},
                 {{"/usr/bin/lua50", script}, {"LD_PRELOAD=" + kAgent, "CORVEL_AGENT=" + idle}, "", ""},
                 {{"/usr/bin/lua50", script}, {"LD_PRELOAD=" + kAgent, "CORVEL_AGENT=" + waiting, "CORVEL_AGENT_WAIT=1"}, waiting, ""}},
                {"plain", "agent preloaded, no debugger", "debugger attached, 20 breakpoints elsewhere"}, elsewhere);
        const std::string hostIdle = socket(), hostWaiting = socket();
        const std::string host = kBin + "/corvel-example-host";
        Measure((std::string("example host, ") + name).c_str(),
                {{{host, "-n", "1", script}, {}, "", ""},
                 {{host, "-a", hostIdle, "-n", "1", script}, {}, "", ""},
                 {{host, "-a", hostWaiting, "-w", "-n", "1", script}, {}, hostWaiting, ""}},
                {"plain", "agent serving, no debugger", "debugger attached, 20 breakpoints elsewhere"}, elsewhere);
        const std::string project = MakeProject(dir / name, script, elsewhere);
        if (project.empty())
            continue;
        Measure((std::string("corvel-cli debug, ") + name).c_str(),
                {{{kBin + "/lua", script}, {}, "", ""},
                 {{kBin + "/corvel-cli", "debug", project}, {}, "", go}},
                {"plain (Corvel's lua)", "debug session, 20 breakpoints elsewhere"}, elsewhere);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
