// Plug-in modules loaded by a debugged program through the engine: each loadlib calls
// LuaRegister and records the module, the 8192 slots are never overrun, and every module is
// freed by the end of the run (a module without LuaRegister at once).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "DebugSession.h"

namespace {

const std::string kCounter = CORVEL_BIN_DIR "/test-plugins/test_counter.so";
const std::string kNoRegister = CORVEL_BIN_DIR "/test-plugins/test_noregister.so";

bool IsLoaded(const std::string& path)
{
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr)
        return false;
    dlclose(module);
    return true;
}

} // namespace

TEST(Plugins, EachLoadRegistersAgainAndTheRunFreesThemAll)
{
    DebugSession s;
    s.Add("main.lua", "loadlib(\"" + kCounter + "\")\nloadlib(\"" + kCounter + "\")\n_ALERT(registerCount)\n");
    ASSERT_TRUE(s.Go());
    EXPECT_FALSE(s.WaitStop());
    EXPECT_EQ(s.frame.output, "counter registered\ncounter registered\n2\nThe program has exited...\n");
    EXPECT_FALSE(IsLoaded(kCounter));
}

TEST(Plugins, OneLoadPastTheLastSlotFailsAndNothingLeaks)
{
    DebugSession s;
    // The load's error ends the run at once, with no stop before.
    s.session.SetBreakOnErrors(false);
    s.Add("main.lua", "for i = 1, 8192 do loadlib(\"" + kCounter + "\") end\n"
                      "_ALERT(registerCount)\n"
                      "loadlib(\"" + kCounter + "\")\n"
                      "_ALERT(\"not reached\")\n");
    ASSERT_TRUE(s.Go());
    EXPECT_FALSE(s.WaitStop());
    const std::string& out = s.frame.output;
    EXPECT_NE(out.find("\n8192\n"), std::string::npos);
    EXPECT_NE(out.find("too many plug-ins"), std::string::npos);
    EXPECT_EQ(out.find("not reached"), std::string::npos);
    EXPECT_EQ(s.debugger.GetEngine().GetModuleCount(), 0);
    EXPECT_FALSE(IsLoaded(kCounter));
}

TEST(Plugins, ModuleWithoutLuaRegisterIsFreedAtOnce)
{
    DebugSession s;
    // The load's error ends the run at once, with no stop before.
    s.session.SetBreakOnErrors(false);
    s.Add("main.lua", "loadlib(\"" + kNoRegister + "\")\n");
    bool loadedAtError = true;
    s.frame.onMessage = [&](unsigned int msg) {
        if (msg == WM_DEBUG_OUTPUT && s.frame.output.find("stack traceback") != std::string::npos)
            loadedAtError = IsLoaded(kNoRegister);
    };
    ASSERT_TRUE(s.Go());
    EXPECT_FALSE(s.WaitStop());
    EXPECT_NE(s.frame.output.find("Dll has no LuaRegister entry"), std::string::npos) << s.frame.output;
    EXPECT_FALSE(loadedAtError);
}

TEST(Plugins, TheStandardPluginWritesThroughTheDebugOutput)
{
    DebugSession s;
    s.Add("main.lua", "loadlib(\"stdlib.dll\")\nprint(\"Hello world\", 1)\nio.write(\"a\", 2, \"\\n\")\n");
    ASSERT_TRUE(s.Go());
    EXPECT_FALSE(s.WaitStop());
    EXPECT_EQ(s.frame.output, "Hello world\t1\na2\nThe program has exited...\n");
}
