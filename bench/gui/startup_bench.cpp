// Start-up of the IDE against a bare wx window on the same libraries, in one run: the time
// from starting the program to its main window shown and painted, and its memory then (RSS
// and PSS from /proc). Needs a display: run it under xvfb-run -a. Arguments: the number of
// rounds (9), then optionally another build of corvel (an earlier one) timed in the same rounds.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

struct Sample {
    double seconds = -1;
    long rssKb = 0;
    long pssKb = 0;
};

static long ReadField(const std::string& smaps, const char* field)
{
    std::istringstream in(smaps);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return 0;
}

// `extra` is one more environment entry ("NAME=VALUE") or empty.
static Sample StartOnce(const std::string& program, const std::filesystem::path& scratch, const std::string& extra = "")
{
    Sample sample;
    const std::string probe = (scratch / "shown").string();
    std::filesystem::remove(probe);
    std::vector<std::string> env = {"CORVEL_STARTUP_PROBE=" + probe, "XDG_CONFIG_HOME=" + (scratch / "config").string()};
    if (!extra.empty())
        env.push_back(extra);
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("CORVEL_STARTUP_PROBE=", 0) != 0 && std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0)
            env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return sample;
    while (!std::filesystem::exists(probe)) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20))
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (std::filesystem::exists(probe)) {
        sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));   // let the idle work settle
        std::ifstream smaps("/proc/" + std::to_string(child) + "/smaps_rollup");
        std::stringstream text;
        text << smaps.rdbuf();
        sample.rssKb = ReadField(text.str(), "Rss:");
        sample.pssKb = ReadField(text.str(), "Pss:");
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return sample;
}

static Sample Median(const std::vector<Sample>& samples)
{
    auto middle = [&](auto key) {
        std::vector<double> values;
        for (const Sample& s : samples)
            values.push_back(key(s));
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    Sample result;
    result.seconds = middle([](const Sample& s) { return s.seconds; });
    result.rssKb = static_cast<long>(middle([](const Sample& s) { return double(s.rssKb); }));
    result.pssKb = static_cast<long>(middle([](const Sample& s) { return double(s.pssKb); }));
    return result;
}

static void PrintSpread(const char* name, const std::vector<Sample>& samples)
{
    std::vector<double> ms;
    for (const Sample& s : samples)
        ms.push_back(s.seconds * 1000);
    std::sort(ms.begin(), ms.end());
    std::printf("  %-8s starts: %.0f .. %.0f ms (", name, ms.front(), ms.back());
    for (size_t i = 0; i < ms.size(); ++i)
        std::printf(i == 0 ? "%.0f" : " %.0f", ms[i]);
    std::printf(")\n");
}

// The ratio of each round's two starts (taken one after the other), lowest to highest.
static void PrintRatios(const char* name, const std::vector<Sample>& over, const std::vector<Sample>& under)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < over.size() && i < under.size(); ++i)
        ratios.push_back(over[i].seconds / under[i].seconds);
    std::sort(ratios.begin(), ratios.end());
    std::printf("  %s: %.2f .. %.2fx (", name, ratios.front(), ratios.back());
    for (size_t i = 0; i < ratios.size(); ++i)
        std::printf(i == 0 ? "%.2f" : " %.2f", ratios[i]);
    std::printf(")\n");
}

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "startup_bench needs a display: run it as  xvfb-run -a %s\n", argv[0]);
        return 1;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::string other = argc > 2 ? argv[2] : "";
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / ("corvel-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch / "config");
    const std::string bin = CORVEL_BIN_DIR;
    StartOnce(bin + "/corvel", scratch);   // warm the file cache for both
    StartOnce(bin + "/bare_window", scratch);
    // Taken in turn, so a machine busy with other work weighs on both alike.
    // The IDE skips the toolkit's probe of the GL driver (it draws nothing with GL); the bare
    // window is timed both ways, and the one that skips the probe too is the floor.
    std::vector<Sample> ideSamples, bareSamples, bareNoGlSamples, otherSamples;
    if (!other.empty())
        StartOnce(other, scratch);
    for (int i = 0; i < runs; ++i) {
        ideSamples.push_back(StartOnce(bin + "/corvel", scratch));
        if (!other.empty())
            otherSamples.push_back(StartOnce(other, scratch));
        bareSamples.push_back(StartOnce(bin + "/bare_window", scratch));
        bareNoGlSamples.push_back(StartOnce(bin + "/bare_window", scratch, "GDK_GL=disable"));
    }
    const Sample ide = Median(ideSamples);
    const Sample bare = Median(bareSamples);
    const Sample bareNoGl = Median(bareNoGlSamples);
    std::filesystem::remove_all(scratch);
    if (ide.seconds < 0 || bare.seconds < 0 || bareNoGl.seconds < 0) {
        std::fprintf(stderr, "a window was not shown within 20 s\n");
        return 1;
    }
    // The IDE skips the GL probe, so its floor is the bare window that skips it too; the bare
    // window as it starts by default is shown beside it.
    auto row = [](const char* name, const Sample& s) {
        std::printf("%-38s %6.0f ms  %6.1f MB  %6.1f MB\n", name, s.seconds * 1000, s.rssKb / 1024.0, s.pssKb / 1024.0);
    };
    auto ratio = [&ide](const char* name, const Sample& floor, const char* note) {
        std::printf("%-38s %6.2fx    %6.2fx    %6.2fx   %s\n", name, ide.seconds / floor.seconds,
                    double(ide.rssKb) / floor.rssKb, double(ide.pssKb) / floor.pssKb, note);
    };
    std::printf("median of %2d starts                     shown      RSS        PSS\n", runs);
    row("corvel", ide);
    row("bare AUI frame + one STC, GL skipped", bareNoGl);
    row("bare AUI frame + one STC, as is", bare);
    ratio("corvel / bare, GL skipped", bareNoGl, "(targets: shown <= 1.2x, memory <= 1.2x)");
    ratio("corvel / bare, as is", bare, "");
    if (!other.empty()) {
        const Sample earlier = Median(otherSamples);
        if (earlier.seconds < 0) {
            std::fprintf(stderr, "%s was not shown within 20 s\n", other.c_str());
            return 1;
        }
        row(other.c_str(), earlier);
        std::printf("%-38s %6.2fx\n", "that corvel / bare, GL skipped", earlier.seconds / bareNoGl.seconds);
    }
    PrintRatios("corvel / bare, GL skipped, per round", ideSamples, bareNoGlSamples);
    if (!other.empty())
        PrintRatios("that corvel / bare, GL skipped, per round", otherSamples, bareNoGlSamples);
    PrintSpread("corvel", ideSamples);
    PrintSpread("bare", bareSamples);
    PrintSpread("bare-gl", bareNoGlSamples);
    if (!other.empty())
        PrintSpread("that", otherSamples);
    return 0;
}
