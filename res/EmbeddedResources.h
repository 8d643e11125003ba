// The files of res/, compiled into the executable.
#pragma once

#include <cstddef>

struct EmbeddedResource {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedResource kEmbeddedResources[];
extern const unsigned kEmbeddedResourceCount;
