// The end-to-end test program: the application's services live until the process ends, as in the program, so the
// process ends after the tests without tearing them down.
#include <gtest/gtest.h>

#include "Tests/App/EndToEnd/Support/EndToEndApp.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    lumenvale::testing::EndToEndApp::endProcess(status);
}
