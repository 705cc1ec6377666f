// The sweep grid: reading --vary, the grid rule, the order of the points and the checks
// that refuse a grid.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "lab/sweep/run/sweep_grid.h"

namespace pendula::lab {
namespace {

SweepGrid gridOf(std::initializer_list<const char*> varies) {
  SweepGrid grid;
  for (const char* text : varies) grid.axes.push_back(parseVary(text));
  return grid;
}

TEST(SweepGrid, ReadsEachOfTheTenNames) {
  for (int v = 0; v < kSweepValueCount; ++v) {
    const auto value = static_cast<SweepValue>(v);
    const std::string name = infoOf(value).option;
    const GridAxis axis = parseVary(name + "=0.25:0.5:3");
    EXPECT_EQ(axis.value, value) << name;
    EXPECT_EQ(axis.from, 0.25);
    EXPECT_EQ(axis.to, 0.5);
    EXPECT_EQ(axis.count, 3);
  }
}

TEST(SweepGrid, PointsFollowTheRuleInDoubleStoredAsFloat) {
  const GridAxis axis = parseVary("drive-amplitude=0.1:1.3:7");
  for (std::int64_t i = 0; i < axis.count; ++i) {
    const double exact = 0.1 + static_cast<double>(i) * (1.3 - 0.1) / 6;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(axis.at(i))),
              std::bit_cast<std::uint32_t>(static_cast<float>(exact)))
        << i;
  }
  // A value computed in float arithmetic would differ here: 0.1f + 3 * 0.2f.
  EXPECT_EQ(axis.at(3), double{0.7f});
  EXPECT_EQ(axis.at(6), 1.3f);
  // Decreasing grids and the program's number forms (D exponent, type mark).
  const GridAxis down = parseVary("coupling=2D0:1!:3");
  EXPECT_EQ(down.at(0), 2.0f);
  EXPECT_EQ(down.at(1), 1.5f);
  EXPECT_EQ(down.at(2), 1.0f);
}

TEST(SweepGrid, TheLastAxisVariesFastest) {
  const SweepGrid grid = gridOf({"drive-amplitude=0:1:2", "coupling=1:3:3"});
  ASSERT_EQ(grid.points(), 6);
  SweepInputs base;
  base[SweepValue::StepSize] = 0.01f;
  const float amplitude[6] = {0, 0, 0, 1, 1, 1};
  const float coupling[6] = {1, 2, 3, 1, 2, 3};
  for (int i = 0; i < 6; ++i) {
    const SweepInputs inputs = grid.inputsAt(base, i);
    EXPECT_EQ(inputs[SweepValue::DriveAmplitude], amplitude[i]) << i;
    EXPECT_EQ(inputs[SweepValue::Coupling], coupling[i]) << i;
    EXPECT_EQ(inputs[SweepValue::StepSize], 0.01f);
    EXPECT_EQ(inputs[SweepValue::RightVelocity], 3.0f);  // start-up value kept
  }
  EXPECT_EQ(grid.position(4), (std::vector<std::int64_t>{1, 1}));
}

TEST(SweepGrid, RefusesMalformedVary) {
  const char* cases[] = {
      "drive-amplitude",                           // no values
      "drive-amplitude=0:1",                       // no count
      "drive-amplitude=0:1:5:6",                   // too many parts
      "drive-amplitude=a:1:5",                     // not a number
      "drive-amplitude=0:1x:5",                    // trailing text
      "drive-amplitude=0:1:",                      // empty count
      "drive-amplitude=0:1:1",                     // COUNT 1 of two values
      "drive-amplitude=0:1:0",                     //
      "drive-amplitude=0:1:-3",                    //
      "drive-amplitude=0:1:2.5",                   //
      "drive-amplitude=0:1:100000001",             // above the point limit
      "drive-amplitude=0:1:99999999999999999999",  // would overflow when read
      "amplitude=0:1:5",                           // unknown name
      "=0:1:5",                                    //
  };
  for (const char* text : cases) {
    EXPECT_THROW(parseVary(text), SweepUsageError) << text;
  }
  try {
    parseVary("drive-amplitud=0:1:5");
    FAIL();
  } catch (const SweepUsageError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("unknown value \"drive-amplitud\""), std::string::npos) << message;
    EXPECT_NE(message.find("left-velocity"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
}

TEST(SweepGrid, RefusesGridsOutsideTheRules) {
  struct Case {
    std::vector<const char*> varies;
    const char* says;
  };
  const Case cases[] = {
      {{"coupling=0:6:4"}, "point 3 is 6"},        // last point beyond 5
      {{"coupling=-1:5:4"}, "point 0 is -1"},      // first point below 0
      {{"right-friction=0:1.5:3"}, "point 2"},     //
      {{"step-size=0:1:3"}, "point 0 is 0"},       // must be above 0
      {{"right-velocity=-10.5:10:3"}, "point 0"},  //
      {{"left-velocity=-10:10.01:3"}, "point 2"},  //
      {{"right-angle=0:1E39:3"}, "beyond the float range"},
      {{"drive-frequency=1:1:3"}, "same value"},           // FROM = TO
      {{"drive-frequency=1:1.00000001:3"}, "same value"},  // the same as floats
      {{"coupling=0:1:3", "coupling=1:2:3"}, "twice"},
      {{"coupling=0:1:10001", "drive-amplitude=0:1:10000"}, "more than 100000000"},
      {{}, "once or twice"},
      {{"coupling=0:1:3", "drive-amplitude=0:1:3", "step-size=0.1:1:3"}, "once or twice"},
  };
  for (const Case& c : cases) {
    SweepGrid grid;
    for (const char* text : c.varies) grid.axes.push_back(parseVary(text));
    try {
      checkGrid(grid);
      ADD_FAILURE() << "accepted: " << c.says;
    } catch (const SweepUsageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
}

// One point needs no made-up range: COUNT 1 with FROM = TO, or a list of values, each
// stored as the model stores a value, in the order given.
TEST(SweepGrid, ListsAndSingleValuesAreAxesOfTheirOwnPoints) {
  const GridAxis one = parseVary("coupling=0.3:0.3:1");
  EXPECT_EQ(one.count, 1);
  EXPECT_EQ(one.at(0), 0.3f);
  EXPECT_NO_THROW(checkGrid(gridOf({"coupling=0.3:0.3:1"})));

  const GridAxis list = parseVary("drive-amplitude=1.5,0.1,0.7");
  ASSERT_EQ(list.count, 3);
  EXPECT_FALSE(list.even());
  EXPECT_EQ(list.at(0), 1.5f);
  EXPECT_EQ(list.at(1), 0.1f);  // as a float: the program model's
  EXPECT_EQ(list.at(2), 0.7f);
  EXPECT_EQ(list.lowest(), 0.1f);
  EXPECT_EQ(list.highest(), 1.5f);
  const GridAxis ode = parseVary("drive-amplitude=0.1,0.7", LabModel::Ode);
  EXPECT_EQ(ode.at(0), 0.1);  // the double, in the ode model
  EXPECT_EQ(parseVary("drive-amplitude=0.25").count, 1);

  // A map of a list and a range, the last axis fastest; the largest value is the list's
  // highest, wherever it stands.
  const SweepGrid grid = gridOf({"coupling=0.2,0.1", "drive-frequency=0.5:1.5:3"});
  EXPECT_EQ(grid.points(), 6);
  EXPECT_EQ(grid.inputsAt(SweepInputs{}, 3)[SweepValue::Coupling], 0.1f);
  EXPECT_EQ(grid.largest(SweepInputs{}, SweepValue::Coupling), 0.2f);
  EXPECT_NO_THROW(checkGrid(grid));

  const struct {
    const char* text;
    const char* says;
  } refused[] = {
      {"coupling=0.1:0.2:1", "COUNT 1"},  // which of the two?
      {"coupling=0.1,,0.2", "value 2"},
      {"coupling=0.1,x", "value 2"},
      {"coupling=0.1,0.2,", "value 3"},
  };
  for (const auto& c : refused) {
    try {
      parseVary(c.text);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const SweepUsageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
  // A list's values are held to the value's range as a range's points are.
  EXPECT_THROW(checkGrid(gridOf({"coupling=0.1,9"})), SweepUsageError);
}

TEST(SweepGrid, AcceptsGridsOnTheRangesEnds) {
  const char* cases[] = {"coupling=0:5:11",          "right-friction=1:0:3",
                         "right-velocity=-10:10:5",  "drive-amplitude=0:100:2",
                         "right-angle=-1E30:1E30:3", "step-size=0.001:0.1:4"};
  for (const char* text : cases) {
    EXPECT_NO_THROW(checkGrid(gridOf({text}))) << text;
  }
  EXPECT_NO_THROW(checkGrid(gridOf({"coupling=0:1:10000", "drive-amplitude=0:1:10000"})));
}

TEST(SweepValues, ReadsFixedValuesAsTheDialogStoresThem) {
  EXPECT_EQ(readSweepValue(SweepValue::Coupling, "0.3"), 0.3f);
  EXPECT_EQ(readSweepValue(SweepValue::RightAngle, "-7.5"), -7.5f);
  EXPECT_EQ(readSweepValue(SweepValue::StepSize, "1E-3"), 0.001f);
  const std::pair<SweepValue, const char*> refused[] = {
      {SweepValue::Coupling, "5.1"},     {SweepValue::LeftFriction, "-0.1"},
      {SweepValue::StepSize, "0"},       {SweepValue::RightVelocity, "11"},
      {SweepValue::DriveAmplitude, "x"}, {SweepValue::DriveFrequency, ""},
      {SweepValue::LeftAngle, "1E40"},   {SweepValue::Coupling, "1 2"},
  };
  for (const auto& [value, text] : refused) {
    try {
      readSweepValue(value, text);
      ADD_FAILURE() << text;
    } catch (const SweepUsageError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind(std::string("--") + infoOf(value).option, 0), 0u) << message;
      EXPECT_NE(message.find(infoOf(value).accepted), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace pendula::lab
