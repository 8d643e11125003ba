// Test entry point shared by every suite: the shared helpers' failures fail the running test.
#include <gtest/gtest.h>

#include "TestFailure.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    SetTestFailureHandler([](const std::string& text) { ADD_FAILURE() << text; });
    return RUN_ALL_TESTS();
}
