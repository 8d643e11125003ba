// corvel-cli's project commands: new, add, remove, set, break and info. Each one drives the
// project model exactly as the IDE's commands do and saves the project after a change.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/CCliProjectUI.h"
#include "cli/CliCommand.h"
#include "cli/CliProject.h"
#include "platform/CFileLock.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"
#include "project/ProjectTexts.h"

namespace {

// Options are keyed by their full spelling, dashes included. A valued option given twice keeps its
// last value. One that was not given has no key, which RunSet relies on to leave that setting
// alone.
struct ParsedArgs {
    std::vector<std::string> positional;
    std::set<std::string> flags;
    std::map<std::string, std::string> values;
};

int Fail(const std::string& text)
{
    return CliFail(text);
}

// Options are recognised by their exact names; anything else is a positional argument. A bad
// option is reported; the caller then prints its usage line.
bool ParseArgs(const CliArgs& args, const std::set<std::string>& flags, const std::set<std::string>& valued,
               ParsedArgs& parsed)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (flags.count(arg)) {
            parsed.flags.insert(arg);
        } else if (valued.count(arg)) {
            if (i + 1 == args.size()) {
                Fail("option " + arg + " needs a value");
                return false;
            }
            // The next argument is taken as the value whatever it looks like, so "--log --clear"
            // stores the text "--clear" and sets no flag. The increment makes the loop skip it.
            parsed.values[arg] = args[++i];
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            Fail("unknown option " + arg);
            return false;
        } else {
            parsed.positional.push_back(arg);
        }
    }
    return true;
}

// Takes the whole text or nothing: strtol stops at the x of "12x", so *end is not the terminator
// and the call fails, as it does for 0 and for values above INT_MAX. The line is written only on
// success.
bool ParseLine(const std::string& text, int& line)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < 1 || value > INT_MAX)
        return false;
    line = static_cast<int>(value);
    return true;
}

CProjectFile* FindEntry(const CProject& project, const std::string& file)
{
    return FindCliEntry(project, file);
}

// Turns the save's result into the exit status, so a command that could not write the project ends
// with 1.
int Save(CProject& project)
{
    return project.SaveProject() ? 0 : 1;
}

const char kNewUsage[] = "new NAME LOCATION [--hello]";
const char kAddUsage[] = "add PROJECT FILE...";
const char kRemoveUsage[] = "remove PROJECT FILE";
const char kSetUsage[] = "set PROJECT [--intermediate DIR] [--output DIR] [--prefix P] [--listing on|off]";
const char kBreakUsage[] = "break PROJECT FILE LINE [--clear] [--if EXPR] [--hits N|>=N|%N] [--log TEXT] [--disable]";
const char kInfoUsage[] = "info PROJECT";

int RunNew(const CliArgs& args)
{
    ParsedArgs parsed;
    if (!ParseArgs(args, {"--hello"}, {}, parsed) || parsed.positional.size() != 2)
        return CliUsageError("new");
    CCliProjectUI ui;
    // No dialog can ask here, so the answers are put into the UI object before NewProject runs.
    ui.m_newProject.name = parsed.positional[0];
    // A relative location is taken from the current directory, as a shell user means it;
    // the empty one stays empty, so the dialog's check refuses it.
    const std::string& location = parsed.positional[1];
    ui.m_newProject.location = location.empty() ? location : Path::MakeAbsolute(location);
    ui.m_nNewProjectType = parsed.flags.count("--hello") ? PROJECT_TYPE_HELLO_WORLD : PROJECT_TYPE_EMPTY;
    CProject project(ui);
    // A message shown along the way counts as failure even when NewProject returns true.
    return project.NewProject() && !ui.m_bShownMessage ? 0 : 1;
}

// Every file is checked before the first is added, so a bad name changes nothing.
int RunAdd(const CliArgs& args)
{
    ParsedArgs parsed;
    if (!ParseArgs(args, {}, {}, parsed) || parsed.positional.size() < 2)
        return CliUsageError("add");
    std::vector<std::string> files;
    // Index 0 is the project, so the files start at 1. They are looked up before the project is
    // opened, so a missing file ends the command without taking the lock.
    for (size_t i = 1; i < parsed.positional.size(); ++i) {
        files.push_back(Path::MakeAbsolute(parsed.positional[i]));
        if (!FileSystem::Exists(files.back()))
            return Fail("no such file: " + files.back());
    }
    // The UI is declared first because the project is built on it and must be destroyed before it.
    // The lock lives to the end of the function, so it still covers the save in the return
    // statement.
    CCliProjectUI ui;
    CProject project(ui);
    CFileLock lock;
    if (!OpenCliProject(project, ui, parsed.positional[0], &lock))
        return 1;
    for (const std::string& file : files)
        if (std::string refusal = project.CheckFileToAdd(file); !refusal.empty())
            return Fail(refusal);
    for (const std::string& file : files)
        project.AddFile(file);
    return Save(project);
}

int RunRemove(const CliArgs& args)
{
    ParsedArgs parsed;
    if (!ParseArgs(args, {}, {}, parsed) || parsed.positional.size() != 2)
        return CliUsageError("remove");
    CCliProjectUI ui;
    CProject project(ui);
    CFileLock lock;
    if (!OpenCliProject(project, ui, parsed.positional[0], &lock))
        return 1;
    CProjectFile* entry = FindEntry(project, parsed.positional[1]);
    if (!entry)
        return 1;
    project.RemoveFile(entry);
    return Save(project);
}

int RunSet(const CliArgs& args)
{
    ParsedArgs parsed;
    if (!ParseArgs(args, {}, {"--intermediate", "--output", "--prefix", "--listing"}, parsed) ||
        parsed.positional.size() != 1)
        return CliUsageError("set");
    // Values that can be judged alone are checked before the project is opened, so "--listing
    // maybe" fails without locking or changing anything. Both iterators are used again below,
    // where end() means the option was absent.
    auto listing = parsed.values.find("--listing");
    if (listing != parsed.values.end() && listing->second != "on" && listing->second != "off")
        return Fail("--listing takes on or off, not '" + listing->second + "'");
    auto prefix = parsed.values.find("--prefix");
    if (prefix != parsed.values.end() && !Path::IsPlainName(prefix->second))
        return Fail(ProjectTexts::kPrefixNotPlain);

    CCliProjectUI ui;
    CProject project(ui);
    CFileLock lock;
    if (!OpenCliProject(project, ui, parsed.positional[0], &lock))
        return 1;
    // Works on a copy of the current settings and overwrites only the fields whose options were
    // given: "set P --output bin" keeps the intermediate directory, prefix and listing as they
    // were.
    CProjectSettings settings = project.GetSettings();
    if (auto it = parsed.values.find("--intermediate"); it != parsed.values.end())
        settings.intermediate = it->second;
    if (auto it = parsed.values.find("--output"); it != parsed.values.end())
        settings.output = it->second;
    if (prefix != parsed.values.end())
        settings.prefix = prefix->second;
    if (listing != parsed.values.end())
        settings.listing = listing->second == "on";
    project.ApplySettings(settings);
    return Save(project);
}

// The breakpoint gets exactly the options given: `break` without any makes it plain again.
bool BreakOptions(const ParsedArgs& parsed, BreakpointOptions& options)
{
    if (auto it = parsed.values.find("--if"); it != parsed.values.end())
        options.condition = it->second;
    if (auto it = parsed.values.find("--log"); it != parsed.values.end())
        options.log = it->second;
    options.enabled = parsed.flags.count("--disable") == 0;
    auto hits = parsed.values.find("--hits");
    if (hits == parsed.values.end())
        return true;
    // The empty text is refused here and not left to SetHitText. "%3" asks for every third pass,
    // ">=3" for the third and later ones, "3" for the third alone.
    if (hits->second.empty() || !options.SetHitText(hits->second)) {
        Fail("--hits takes N (the Nth pass), >=N (from the Nth on) or %N (every Nth), not '" + hits->second + "'");
        return false;
    }
    return true;
}

int RunBreak(const CliArgs& args)
{
    ParsedArgs parsed;
    if (!ParseArgs(args, {"--clear", "--disable"}, {"--if", "--hits", "--log"}, parsed) ||
        parsed.positional.size() != 3)
        return CliUsageError("break");
    // The line number and options are checked first, so a mistake in them is reported before the
    // project file is opened or locked. This holds with --clear too, where the parsed options are
    // then not used.
    int line = 0;
    if (!ParseLine(parsed.positional[2], line))
        return Fail("invalid line number '" + parsed.positional[2] + "' (lines count from 1)");
    BreakpointOptions options;
    if (!BreakOptions(parsed, options))
        return 1;

    CCliProjectUI ui;
    CProject project(ui);
    CFileLock lock;
    if (!OpenCliProject(project, ui, parsed.positional[0], &lock))
        return 1;
    CProjectFile* entry = FindEntry(project, parsed.positional[1]);
    if (!entry)
        return 1;
    if (parsed.flags.count("--clear"))
        entry->RemoveBreakpoint(line);
    else
        entry->SetBreakpointOptions(line, options);
    return Save(project);
}

// Written with fwrite: a value read from a project file may hold any byte.
void PrintLine(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

void PrintEntry(const CProjectFile& entry)
{
    // Gives a line such as "/w/a.lua | a.lua | breakpoints: 3 10"; without breakpoints it ends at
    // the last colon.
    std::string line = entry.GetPath() + " | " + Path::ToStored(entry.GetRelativePath()) + " | breakpoints:";
    for (int breakpoint : entry.GetBreakpoints())
        line += " " + std::to_string(breakpoint);
    PrintLine(line);
    // One more line for each breakpoint that is not plain.
    for (const auto& [number, options] : entry.GetOptionsByLine()) {
        // The parts added below end in a semicolon and pop_back drops the last one: condition "i >
        // 5" on a disabled breakpoint at 12 gives "breakpoint 12: if i > 5; disabled", indented.
        // It counts on at least one part being added, since otherwise it would take the colon.
        std::string text = "  breakpoint " + std::to_string(number) + ":";
        if (!options.condition.empty())
            text += " if " + options.condition + ";";
        if (options.hitRule != BreakpointOptions::kEveryPass)
            text += " hits " + options.GetHitText() + ";";
        if (!options.log.empty())
            text += " log " + options.log + ";";
        if (!options.enabled)
            text += " disabled;";
        text.pop_back();
        PrintLine(text);
    }
}

int RunInfo(const CliArgs& args)
{
    ParsedArgs parsed;
    if (!ParseArgs(args, {}, {}, parsed) || parsed.positional.size() != 1)
        return CliUsageError("info");
    CCliProjectUI ui;
    CProject project(ui);
    // Opened without a lock, because info reads the project and does not save it.
    if (!OpenCliProject(project, ui, parsed.positional[0]))
        return 1;
    const CProjectSettings settings = project.GetSettings();
    PrintLine("project: " + project.GetProjectName());
    PrintLine("path: " + project.GetProjectPath());
    PrintLine("intermediate: " + settings.intermediate + " -> " + project.GetIntermediateDir());
    PrintLine("output: " + settings.output + " -> " + project.GetOutputDir());
    PrintLine("prefix: " + settings.prefix);
    PrintLine(std::string("listing: ") + (settings.listing ? "on" : "off"));
    PrintLine("debug: " + project.GetDebugPath());
    PrintLine("files: " + std::to_string(project.GetFiles().size()));
    for (const auto& entry : project.GetFiles())
        PrintEntry(*entry);
    return 0;
}

// These constructors run during static initialisation, before main looks a name up. The first
// argument must match the name the handler passes to CliUsageError, which otherwise finds no entry
// and prints the bare name in place of the usage text.
const CliCommandRegistration kNew("new", kNewUsage, RunNew);
const CliCommandRegistration kAdd("add", kAddUsage, RunAdd);
const CliCommandRegistration kRemove("remove", kRemoveUsage, RunRemove);
const CliCommandRegistration kSet("set", kSetUsage, RunSet);
const CliCommandRegistration kBreak("break", kBreakUsage, RunBreak);
const CliCommandRegistration kInfo("info", kInfoUsage, RunInfo);

} // namespace
