// The wait hook: a window can repaint while a long compile runs, and a quick one never stops
// to call it.
#include <gtest/gtest.h>

#include "project/CExecutor.h"

class CExecutorWaitHookTest : public testing::Test {
protected:
    void SetUp() override
    {
        CExecutor::SetWaitHook([this] { ++m_nCalls; });
    }
    void TearDown() override { CExecutor::SetWaitHook(nullptr); }

    int m_nCalls = 0;
};

TEST_F(CExecutorWaitHookTest, IsCalledWhileASlowChildRunsAndTheOutputIsKept)
{
    CExecutor executor;
    executor.Execute({"/bin/sh", "-c", "sleep 0.3; echo done"});
    EXPECT_EQ(executor.GetOutput(), "done\n");
    EXPECT_GE(m_nCalls, 5);
}

TEST_F(CExecutorWaitHookTest, IsNotCalledForAQuickChild)
{
    CExecutor executor;
    executor.Execute({"/bin/true"});
    EXPECT_EQ(m_nCalls, 0);
}
