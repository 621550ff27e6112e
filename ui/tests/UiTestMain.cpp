// Runs the widget tests inside the application object the program uses, on the offscreen
// platform unless another one is asked for.

#include <gtest/gtest.h>

#include "Dispatch.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    pyramona::TApplication application(argc, argv);
    pyramona::TApplication::setApplicationDisplayName(pyramona::kProgramTitle);
    return RUN_ALL_TESTS();
}
