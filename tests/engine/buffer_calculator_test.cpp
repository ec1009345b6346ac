#include <gtest/gtest.h>

#include <vector>

#include "engine/buffer_calculator.h"
#include "platform/diagnostics.h"

using namespace corvane;

namespace {

struct Row {
  std::int32_t newStart, newCount, tailStart, tailLength;
};

struct LayoutCase {
  const char* name;
  std::int32_t blockLength;
  std::vector<Row> rows;  // frames 1..F
};

// N = 4096, overlap 1536, hop 2560.
const LayoutCase kLayouts[] = {
    // Two frames; the first carries 1741 samples from 819 so that the second,
    // cut at the block's end, is a whole frame long.
    {"Block4915", 4915, {{0, 2560, 819, 1741}, {2560, 2355, 3379, 1536}}},
    {"Block5120", 5120, {{0, 2560, 1024, 1536}, {2560, 2560, 3584, 1536}}},
    // The last frame takes the one remaining sample.
    {"Block5121", 5121, {{0, 2560, 1024, 1536}, {2560, 2560, 1025, 4095}, {5120, 1, 3585, 1536}}},
    // Shorter than the overlap: one frame, the carried stretch cut to the block.
    {"BelowOverlap", 1000, {{0, 1000, 0, 1000}}},
    // Shorter than a frame: the second frame's carried part is cut at the start.
    {"ShorterThanFrame", 3000, {{0, 2560, 0, 2560}, {2560, 440, 1464, 1536}}},
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class Layout : public ::testing::TestWithParam<LayoutCase> {};

}  // namespace

TEST_P(Layout, MatchesTheWorkedTables) {
  const LayoutCase& c = GetParam();
  tBufferCalculator calc;
  calc.Configure(c.blockLength, 4096, 1536);
  ASSERT_EQ(calc.FrameCount(), static_cast<std::int32_t>(c.rows.size()));
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    const auto f = static_cast<std::int32_t>(i + 1);
    SCOPED_TRACE(f);
    EXPECT_EQ(calc.NewStart(f), c.rows[i].newStart);
    EXPECT_EQ(calc.NewCount(f), c.rows[i].newCount);
    EXPECT_EQ(calc.TailStart(f), c.rows[i].tailStart);
    EXPECT_EQ(calc.TailLength(f), c.rows[i].tailLength);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, Layout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BufferCalculator, NewSamplesCoverEveryBlockPositionOnceAndTheLastFrameEndsAtTheBlockEnd) {
  tBufferCalculator calc;
  for (std::int32_t length = 1; length <= 3 * 4096; length += 37) {
    calc.Configure(length, 4096, 1536);
    std::int32_t next = 0;
    for (std::int32_t f = 1; f <= calc.FrameCount(); ++f) {
      ASSERT_EQ(calc.NewStart(f), next) << "L=" << length << " f=" << f;
      ASSERT_GT(calc.NewCount(f), 0);
      ASSERT_LE(calc.NewCount(f), 2560);
      if (f < calc.FrameCount()) {
        ASSERT_EQ(calc.NewCount(f), 2560);
      }
      next += calc.NewCount(f);
    }
    ASSERT_EQ(next, length);
  }
}

TEST(BufferCalculator, TablesGrowAtTheNineteenthFrameKeepingEarlierRows) {
  tBufferCalculator calc;
  EXPECT_EQ(calc.TableCapacity(), 20);
  calc.Configure(18 * 2560, 4096, 1536);
  EXPECT_EQ(calc.FrameCount(), 18);
  EXPECT_EQ(calc.TableCapacity(), 20);

  calc.Configure(19 * 2560, 4096, 1536);
  EXPECT_EQ(calc.FrameCount(), 19);
  EXPECT_EQ(calc.TableCapacity(), 40);
  for (std::int32_t f = 1; f <= 19; ++f) {
    EXPECT_EQ(calc.NewStart(f), (f - 1) * 2560);
    EXPECT_EQ(calc.NewCount(f), 2560);
  }
  EXPECT_EQ(calc.TailStart(18), 18 * 2560 - 1536);
  EXPECT_EQ(calc.TailStart(19), 19 * 2560 - 1536);

  // The tables never shrink.
  calc.Configure(100, 4096, 1536);
  EXPECT_EQ(calc.TableCapacity(), 40);
}

TEST(BufferCalculator, ReserveMakesRoomForEveryBlockUpToItsLength) {
  // Block lengths around the points where Configure would grow (18 and 19
  // hops, 38 and 39 hops) and the effect's longest piece (32 hops).
  for (const std::int32_t longest : {18 * 2560, 19 * 2560, 32 * 2560, 38 * 2560, 39 * 2560 - 7}) {
    tBufferCalculator calc;
    calc.Reserve(longest, 4096, 1536);
    const std::int32_t reserved = calc.TableCapacity();
    EXPECT_EQ(reserved % tBufferCalculator::kTableGrowth, 0) << longest;
    for (std::int32_t length = 1; length <= longest; length += 997) {
      calc.Configure(length, 4096, 1536);
    }
    calc.Configure(longest, 4096, 1536);
    EXPECT_EQ(calc.TableCapacity(), reserved) << longest;
    // No more than one step of rows beyond what the longest block needs.
    EXPECT_LT(reserved, calc.FrameCount() + 2 + tBufferCalculator::kTableGrowth) << longest;
  }
}

TEST(BufferCalculator, SameValuesLeaveTheTablesAloneAndIndicesAreChecked) {
  tBufferCalculator calc;
  EXPECT_EQ(calc.FrameCount(), 3);  // the placeholder layout: 200 in frames of 128, overlap 32
  calc.Configure(4915, 4096, 1536);
  calc.Configure(4915, 4096, 1536);
  EXPECT_EQ(calc.FrameCount(), 2);
  EXPECT_EQ(calc.TailLength(1), 1741);

  // A row outside the tables reads as 0 and is reported in words.
  platform::ResetDiagnosticsForTesting();
  EXPECT_EQ(calc.NewStart(1), 0);
  EXPECT_EQ(calc.NewStart(19), 0);
  EXPECT_EQ(platform::DiagnosticCount(), 0u);
  EXPECT_EQ(calc.NewStart(20), 0);
  EXPECT_EQ(calc.TailLength(-1), 0);
  EXPECT_EQ(platform::DiagnosticCount(), 2u);
  EXPECT_STREQ(platform::LastDiagnostic(), EngineStatusText(EngineStatus::kFrameRowOutOfRange));
}

TEST(BufferCalculator, RefusesFramesThatWouldNotAdvance) {
  tBufferCalculator calc;
  calc.Configure(4915, 4096, 1536);
  for (const std::int32_t overlap : {4096, 5000, -1}) {
    EXPECT_EQ(calc.Configure(4915, 4096, overlap), EngineStatus::kOverlapNotBelowFrame) << overlap;
  }
  // The last good layout stays.
  EXPECT_EQ(calc.BlockLength(), 4915);
  EXPECT_EQ(calc.FrameCount(), 2);
}
