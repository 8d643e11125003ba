// The shared workspace that shows nothing.
#include "project/CNullProjectWorkspace.h"

CNullProjectWorkspace& CNullProjectWorkspace::Get()
{
    static CNullProjectWorkspace workspace;
    return workspace;
}
