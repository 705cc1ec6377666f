// The terminal front-end as a user meets it: the real program in a tmux pane of the
// test's own tmux server, keys sent with send-keys, the screen read with capture-pane,
// and the user's terminal given back on every way out.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "scenarios/spawned_process.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

using namespace std::chrono_literals;

// The shell script the pane runs: it notes the terminal's settings, runs the program
// (its process id written first), then notes its status and the settings afterwards.
// Braille characters (U+2800 to U+28FF) in UTF-8 text.
bool hasBraille(const std::string& text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (static_cast<unsigned char>(text[i]) == 0xE2 && second >= 0xA0 && second <= 0xA3) {
      return true;
    }
  }
  return false;
}

constexpr const char* kPaneScript = R"(cd "$1" || exit 1
logs=$2
shift 2
printf 'before-pendula\n'
stty -g > "$logs/stty-before"
sh -c 'echo $$ > "$0/pid"; exec "$@"' "$logs" "$@"
status=$?
stty -g > "$logs/stty-after"
stty -a > "$logs/stty-a"
echo "$status" > "$logs/status"
echo "status=$status"
exec sleep 600
)";

class TerminalFrontend : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!findProgram("tmux")) GTEST_SKIP() << "tmux is not installed (make setup)";
    std::random_device random;
    socket_ = "pendula-test-" + std::to_string(random());
    writeFile(logs_ / "pane.sh", kPaneScript);
  }

  void TearDown() override {
    if (!started_) return;
    tmux({"kill-server"});
    // The program, should it outlive its pane.
    const std::string pid = readFile(logs_ / "pid");
    if (!pid.empty() && !ended()) kill(std::stoi(pid), SIGKILL);
  }

  CommandResult tmux(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"tmux", "-L", socket_, "-f", "/dev/null", "-u"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runCommand(all, {"LANG=C.UTF-8", "TMUX="});
  }

  // Runs the program in a pane of `columns` x `rows`, with `environment` (NAME=VALUE)
  // added to its own.
  void start(const std::vector<std::string>& arguments, int columns = 100, int rows = 40,
             const std::vector<std::string>& environment = {}) {
    std::vector<std::string> program{"env"};
    program.insert(program.end(), environment.begin(), environment.end());
    program.insert(program.end(), {PENDULA_BINARY, "--display=terminal"});
    program.insert(program.end(), arguments.begin(), arguments.end());
    std::vector<std::string> command{"new-session",
                                     "-d",
                                     "-s",
                                     "pendula",
                                     "-x",
                                     std::to_string(columns),
                                     "-y",
                                     std::to_string(rows),
                                     "sh",
                                     (logs_ / "pane.sh").string(),
                                     dir_.path().string(),
                                     logs_.path().string()};
    command.insert(command.end(), program.begin(), program.end());
    ASSERT_EQ(tmux(command).status, 0) << "tmux did not start";
    started_ = true;
    ASSERT_TRUE(eventually([&] { return !readFile(logs_ / "pid").empty(); }))
        << "the program did not start";
  }

  std::string screen() { return tmux({"capture-pane", "-p", "-t", "pendula"}).output; }
  // The pane with its colours and attributes as escape sequences.
  std::string screenWithEscapes() {
    return tmux({"capture-pane", "-p", "-e", "-t", "pendula"}).output;
  }
  std::string title() {
    const std::string text =
        tmux({"display-message", "-p", "-t", "pendula", "#{pane_title}"}).output;
    return text.substr(0, text.find('\n'));
  }

  // Waits until the pane shows the words of `text` in a row, wherever its lines wrap.
  bool waitForWords(const std::string& text) {
    return eventually([&] {
      std::istringstream in(screen());
      std::string all;
      for (std::string word; in >> word;) all += word + " ";
      return all.find(text) != std::string::npos;
    });
  }

  // Waits until the pane shows `text`; true when it did.
  bool waitFor(const std::string& text) {
    return eventually([&] { return screen().find(text) != std::string::npos; });
  }

  void send(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments{"send-keys", "-t", "pendula"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    ASSERT_EQ(tmux(arguments).status, 0);
  }

  // "10" while the program runs (alternate screen on, cursor hidden), "01" after.
  std::string screenAndCursor() {
    const std::string flags =
        tmux({"display-message", "-p", "-t", "pendula", "#{alternate_on}#{cursor_flag}"}).output;
    return flags.substr(0, flags.find('\n'));
  }

  bool ended() { return !readFile(logs_ / "status").empty(); }
  // The program's exit status as the shell saw it (128 + N for signal N).
  std::string status() {
    eventually([&] { return ended(); });
    const std::string text = readFile(logs_ / "status");
    return text.substr(0, text.find('\n'));
  }

  void signalProgram(int number) { kill(std::stoi(readFile(logs_ / "pid")), number); }

  // The terminal is as it was before the program: settings, screen, cursor.
  void expectTerminalRestored() {
    EXPECT_EQ(readFile(logs_ / "stty-after"), readFile(logs_ / "stty-before"));
    const std::string settings = readFile(logs_ / "stty-a");
    std::set<std::string> words;
    std::istringstream in(settings);
    for (std::string word; in >> word;) words.insert(word.substr(0, word.find(';')));
    for (const char* flag : {"echo", "icanon", "isig", "icrnl", "ixon"}) {
      EXPECT_TRUE(words.count(flag)) << flag << " is off:\n" << settings;
    }
    EXPECT_EQ(screenAndCursor(), "01");
    // With its history: what was written after the program may have scrolled it away.
    const auto withHistory = [&] {
      return tmux({"capture-pane", "-p", "-S", "-", "-t", "pendula"}).output;
    };
    EXPECT_TRUE(eventually([&] {
      return withHistory().find("before-pendula") != std::string::npos;
    })) << "the main screen is not back:\n"
        << withHistory();
  }

  std::string row(int number) { return dumpRow(screen(), number); }

  // The simulation's screen (80 x 30) stands centred in the pane of `columns` x `rows`:
  // its title on its first row, at its left edge.
  bool simulationShown(int columns = 100, int rows = 40) {
    const int top = (rows - 30) / 2, left = (columns - 80) / 2;
    return row(top + 1).rfind(std::string(left, ' ') + "two coupled pendula", 0) == 0;
  }

  TempDir dir_;
  TempDir logs_;
  std::string socket_;
  bool started_ = false;
};

TEST_F(TerminalFrontend, FirstRunHelpMenuAndEnd) {
  start({});
  ASSERT_TRUE(waitFor("Graphics adapter =")) << screen();
  EXPECT_EQ(screenAndCursor(), "10");
  send({"Enter"});
  ASSERT_TRUE(waitFor("Press <ENTER> when the points appear to form a circle.")) << screen();
  send({"Enter"});
  ASSERT_TRUE(eventually([&] { return simulationShown(); })) << screen();
  EXPECT_EQ(readFile(dir_ / "video.dat"), kVgaVideoDat);
  // The pendula are graphics: braille between the title and the hint.
  EXPECT_TRUE(hasBraille(screen())) << screen();

  send({"H"});
  ASSERT_TRUE(waitFor("E  --  exit from the simulation")) << screen();
  EXPECT_TRUE(waitFor("--  Press any key to continue  --"));
  send({"x"});
  ASSERT_TRUE(eventually([&] { return simulationShown(); })) << screen();
  EXPECT_EQ(screen().find("exit from the simulation"), std::string::npos);

  send({"E"});
  EXPECT_EQ(status(), "0");
  expectTerminalRestored();
  EXPECT_TRUE(waitFor("status=0"));
}

TEST_F(TerminalFrontend, SmallTerminalShowsAMessageUntilResized) {
  start({}, 70, 20);
  // The message may be wrapped: its words are compared with the blanks collapsed.
  const auto words = [&] {
    std::istringstream in(screen());
    std::string all;
    for (std::string word; in >> word;) all += word + " ";
    return all;
  };
  ASSERT_TRUE(eventually([&] { return words().find("this one is 70 x 20.") != std::string::npos; }))
      << screen();
  EXPECT_NE(words().find("Pendula needs a terminal of at least 80 x 30 characters;"),
            std::string::npos)
      << screen();
  ASSERT_EQ(tmux({"resize-window", "-t", "pendula", "-x", "100", "-y", "40"}).status, 0);
  ASSERT_TRUE(waitFor("Graphics adapter =")) << screen();
  EXPECT_EQ(screen().find("Pendula needs"), std::string::npos);
  send({"C-c"});
  EXPECT_EQ(status(), "0");
  expectTerminalRestored();
}

TEST_F(TerminalFrontend, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  writeFile(dir_ / "video.dat", kVgaVideoDat);
  start({});
  ASSERT_TRUE(waitFor("two coupled pendula")) << screen();
  signalProgram(SIGTSTP);
  EXPECT_TRUE(eventually([&] { return screenAndCursor() == "01"; })) << "not given back";
  signalProgram(SIGCONT);
  EXPECT_TRUE(eventually([&] { return screenAndCursor() == "10"; })) << "not taken again";
  ASSERT_TRUE(eventually([&] { return simulationShown(); })) << "not drawn again:\n" << screen();
  // Keys are read raw again: E ends the program without Enter.
  send({"E"});
  EXPECT_EQ(status(), "0");
  expectTerminalRestored();
}

TEST_F(TerminalFrontend, PictureStandsCentredInALargerTerminal) {
  writeFile(dir_ / "video.dat", kVgaVideoDat);
  start({}, 120, 50);
  // 80 x 30 in 120 x 50: 10 rows above, 20 columns to the left.
  ASSERT_TRUE(eventually([&] { return simulationShown(120, 50); })) << screen();
  EXPECT_EQ(row(11).rfind(std::string(20, ' ') + "two coupled pendula", 0), 0u) << screen();
  for (int above = 1; above <= 10; ++above) EXPECT_EQ(row(above), "") << "row " << above;
  EXPECT_TRUE(waitFor(std::string(20 + 23, ' ') + "--  Press 'H' for Help Menu  --"));
  EXPECT_NE(dumpRow(screen(), 40).find("Press 'H' for Help Menu"), std::string::npos)
      << "the last row of the picture is the terminal's 40th:\n"
      << screen();
  send({"E"});
  EXPECT_EQ(status(), "0");
}

// The code points of `row` from column `first` (counted from 1) on.
std::u32string columnsFrom(const std::string& row, int first) {
  std::u32string text;
  for (std::size_t i = 0; i < row.size();) {
    const unsigned char lead = row[i];
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < row.size(); ++k) code = code << 6 | (row[i + k] & 0x3F);
    text += code;
    i += length;
  }
  return text.size() >= static_cast<std::size_t>(first) ? text.substr(first - 1) : U"";
}

// Braille characters with dots in rows `first` to `last` of the pane, right of `column`.
long brailleDots(const std::string& pane, int first, int last, int column) {
  long count = 0;
  for (int number = first; number <= last; ++number) {
    for (char32_t c : columnsFrom(dumpRow(pane, number), column)) {
      count += c > U'\u2800' && c <= U'\u28FF';
    }
  }
  return count;
}

// With --panel in a terminal of 120 x 40 the screen (80 x 30) and the panel (30 columns
// after a blank one) stand centred together: the screen from column 5, the panel from
// column 86, both from row 6. The panel names its parts: the legend on its row 3, the
// phase portrait's title on row 4, its braille on rows 5 to 15, its angle ticks on row
// 16; the section's title on row 17, its braille on rows 18 to 28, its ticks on row 29.
TEST_F(TerminalFrontend, PanelFillsBesideTheScreenAndClearsAtARestart) {
  writeFile(dir_ / "video.dat", kVgaVideoDat);
  start({"--panel"}, 120, 40);
  constexpr int kPanelColumn = 86, kSectionFirst = 5 + 18, kSectionLast = 5 + 28;
  ASSERT_TRUE(eventually([&] { return row(6).rfind("    two coupled pendula", 0) == 0; }))
      << screen();
  // The first section point comes after 314 steps, about five seconds at 60 frames.
  std::string pane;
  ASSERT_TRUE(eventually(
      [&] {
        pane = screen();
        return brailleDots(pane, kSectionFirst, kSectionLast, kPanelColumn) > 0;
      },
      60s))
      << pane;
  EXPECT_NE(row(5 + 3).find("right pendulum  left pendulum"), std::string::npos) << pane;
  EXPECT_NE(row(5 + 4).find("phase portrait"), std::string::npos) << pane;
  EXPECT_NE(row(5 + 17).find("section  "), std::string::npos) << pane;
  for (int ticks : {5 + 16, 5 + 29}) {
    EXPECT_NE(row(ticks).find("-\u03C0             0    angle    \u03C0"), std::string::npos)
        << pane;
  }
  EXPECT_NE(row(5 + 17).find("v \u00B1"), std::string::npos) << pane;
  EXPECT_GT(brailleDots(pane, 9, kSectionFirst - 2, kPanelColumn), 5) << "no trail:\n" << pane;

  // N and Enter ten times restart with the same values; P pauses at the first step.
  send({"N"});
  for (int i = 0; i < 10; ++i) send({"Enter"});
  send({"P"});
  ASSERT_TRUE(waitFor("Press any key to continue")) << screen();
  pane = screen();
  EXPECT_EQ(brailleDots(pane, kSectionFirst, kSectionLast, kPanelColumn), 0) << pane;
  EXPECT_NE(pane.find("section  0 points"), std::string::npos) << pane;
  send({"x"});
  send({"E"});
  EXPECT_EQ(status(), "0");
}

// A terminal too narrow for the panel beside the screen shows the screen as without the
// panel and says so on its spare last row.
TEST_F(TerminalFrontend, NarrowTerminalShowsTheScreenAsWithoutThePanel) {
  writeFile(dir_ / "video.dat", kVgaVideoDat);
  start({"--panel"}, 100, 40);
  ASSERT_TRUE(eventually([&] { return simulationShown(100, 40); })) << screen();
  ASSERT_TRUE(eventually([&] {
    return row(40).find("the panel needs 111 columns; this terminal has 100") != std::string::npos;
  })) << screen();
  EXPECT_EQ(brailleDots(screen(), 1, 40, 91), 0) << "nothing right of the screen";
  send({"E"});
  EXPECT_EQ(status(), "0");
}

TEST_F(TerminalFrontend, KeysWaitWhileTheTerminalIsTooSmall) {
  start({}, 70, 20);
  ASSERT_TRUE(waitForWords("this one is 70 x 20.")) << screen();
  // Typed while the message stands, Enter would answer the first question unseen.
  send({"Enter"});
  // The key was read before the resize was seen: the program reads its input first.
  ASSERT_EQ(tmux({"resize-window", "-t", "pendula", "-x", "75", "-y", "22"}).status, 0);
  ASSERT_TRUE(waitForWords("this one is 75 x 22.")) << screen();
  ASSERT_EQ(tmux({"resize-window", "-t", "pendula", "-x", "100", "-y", "40"}).status, 0);
  ASSERT_TRUE(waitFor("Graphics adapter =")) << screen();
  // The question still waits for its answer: a digit lands in its field.
  send({"3"});
  ASSERT_TRUE(eventually([&] {
    return screen().find("Graphics adapter = 3") != std::string::npos ||
           screen().find("Press <ENTER> when") != std::string::npos;
  })) << screen();
  EXPECT_NE(screen().find("Graphics adapter = 3"), std::string::npos) << screen();
  send({"C-c"});
  EXPECT_EQ(status(), "0");
  expectTerminalRestored();
}

TEST_F(TerminalFrontend, CollectionShowsItsProgressAndRunsAtFullSpeedOnCtrlF) {
  writeFile(dir_ / "video.dat", kVgaVideoDat);
  start({});
  ASSERT_TRUE(waitFor("Press 'H' for Help Menu")) << screen();
  EXPECT_EQ(title(), "Pendula");
  // A new collection with the defaults: 1000 points ignored, 8000 stored.
  send({"F"});
  ASSERT_TRUE(waitFor("already computed (Y or N) ?")) << screen();
  send({"N", "Enter"});
  for (const char* field : {"Initial angle", "Initial velocity", "Initial angle",
                            "Initial velocity", "points to ignore", "points to store"}) {
    // The field waits when the last line with its prompt ends in its empty cells.
    ASSERT_TRUE(eventually([&] {
      const std::string shown = screen();
      const std::size_t at = shown.rfind(field);
      if (at == std::string::npos) return false;
      const std::string line = shown.substr(at, shown.find('\n', at) - at);
      const std::string empty = "\u2591";
      return line.size() >= empty.size() &&
             line.compare(line.size() - empty.size(), empty.size(), empty) == 0;
    })) << field
        << ":\n"
        << screen();
    send({"Enter"});
  }
  // The last row of the 40 is spare: the status line.
  ASSERT_TRUE(eventually([&] { return row(40).find("collecting ") != std::string::npos; }))
      << screen();
  EXPECT_NE(row(40).find(" / 8000"), std::string::npos) << row(40);
  ASSERT_TRUE(eventually([&] { return title().find(" left") != std::string::npos; })) << title();
  EXPECT_EQ(title().rfind("Pendula - collecting ", 0), 0u) << title();
  // At one step a frame the 8000 points take over two minutes; at full speed a moment.
  send({"C-f"});
  ASSERT_TRUE(waitFor("Which mass's angle do you want to save ?")) << screen();
  EXPECT_TRUE(eventually([&] { return row(40).find("fast forward") != std::string::npos; }))
      << row(40);
  EXPECT_EQ(row(40).find("collecting"), std::string::npos) << row(40);
  EXPECT_TRUE(eventually([&] { return title() == "Pendula - fast forward"; })) << title();
  send({"C-c"});
  EXPECT_EQ(status(), "0");
  expectTerminalRestored();
}

// NO_COLOR set to anything but the empty text: no colour escapes at all.
struct ColourCase {
  const char* name;
  std::vector<std::string> environment;
  bool coloured;
};

void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

class TerminalColours : public TerminalFrontend,
                        public ::testing::WithParamInterface<ColourCase> {};

TEST_P(TerminalColours, FollowNoColor) {
  writeFile(dir_ / "video.dat", kVgaVideoDat);
  start({}, 100, 40, GetParam().environment);
  ASSERT_TRUE(waitFor("Press 'H' for Help Menu")) << screen();
  ASSERT_TRUE(eventually([&] { return hasBraille(screen()); })) << screen();
  // Any foreground or background colour: SGR 30-38, 40-48, 90-97, 100-107.
  const std::regex colour("\x1b\\[([0-9;]*;)?(3[0-8]|4[0-8]|9[0-7]|10[0-7])(;[0-9;]*)?m");
  const std::string shown = screenWithEscapes();
  EXPECT_EQ(std::regex_search(shown, colour), GetParam().coloured) << shown;
  send({"E"});
  EXPECT_EQ(status(), "0");
}

INSTANTIATE_TEST_SUITE_P(NoColor, TerminalColours,
                         ::testing::Values(ColourCase{"Unset", {"-u", "NO_COLOR"}, true},
                                           ColourCase{"Empty", {"NO_COLOR="}, true},
                                           ColourCase{"Set", {"NO_COLOR=1"}, false}),
                         [](const ::testing::TestParamInfo<ColourCase>& info) {
                           return info.param.name;
                         });

TEST_F(TerminalFrontend, DumbTerminalIsRefused) {
  start({}, 100, 40, {"TERM=dumb"});
  EXPECT_EQ(status(), "2");
  EXPECT_TRUE(waitFor("TERM=dumb")) << screen();
  EXPECT_EQ(screenAndCursor(), "01");
  EXPECT_EQ(readFile(logs_ / "stty-after"), readFile(logs_ / "stty-before"));
}

// Ctrl-Z as a user meets it: in a shell with job control, which takes the terminal while
// the program is stopped and gives it back with fg.
TEST_F(TerminalFrontend, CtrlZSuspendsAndFgRedraws) {
  if (!findProgram("bash")) GTEST_SKIP() << "bash is not installed";
  writeFile(dir_ / "video.dat", kVgaVideoDat);
  ASSERT_EQ(
      tmux({"new-session", "-d", "-s", "pendula", "-x", "100", "-y", "40", "-c",
            dir_.path().string(), "env", "PS1=shell> ", "bash", "--norc", "--noprofile", "-i"})
          .status,
      0);
  started_ = true;
  ASSERT_TRUE(waitFor("shell>")) << screen();
  // Alone on its line: after a stop, bash would go on with the rest of a list.
  send({"-l", std::string(PENDULA_BINARY) + " --display=terminal"});
  send({"Enter"});
  ASSERT_TRUE(eventually([&] { return simulationShown(); })) << screen();
  send({"C-z"});
  // The shell has the terminal: the main screen with its prompt, the cursor shown.
  ASSERT_TRUE(waitFor("Stopped")) << screen();
  EXPECT_TRUE(eventually([&] { return screenAndCursor() == "01"; })) << screenAndCursor();
  EXPECT_EQ(screen().find("two coupled pendula"), std::string::npos) << screen();
  send({"-l", "fg"});
  send({"Enter"});
  ASSERT_TRUE(eventually([&] { return simulationShown(); })) << "not drawn again:\n" << screen();
  EXPECT_EQ(screenAndCursor(), "10");
  // Keys are read raw again: E ends the program without Enter.
  send({"E"});
  ASSERT_TRUE(eventually([&] { return screenAndCursor() == "01"; })) << screenAndCursor();
  send({"-l", "echo status=$?"});
  send({"Enter"});
  EXPECT_TRUE(waitFor("status=0")) << screen();
}

// Every way out gives the terminal back.
struct WayOut {
  const char* name;
  bool firstRun;                     // no video.dat: the screen set-up asks first
  const char* arguments;             // extra arguments, or ""
  std::vector<std::string> keys;     // what leads into the state
  const char* waitText;              // shown once the state is reached
  std::vector<std::string> endKeys;  // what ends the program, or none
  int signal;                        // or the signal that does
  // As the shell reports it; "crash" for any end by the signal (a sanitizer's own
  // handler, which takes a crash after the terminal was restored, reports differently).
  const char* status;
  const char* afterwards;  // shown on the user's screen afterwards, or ""
};

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }

class TerminalWayOut : public TerminalFrontend, public ::testing::WithParamInterface<WayOut> {};

TEST_P(TerminalWayOut, RestoresTheTerminal) {
  const WayOut& way = GetParam();
  if (!way.firstRun) writeFile(dir_ / "video.dat", kVgaVideoDat);
  start(*way.arguments ? std::vector<std::string>{way.arguments} : std::vector<std::string>{});
  ASSERT_TRUE(waitFor(way.firstRun ? "?" : "two coupled pendula")) << screen();
  if (!way.keys.empty()) send(way.keys);
  ASSERT_TRUE(waitFor(way.waitText)) << screen();
  if (way.signal != 0) {
    signalProgram(way.signal);
  } else {
    send(way.endKeys);
  }
  if (std::string(way.status) == "crash") {
    EXPECT_NE(status(), "0");
  } else {
    EXPECT_EQ(status(), way.status);
  }
  expectTerminalRestored();
  if (*way.afterwards) {
    EXPECT_TRUE(waitFor(way.afterwards)) << screen();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TerminalWayOut,
    ::testing::Values(
        WayOut{"CtrlCInAField", false, "", {"N"}, "Initial angle =", {"C-c"}, 0, "0", ""},
        WayOut{"CtrlCWhileRunning", false, "", {}, "Press 'H' for Help Menu", {"C-c"}, 0, "0", ""},
        WayOut{
            "CtrlCWhilePaused", false, "", {"P"}, "Press any key to continue", {"C-c"}, 0, "0", ""},
        WayOut{"UnrecoverableErrorReport",
               true,
               "--modes=none",
               {"Y", "Enter"},
               "Hit any key to return to system",
               {"x"},
               0,
               "0",
               // The line standard error received, written once the screen is back.
               "CASE ELSE expected in module DEMTOOLS at address"},
        WayOut{
            "SigtermWhileRunning", false, "", {}, "Press 'H' for Help Menu", {}, SIGTERM, "0", ""},
        WayOut{"SigintInTheHelpMenu",
               false,
               "",
               {"H"},
               "exit from the simulation",
               {},
               SIGINT,
               "0",
               ""},
        WayOut{"SighupWhilePaused",
               false,
               "",
               {"P"},
               "Press any key to continue",
               {},
               SIGHUP,
               "0",
               ""},
        WayOut{"CrashSignal", false, "", {}, "Press 'H' for Help Menu", {}, SIGSEGV, "crash", ""},
        WayOut{"AbortSignal", false, "", {}, "Press 'H' for Help Menu", {}, SIGABRT, "crash", ""}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return info.param.name; });

}  // namespace
}  // namespace pendula::testing
