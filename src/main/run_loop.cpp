// The run loop: start-up, restart, one pass per integration step with its key
// command and delay, and the error trap that restarts the simulation after an error.
#include <chrono>

#include "main/swing2.h"
#include "services/runtime/number_forms.h"

namespace pendula {

namespace {

// The one resume point of the main module: the restart of the run loop.
constexpr int kRestartPoint = 1;

// One count of the busy-wait stands for this long.
constexpr std::chrono::microseconds kBusyWaitCount{10};

}  // namespace

void Swing2::run() {
  bool started = false;
  bool restartNeeded = true;
  for (;;) {
    try {
      if (!started) {
        started = true;
        startUp();
      }
      if (restartNeeded) {
        restartNeeded = false;
        restart();
      }
      for (;;) {
        if (pass() == PassEnd::Restart) restart();
      }
    } catch (const RunError& error) {
      // Whatever was under way is abandoned; the trap ends at the restart.
      machine_.errors.handle(ModuleId::Swing2, error, error.line);
      restartNeeded = true;
    }
  }
}

void Swing2::startUp() {
  // The sample store was made with this object; errors of this module go to the trap.
  machine_.errors.trapErrors(ModuleId::Swing2, [this] { errorTrap(); });
  demtools_.setUpScreen(control_.lastKey);
  screen_.setWindow(-100, -50, 300, 150);
  machine_.setTitle("Pendula");
  setDefaults(params_, state_);
  view_ = computeConstants();
}

void Swing2::restart() {
  state_.initialRightAngle = state_.rightAngle;
  state_.initialRightVelocity = state_.rightVelocity;
  state_.initialLeftAngle = state_.leftAngle;
  state_.initialLeftVelocity = state_.leftVelocity;
  store_.storeSample(1, state_.rightAngle, state_.leftAngle);
  state_.stepCount = 1;
  params_.halfStep = storeSingle(static_cast<long double>(params_.stepSize) / 2);
  params_.sixthStep = storeSingle(static_cast<long double>(params_.stepSize) / 6);
  control_.pointsToStore = 0;
  control_.delay = 0;
  state_.time = 0;
  showSimulationScreen();
  machine_.frontend.simulationRestarted(currentReport());
}

Swing2::PassEnd Swing2::pass() {
  rk4Step(params_, state_);
  state_.time = storeSingle(static_cast<long double>(state_.time) + params_.stepSize);
  // The step count wraps from the largest 32-bit value to the smallest.
  state_.stepCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(state_.stepCount) + 1u);
  store_.storeSample(state_.stepCount, state_.rightAngle, state_.leftAngle);
  reportPass();
  if (control_.pointsToStore != 0 && state_.stepCount == control_.pointsToStore) {
    saveDialog();
    parameterDialog();
    return PassEnd::Restart;
  }
  drawPendula();
  control_.lastKey = machine_.keyboard.pollKey();
  if (carryOut(toUpper(control_.lastKey)) == PassEnd::Restart) return PassEnd::Restart;
  busyWait();
  return PassEnd::Continue;
}

Swing2::PassEnd Swing2::carryOut(const std::string& command) {
  if (command == "E") {
    machine_.endProgram();
  } else if (command == "F") {
    dataCollectionDialog();
    if (control_.outputAnswer == "Y") {
      saveDialog();
      parameterDialog();
      return PassEnd::Restart;
    }
  } else if (command == "H") {
    showHelpMenu();
  } else if (command == "N") {
    parameterDialog();
    return PassEnd::Restart;
  } else if (command == "P") {
    pause();
  } else if (command == "R") {
    control_.delay = 0;
  } else if (command == "+") {
    control_.delay = storeSingle(static_cast<long double>(control_.delay) + (-3));
    if (control_.delay < 0) control_.delay = 0;
  } else if (command == "-") {
    control_.delay = storeSingle(static_cast<long double>(control_.delay) + 3);
  } else if (command == "2") {
    params_.stepSize = storeSingle(2 * static_cast<long double>(params_.stepSize));
    changeStepSize();
  } else if (command == "5") {
    params_.stepSize = storeSingle(static_cast<long double>(params_.stepSize) / 2);
    changeStepSize();
  } else if (command == "@") {
    if (machine_.dumper) machine_.dumper->dump(screen_, DumpKind::DotMatrix);
  } else if (command == "&") {
    if (machine_.dumper) machine_.dumper->dump(screen_, DumpKind::Laser);
  }
  return PassEnd::Continue;
}

void Swing2::pause() {
  const int lastRow = setup_.lastRow();
  screen_.moveCursor(lastRow, 13);
  screen_.printItem("-- ");
  screen_.printItem(state_.stepCount);
  screen_.printItem("integrations  ");
  screen_.printItem("--  Press any key to continue  --");
  // The key that ends the pause is not carried out as a command.
  demtools_.waitForKey(control_.lastKey);
  screen_.moveCursor(std::nullopt, 13);
  screen_.printItem(std::string(11, ' ') + "--  Press 'H' for Help Menu  --" +
                    std::string(16, ' '));
}

void Swing2::changeStepSize() {
  params_.sixthStep = storeSingle(static_cast<long double>(params_.stepSize) / 6);
  params_.halfStep = storeSingle(static_cast<long double>(params_.stepSize) / 2);
  screen_.moveCursor(1, 67);
  screen_.printItem(std::string(13, ' '));
  screen_.moveCursor(1, 67);
  screen_.printItem(params_.stepSize);
  state_.time = 0;
  state_.stepCount = 0;
  machine_.frontend.simulationRestarted(currentReport());
}

void Swing2::reportPass() { machine_.frontend.passCompleted(currentReport()); }

PassReport Swing2::currentReport() const {
  PassReport report;
  report.rightAngle = state_.rightAngle;
  report.rightVelocity = state_.rightVelocity;
  report.leftAngle = state_.leftAngle;
  report.leftVelocity = state_.leftVelocity;
  report.time = state_.time;
  report.stepSize = params_.stepSize;
  report.driveFrequency = params_.driveFrequency;
  report.rightFriction = params_.rightFriction;
  report.leftFriction = params_.leftFriction;
  report.driveAmplitude = params_.driveAmplitude;
  report.coupling = params_.coupling;
  report.rodLength = params_.rodLength;
  report.stepCount = state_.stepCount;
  report.pointsToStore = control_.pointsToStore;
  return report;
}

void Swing2::busyWait() {
  const std::int32_t count = storeInteger32(static_cast<long double>(control_.delay) * 400);
  if (count > 0) machine_.frontend.sleepFor(count * kBusyWaitCount);
}

void Swing2::errorTrap() {
  screen_.moveCursor(3, 1);
  const int code = machine_.errors.errorCode();
  if (code == 6) {
    screen_.printItem("--  Overflow !!!");
  } else {
    screen_.printItem("Unrecoverable error =");
    screen_.printItem(static_cast<std::int16_t>(code));
  }
  screen_.printItem("  --  Select different values.", After::LineEnd);
  screen_.moveCursor(setup_.lastRow(), 13);
  screen_.printItem("--  Press 'E' to END  --  any other key to restart  --");
  demtools_.waitForKey(control_.lastKey);
  if (toUpper(control_.lastKey) == "E") machine_.endProgram();
  parameterDialog();
  machine_.errors.continueAt(kRestartPoint);
}

}  // namespace pendula
