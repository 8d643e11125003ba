// Plug-in modules through dlopen. The search imitates the Windows loader the plug-in contract
// was written for: the program's own directory before the system's, and "x.dll" finding "x.so".
#include "platform/DynamicLibrary.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <dlfcn.h>
#include <vector>

namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The places one name is tried: a bare name in the program's directory first, then as given.
void AddPlaces(const std::string& name, std::vector<std::string>& candidates)
{
    if (name.find('/') == std::string::npos)
        candidates.push_back(Path::ModuleDir() + "/" + name);
    candidates.push_back(name);
}

std::vector<std::string> Candidates(const std::string& name)
{
    std::vector<std::string> candidates;
    AddPlaces(name, candidates);
    if (EndsWith(name, ".dll"))
        AddPlaces(name.substr(0, name.size() - 4) + ".so", candidates);
    return candidates;
}

std::string LoaderError()
{
    const char* text = dlerror();
    return text != nullptr ? text : "unknown dynamic loader error";
}

} // namespace

namespace DynamicLibrary {

// On failure the text worth showing is that of a file that exists but would not load (a missing
// symbol, a wrong architecture); failing that, the loader's text for the name as the user gave it.
Module Load(const std::string& name, std::string& error)
{
    error.clear();
    if (name.empty()) {
        error = "empty library name";
        return nullptr;
    }
    std::string asGiven;
    std::string existing;
    for (const std::string& candidate : Candidates(name)) {
        if (Module module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
        std::string text = LoaderError();
        if (candidate == name)
            asGiven = text;
        if (existing.empty() && candidate.find('/') != std::string::npos && FileSystem::Exists(candidate))
            existing = text;
    }
    error = existing.empty() ? asGiven : existing;
    return nullptr;
}

void* Symbol(Module module, const char* name)
{
    if (module == nullptr || name == nullptr)
        return nullptr;
    return dlsym(module, name);
}

void Free(Module module)
{
    if (module != nullptr)
        dlclose(module);
}

} // namespace DynamicLibrary
