// `corvane process --map`: a picture of the requested size whose colours
// follow what the effect did to a mix whose answer is known, a tone in the
// centre (the same in both channels) and a tone in the left channel only,
// and, with refinement, what the refined output's mask did;
// and the refusals that keep the picture from replacing anything it should
// not.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>

#include "support/cli_harness.h"
#include "separation/map_picture.h"
#include "platform/ui/raster/png_file.h"

namespace corvane::clitest {
namespace {

constexpr int kRate = 44100;
constexpr double kCentreHz = 1000.0;
constexpr double kSideHz = 3000.0;

Audio CentreAndSideTones(std::int64_t frames) {
  Audio a{kRate, 2, 0, std::vector<float>(static_cast<std::size_t>(2 * frames))};
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double centre = 0.3 * std::sin(2 * std::numbers::pi * kCentreHz * t);
    const double side = 0.3 * std::sin(2 * std::numbers::pi * kSideHz * t);
    a.samples[static_cast<std::size_t>(2 * i)] = static_cast<float>(centre + side);
    a.samples[static_cast<std::size_t>(2 * i + 1)] = static_cast<float>(centre);
  }
  return a;
}

// Orange says "the share" (removed in Remove, kept in Isolate) is high, blue
// that it is low; bright says the input was loud there.
enum class Hue { kHigh, kLow };

void ExpectHue(platform::TColor c, Hue hue, const std::string& what) {
  const int r = platform::RedOf(c);
  const int b = platform::BlueOf(c);
  EXPECT_GT(std::max(r, b), 150) << what << ": a loud cell is bright (" << r << ", " << b << ")";
  if (hue == Hue::kHigh) {
    EXPECT_GT(r, b + 80) << what << " should be orange";
  } else {
    EXPECT_GT(b, r + 80) << what << " should be blue";
  }
}

struct MapCase {
  const char* mode;
  int width;
  int height;
  Hue centre;           // the centre tone's row
  Hue side;             // the side tone's row
  bool refine = false;  // the map of the refined output, whose mask it shows
};

class Map : public testing::TestWithParam<MapCase> {};

TEST_P(Map, SizeAndColoursFollowTheSeparation) {
  const MapCase c = GetParam();
  ScratchDir dir;
  WriteAudio(dir / "tones.wav", CentreAndSideTones(2 * kRate), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
  const RunResult run = RunCorvane({"process", dir / "tones.wav", "-o", dir / "out.wav", "--mode",
                                    c.mode, "--map", dir / "map.png", "--map-size", size,
                                    "--preset", "default", "--refine", c.refine ? "on" : "off"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("; refined; ") != std::string::npos, c.refine) << run.err;
  EXPECT_NE(run.err.find("map " + dir / "map.png"), std::string::npos) << run.err;

  platform::TBitmap picture;
  ASSERT_TRUE(platform::LoadPng(dir / "map.png", picture));
  EXPECT_EQ(picture.Width(), c.width);
  EXPECT_EQ(picture.Height(), c.height);

  const cli::MapLayout layout = cli::LayOutMap(c.width, c.height);
  cli::MapCells cells;
  cells.columns = layout.plot.Width();
  cells.rows = layout.plot.Height();
  cells.highHz = kRate / 2.0;
  // Across the middle of the plot, away from the fades at both ends.
  for (double share : {0.3, 0.5, 0.7}) {
    const int x = layout.plot.left + static_cast<int>(share * layout.plot.Width());
    ExpectHue(picture.Pixel(x, cli::MapRowOf(layout, cells, kCentreHz)), c.centre,
              "the centre tone");
    ExpectHue(picture.Pixel(x, cli::MapRowOf(layout, cells, kSideHz)), c.side, "the side tone");
    // Where neither tone is, the input is silent: dark.
    const platform::TColor quiet = picture.Pixel(x, cli::MapRowOf(layout, cells, 200.0));
    EXPECT_LT(platform::RedOf(quiet) + platform::GreenOf(quiet) + platform::BlueOf(quiet), 60);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Map,
    testing::Values(
        MapCase{"remove", 800, 400, Hue::kHigh, Hue::kLow},    // centre removed, side kept
        MapCase{"isolate", 1200, 600, Hue::kHigh, Hue::kLow},  // centre kept, side dropped
        MapCase{"remove", 800, 400, Hue::kHigh, Hue::kLow, true},
        MapCase{"isolate", 1200, 600, Hue::kHigh, Hue::kLow, true}),
    [](const auto& info) {
      return std::string(info.param.mode) + (info.param.refine ? "_refined" : "");
    });

// The picture never replaces the input, the output or an existing file
// without --force, and names one picture for one input; each refusal comes
// before any processing.
TEST(MapRefusals, NothingIsReplacedOrProcessed) {
  ScratchDir dir;
  WriteAudio(dir / "a.wav", CentreAndSideTones(kRate / 4), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  WriteAudio(dir / "b.wav", CentreAndSideTones(kRate / 4), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  WriteText(dir / "taken.png", "not a picture");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{dir / "a.wav", dir / "b.wav", "--out-dir", dir / "out", "--map", dir / "m.png"},
       2,
       "single input"},
      {{dir / "a.wav", "-o", dir / "out.wav", "--map", dir / "a.wav", "--force"},
       2,
       "the input or the output"},
      {{dir / "a.wav", "-o", dir / "out.wav", "--map", dir / "out.wav"},
       2,
       "the input or the output"},
      {{dir / "a.wav", "-o", dir / "out.wav", "--map", dir / "m.png", "--map-size", "100x50"},
       2,
       "picture size"},
      {{dir / "a.wav", "-o", dir / "out.wav", "--map", dir / "m.png", "--map-size", "wide"},
       2,
       "picture size"},
      {{dir / "a.wav", "-o", dir / "out.wav", "--map", dir / "taken.png"}, 1, "already exists"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"process", "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunCorvane(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.message << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(dir / "out.wav")) << c.message;
    EXPECT_FALSE(Exists(dir / "m.png")) << c.message;
  }
  EXPECT_EQ(ReadText(dir / "taken.png"), "not a picture");
  EXPECT_EQ(ReadAudio(dir / "a.wav").Frames(), kRate / 4);
}

}  // namespace
}  // namespace corvane::clitest
