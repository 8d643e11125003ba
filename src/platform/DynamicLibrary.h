// Plug-in modules: dlopen/dlsym/dlclose with the Windows-like search of the IDE. A bare name
// (no '/') is looked up in the program's directory first, then as given; a name ending in
// ".dll" that is not found is tried again with ".so".
#pragma once

#include <string>

namespace DynamicLibrary {

using Module = void*;

// Null on failure, with the loader's text in `error`.
Module Load(const std::string& name, std::string& error);
void* Symbol(Module module, const char* name);
void Free(Module module);

} // namespace DynamicLibrary
