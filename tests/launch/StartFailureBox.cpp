// The test program shows the launcher's start failures as Tovrin's start-up
// does, so that tests of the launcher and of the runs see the same box.
#include "dialogs/MessageShortcuts.h"
#include "launch/ProgramLauncher.h"

#include <gtest/gtest.h>

namespace {

class StartFailureBox : public ::testing::Environment {
  public:
    void SetUp() override {
        SetStartFailureReporter(
            [](const std::string& Message) { ShowInformation(Message, true, -1, -1); });
    }
};

const ::testing::Environment* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new StartFailureBox);

} // namespace
