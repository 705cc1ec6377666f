// The run's values behind a picture: plot's options win over the run's record, the
// record over the CSV's header, and what none of them names is the start-up value,
// said in one note per input. Several inputs make one picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "lab/plot/plot_run.h"
#include "lab/plot/plot_values.h"
#include "plot_picture_check.h"
#include "plot_test_runs.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

using pendula::testing::readFile;
using pendula::testing::TempDir;
using pendula::testing::writeFile;

// Checks where a picture's run values come from, first by calling valuesFor on values built in
// memory, then by drawing real files. The fixture writes the same 300 rows twice, with a run
// header as headed.csv and without one as bare.csv, so a difference between their pictures stems
// from the header. Its plot helper calls runPlot in the process and returns the status, the stderr
// text and the texts of the SVG; the last two tests run the pendula command instead. Captions show
// which values won, and stderr shows which were assumed.
TEST(PlotValues, OptionsWinOverTheRecordAndTheRecordOverTheHeader) {
  RunHeader header;
  header.model = LabModel::Program;
  header.inputs = {{"coupling", 0.5}, {"drive-frequency", 0.73}, {"step-size", 0.01}};
  PlotRequest request;
  request.record.inputs = {{"drive-frequency", 0.6667}, {"step-size", 0.05}};
  request.record.model = "ode";
  request.options.inputs = {{"step-size", 0.1}};

  // step-size is named by all three sources as 0.1, 0.05 and 0.01, and the option's 0.1 wins;
  // drive-frequency falls to the record's 0.6667, and coupling, named by the header alone, keeps
  // 0.5.
  const InputValues all = valuesFor(request, header);
  EXPECT_EQ(all.inputs.stepSize, 0.1);
  EXPECT_EQ(all.inputs.driveFrequency, 0.6667);
  EXPECT_EQ(all.inputs.coupling, 0.5);
  EXPECT_EQ(all.inputs.driveAmplitude, 1.0);  // named by none: the start-up value
  EXPECT_EQ(all.model, "ode");
  // Vector equality checks the order too, so moving a name in the assumed list breaks this even
  // when the set is the same.
  EXPECT_EQ(all.assumed, (std::vector<std::string>{
                             "right-angle", "right-velocity", "right-friction", "drive-amplitude",
                             "left-angle", "left-velocity", "left-friction"}));

  const InputValues fromHeader = valuesFor(PlotRequest{}, header);
  EXPECT_EQ(fromHeader.inputs.driveFrequency, 0.73);
  EXPECT_EQ(fromHeader.model, "program");
  const InputValues none = valuesFor(PlotRequest{}, std::nullopt);
  EXPECT_EQ(none.model, "");
  // Ten is the seven names assumed above plus the three given there. The unnamed model is not
  // among them; it shows as an empty string.
  EXPECT_EQ(none.assumed.size(), 10u);
}

class PlotRunValues : public ::testing::Test {
 protected:
  void SetUp() override {
    run = lab::testing::referenceRun(driven(), lab::testing::startState(), 0, 300);
    // The header names all ten inputs, so nothing has to be assumed. The extra line has a key the
    // reader does not know, which must neither stop the plot nor cause a note.
    writeFile(dir / "headed.csv", lab::testing::runHeaderOf(driven()) +
                                      "# a-key-of-a-later-version 7\n" + lab::testing::csvOf(run));
    writeFile(dir / "bare.csv", lab::testing::csvOf(run));
  }
  // Both values differ from the start-up 1 and 0.2, so a caption that shows them cannot have come
  // from the defaults.
  static PendulumParams driven() {
    PendulumParams p = lab::testing::startParams();
    p.driveAmplitude = 1.5f;
    p.coupling = 0.5f;
    return p;
  }
  std::string at(const std::string& name) const { return (dir / name).string(); }

  // Runs `request` to an SVG; its texts, and what went to stderr.
  struct Outcome {
    int status;
    std::string err;
    std::vector<std::string> texts;
  };
  // The request is taken by value, so setting the output leaves the caller's copy alone and it can
  // be changed and plotted again. The SVG is read only on status 0 and then removed, so a later
  // call cannot pick up an earlier picture.
  Outcome plot(PlotRequest request) {
    request.output = at("p.svg");
    std::ostringstream err;
    const int status = runPlot(request, err);
    Outcome outcome{status, err.str(), {}};
    if (status == 0) outcome.texts = lab::testing::svgTexts(readFile(dir / "p.svg"));
    std::filesystem::remove(dir / "p.svg");
    return outcome;
  }
  // Matches a whole text of the SVG, not a part of one, so captions must be given in full.
  static bool has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  TempDir dir;
  Trajectory run;
};

TEST_F(PlotRunValues, ACsvWithItsHeaderIsDrawnWithItsOwnValuesAndNoNote) {
  PlotRequest request;
  request.kind = PlotKind::Energy;
  request.inputs = {at("headed.csv")};
  const Outcome headed = plot(request);
  ASSERT_EQ(headed.status, 0) << headed.err;
  EXPECT_EQ(headed.err, "");
  EXPECT_TRUE(has(headed.texts, "ode model, drive amplitude 1.5, coupling .5"));

  // Options replace single values: the model and coupling change, while drive amplitude 1.5 still
  // comes from the header.
  request.options.inputs["coupling"] = 0.25;
  request.options.model = "program";
  const Outcome overridden = plot(request);
  EXPECT_TRUE(has(overridden.texts, "program model, drive amplitude 1.5, coupling .25"));
}

TEST_F(PlotRunValues, ACsvWithoutThemNotesTheStartUpValuesItsPictureUses) {
  struct Case {
    PlotKind kind;
    std::string note;  // "" for none
  };
  // Each kind notes just the values it uses: five for the energy, the drive frequency for the
  // spectrum, none for time and phase. Step-size is missing from bare.csv as well, yet no note
  // names it.
  const std::vector<Case> cases = {
      {PlotKind::Energy,
       "Pendula: note: " + at("bare.csv") +
           " does not name the run's values; assumed the start-up right-friction 0.01, "
           "drive-amplitude 1, drive-frequency 1, left-friction 0.01, coupling 0.2 (give them "
           "as options or with --record FILE)\n"},
      {PlotKind::Spectrum, "Pendula: note: " + at("bare.csv") +
                               " does not name the run's values; assumed the start-up "
                               "drive-frequency 1 (give them as options or with --record "
                               "FILE)\n"},
      {PlotKind::Time, ""},
      {PlotKind::Phase, ""},
  };
  for (const Case& c : cases) {
    PlotRequest request;
    request.kind = c.kind;
    request.inputs = {at("bare.csv")};
    const Outcome bare = plot(request);
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.err, c.note);
  }
  // Options that give the values leave nothing assumed.
  PlotRequest request;
  request.kind = PlotKind::Spectrum;
  request.inputs = {at("bare.csv")};
  // The value equals the start-up one on purpose: being given is what silences the note, not being
  // different.
  request.options.inputs["drive-frequency"] = 1;
  EXPECT_EQ(plot(request).err, "");
}

TEST_F(PlotRunValues, ABadHeaderValueIsOneLineNamingItsLine) {
  writeFile(dir / "bad.csv",
            "# pendula 1.0 collect\n# model ode\n# coupling lots\n" + lab::testing::csvOf(run));
  PlotRequest request;
  // A time picture uses none of the noted values, yet a bad one in the header still stops it. The
  // coupling is on the third comment line, hence the 3 in the message.
  request.kind = PlotKind::Time;
  request.inputs = {at("bad.csv")};
  const Outcome bad = plot(request);
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "Pendula: " + at("bad.csv") +
                         ":3: the run's coupling \"lots\" is not a number from 0 to 5\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "p.svg"));
}

TEST_F(PlotRunValues, SeveralInputsMakeOnePictureWithEachInputNamed) {
  // datOf writes full lines of eight, so 300 angles give 37 lines with 296 angles and the last
  // four are left out.
  writeFile(dir / "r-pend.dat", lab::testing::datOf(run.rightAngle));
  writeFile(dir / "l-pend.dat", lab::testing::datOf(run.leftAngle));
  const std::vector<std::vector<std::string>> commands = {
      {"plot", "time", at("r-pend.dat"), at("l-pend.dat"), "--step-size", ".02", "-o", at("t.svg")},
      {"plot", "time", at("headed.csv"), at("bare.csv"), "-o", at("t.svg")},
  };
  // labels[i] belongs to commands[i]. A .dat file holds one series and is labelled by its name; a
  // CSV gives two angle curves, so the column is added.
  const std::vector<std::vector<std::string>> labels = {
      {"r-pend.dat", "l-pend.dat"},
      {"headed.csv: right angle", "headed.csv: left angle", "bare.csv: right angle",
       "bare.csv: left angle"},
  };
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const pendula::testing::RunResult result =
        pendula::testing::runPendula(dir.path(), commands[i]);
    ASSERT_EQ(result.status, 0) << result.stderrText;
    const std::vector<std::string> texts = lab::testing::svgTexts(readFile(dir / "t.svg"));
    for (const std::string& label : labels[i]) EXPECT_TRUE(has(texts, label)) << label;
  }
}

TEST_F(PlotRunValues, TheRunRecordGivesTheValuesOfACsvWithoutThem) {
  const pendula::testing::RunResult collect = pendula::testing::runPendula(
      dir.path(),
      {"collect", "--model", "program", "--coupling", ".5", "--drive-amplitude", "1.5", "--store",
       "300", "--no-left", "--no-right", "--csv", "run.csv", "--record", "run.json"});
  ASSERT_EQ(collect.status, 0) << collect.stderrText;
  // Drawn from the CSV alone, its values are those of the header or the start-up ones.
  const std::string csv = readFile(dir / "run.csv");
  // Cuts off the comment lines by starting at the column names. The comma matters: a search for
  // "step" alone would stop at a step-size comment.
  const std::string body = csv.substr(csv.find("step,"));
  writeFile(dir / "bare.csv", body);
  const pendula::testing::RunResult recorded = pendula::testing::runPendula(
      dir.path(), {"plot", "energy", "bare.csv", "--record", "run.json", "-o", "e.svg"});
  ASSERT_EQ(recorded.status, 0) << recorded.stderrText;
  EXPECT_EQ(recorded.stderrText, "");
  EXPECT_TRUE(has(lab::testing::svgTexts(readFile(dir / "e.svg")),
                  "program model, drive amplitude 1.5, coupling .5"));

  writeFile(dir / "sweep.json", "{\"record\": \"pendula sweep\"}");
  // The JSON is well formed but is the record of another command, so it must be refused for its
  // kind. The picture gets a new name because e.svg already exists from the run above.
  const pendula::testing::RunResult wrong = pendula::testing::runPendula(
      dir.path(), {"plot", "energy", "bare.csv", "--record", "sweep.json", "-o", "f.svg"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.stderrText,
            "Pendula: \"sweep.json\": the run record is not usable: it is not the record of a "
            "pendula collect run\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "f.svg"));
}

}  // namespace
}  // namespace pendula::lab
