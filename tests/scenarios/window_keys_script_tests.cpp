// A key script in the window: its keys are typed first, as if the user typed them, and
// the window then takes the user's own keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scenarios/window_session.h"

namespace pendula::testing {
namespace {

std::string enters(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += "{Enter}";
  return keys;
}

TEST_F(WindowFrontend, KeyScriptTypesFirstAndTheUserGoesOn) {
  writeFile(dir_ / "video.dat", kVgaVideoDat);
  // New initial angles for both pendula through the dialog; then the dialog again,
  // which offers the angles of the last restart, snapped at its seventh field.
  start({"--keys", "N1.5" + enters(5) + "-.5" + enters(5) + "N" + enters(6) + "{snap again}"});
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(dir_ / "again.txt"); }))
      << "stderr: " << readFile(errorsPath());
  const std::string again = readFile(dir_ / "again.txt");
  EXPECT_NE(again.find("Press <ENTER> for the initial angle to be 1.5 radians."), std::string::npos)
      << again;
  EXPECT_NE(again.find("Press <ENTER> for the initial angle to be-.5 radians."), std::string::npos)
      << again;

  // The rest of the dialog and the end come from the keyboard.
  press({"Return", "Return", "Return", "Return"});
  const auto running = screenshotWhen(showsPendula);
  ASSERT_TRUE(running && showsPendula(*running)) << "the simulation did not start again";
  press({"e"});
  EXPECT_EQ(program_->wait(10s), 0) << readFile(errorsPath());
}

}  // namespace
}  // namespace pendula::testing
