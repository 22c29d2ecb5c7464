// main() of the Windows test programs: the tests, or one child scenario.
#include "win32_test_support.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    int exitCode = 0;
    if (qxtest::childScenarioRequested(argc, argv, &exitCode)) return exitCode;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
