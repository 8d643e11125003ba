// libFuzzer target: the project-file reader on any bytes. What it accepts must store and read
// back to the same bytes, so reading never loses or invents a field.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzProjectUI.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "project/CProject.h"

static bool LoadAndStore(FuzzProjectUI& ui, const std::string& bytes, std::string& stored)
{
    CProject project(ui);
    CArchiveReader reader(bytes);
    if (!project.Load(reader))
        return false;
    CArchiveWriter writer;
    project.Store(writer);
    stored = writer.Bytes();
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzProjectUI ui;
    std::string first;
    if (!LoadAndStore(ui, std::string(reinterpret_cast<const char*>(data), size), first))
        return 0;
    std::string second;
    if (!LoadAndStore(ui, first, second) || second != first)
        __builtin_trap();
    return 0;
}
