// The test program tells the dialogs where check boxes keep their state, as
// the framework's start-up does: in the settings file of FrameworkState.
#include "dialogs/MessageDialog.h"
#include "framework/FrameworkState.h"

#include <gtest/gtest.h>

namespace {

class CheckBoxSettings : public ::testing::Environment {
  public:
    void SetUp() override { SetCheckBoxSettingsFile(SettingsFileName); }
};

const ::testing::Environment* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new CheckBoxSettings);

} // namespace
