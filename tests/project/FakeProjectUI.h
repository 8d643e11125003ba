// The IDE's whole side of the project in one object, for tests that watch prompts, build log
// and workspace together: `CProject project{ui}` takes all three from it.
#pragma once

#include "FakeBuildLog.h"
#include "FakeProjectPrompts.h"
#include "FakeProjectWorkspace.h"

class FakeProjectUI : public FakeProjectPrompts, public FakeBuildLog, public FakeProjectWorkspace {};
