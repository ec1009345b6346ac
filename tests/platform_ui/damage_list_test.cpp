/*
 * Checks the damage list, which collects invalid rectangles and keeps them as a small set in which
 * no two overlap or share part of an edge. Additions that overlap or share an edge merge into
 * their union, repeatedly until nothing meets, and when too many rectangles remain the cheapest
 * pair is merged. A table of worked cases pins down the merging, a second test covers bounds,
 * coverage, taking and clearing, and a seeded random test checks the rules over many additions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "platform/random.h"
#include "platform/ui/raster/damage_list.h"

using namespace corvane::platform;

namespace {

// Sorting by top, left, bottom and right makes the comparison independent of the order in which
// the list keeps its rectangles.
std::vector<TRect> Sorted(std::vector<TRect> rects) {
  std::sort(rects.begin(), rects.end(), [](const TRect& a, const TRect& b) {
    return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
  });
  return rects;
}

// The area is 64-bit so that sums of areas cannot overflow int.
std::int64_t Area(const TRect& r) { return static_cast<std::int64_t>(r.Width()) * r.Height(); }

}  // namespace

TEST(DamageList, MergesWhatMeetsAndKeepsApartWhatDoesNot) {
  struct Case {
    std::string what;
    std::vector<TRect> added;
    std::vector<TRect> expected;  // sorted by top, then left
  };
  // Rectangles are written as left, top, right, bottom, with right and bottom exclusive, so {10,
  // 8, 14, 20} shares x 10 for rows 8 to 10 with {0, 0, 10, 10} and merges with it, while {10, 10,
  // 14, 14} touches only the corner. In the ninth-rectangle case, the last pair's union is 8 x 2 =
  // 16 pixels, against 24 for any pair 10 apart. In the forced case, the first two give {0, 0, 10,
  // 4}, the smallest union at 40 pixels, which then shares the edge at y 4 with {4, 4, 6, 7} and
  // takes it in.
  const std::vector<Case> cases = {
      {"empty rectangles add nothing", {{5, 5, 5, 9}, {3, 3, 1, 8}, {}}, {}},
      {"one inside another adds nothing", {{0, 0, 10, 10}, {2, 2, 4, 4}}, {{0, 0, 10, 10}}},
      {"a larger one swallows a smaller", {{2, 2, 4, 4}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
      {"overlapping: their union", {{0, 0, 10, 10}, {5, 5, 20, 12}}, {{0, 0, 20, 12}}},
      {"sharing part of an edge: their union", {{0, 0, 10, 10}, {10, 8, 14, 20}}, {{0, 0, 14, 20}}},
      {"meeting at a corner only: apart",
       {{0, 0, 10, 10}, {10, 10, 14, 14}},
       {{0, 0, 10, 10}, {10, 10, 14, 14}}},
      {"a gap of one pixel: apart",
       {{0, 0, 10, 10}, {11, 0, 14, 10}},
       {{0, 0, 10, 10}, {11, 0, 14, 10}}},
      {"a bridge joins two", {{0, 0, 4, 4}, {20, 0, 24, 4}, {3, 1, 21, 2}}, {{0, 0, 24, 4}}},
      // The union of the first and the last reaches the third: merging goes
      // on until nothing meets.
      {"a growing union absorbs in turn",
       {{0, 0, 10, 10}, {30, 0, 40, 10}, {15, 5, 17, 7}, {5, 0, 16, 2}},
       {{0, 0, 17, 10}, {30, 0, 40, 10}}},
      {"a growing union absorbs in turn, all of them",
       {{0, 0, 10, 10}, {30, 0, 40, 10}, {15, 5, 17, 7}, {5, 0, 31, 2}},
       {{0, 0, 40, 10}}},
      // Nine 2 x 2 squares on a row, 10 apart except the last, 4 from its
      // neighbour: that pair costs the least to merge.
      {"a ninth rectangle merges the cheapest pair",
       {{0, 0, 2, 2},
        {10, 0, 12, 2},
        {20, 0, 22, 2},
        {30, 0, 32, 2},
        {40, 0, 42, 2},
        {50, 0, 52, 2},
        {60, 0, 62, 2},
        {70, 0, 72, 2},
        {76, 0, 78, 2}},
       {{0, 0, 2, 2},
        {10, 0, 12, 2},
        {20, 0, 22, 2},
        {30, 0, 32, 2},
        {40, 0, 42, 2},
        {50, 0, 52, 2},
        {60, 0, 62, 2},
        {70, 0, 78, 2}}},
      // Merging the cheapest pair may make it meet a third.
      {"a forced merge absorbs what it then meets",
       {{0, 0, 4, 4},
        {6, 0, 10, 4},
        {4, 4, 6, 7},
        {100, 0, 101, 1},
        {200, 0, 201, 1},
        {300, 0, 301, 1},
        {400, 0, 401, 1},
        {500, 0, 501, 1},
        {600, 0, 601, 1}},
       {{0, 0, 10, 7},
        {100, 0, 101, 1},
        {200, 0, 201, 1},
        {300, 0, 301, 1},
        {400, 0, 401, 1},
        {500, 0, 501, 1},
        {600, 0, 601, 1}}},
  };
  for (const Case& c : cases) {
    TDamageList list;
    for (const TRect& r : c.added) list.Add(r);
    const std::vector<TRect> got = Sorted(list.Rects());
    // Asserting on the size first keeps the loop below from indexing past either vector.
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i], c.expected[i])
          << c.what << ", rectangle " << i << ": " << got[i].left << "," << got[i].top << ","
          << got[i].right << "," << got[i].bottom;
    }
  }
}

TEST(DamageList, BoundsCoversTakeAndClear) {
  TDamageList list;
  EXPECT_TRUE(list.Empty());
  EXPECT_TRUE(list.Bounds().Empty());
  list.Add({0, 0, 2, 2});
  list.Add({50, 40, 52, 43});
  // Bounds is the union of all kept rectangles, yet the two stay separate in the list, as
  // Covers(20, 20) confirms.
  EXPECT_EQ(list.Bounds(), (TRect{0, 0, 52, 43}));
  EXPECT_TRUE(list.Covers(1, 1));
  EXPECT_TRUE(list.Covers(51, 42));
  EXPECT_FALSE(list.Covers(2, 1));    // right and bottom are outside
  EXPECT_FALSE(list.Covers(20, 20));  // inside the bounds, between the two
  // Take hands over the rectangles and leaves the list empty.
  const std::vector<TRect> taken = list.Take();
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_TRUE(list.Empty());
  EXPECT_FALSE(list.Covers(1, 1));
  list.Add({0, 0, 2, 2});
  list.Clear();
  EXPECT_TRUE(list.Empty());
}

// Many random rectangles: at most kMaxRects remain, none meets another, and
// every pixel added stays covered.
TEST(DamageList, RandomAdditionsKeepTheRulesAndCoverEverything) {
  TRandomGenerator random(99);
  for (int round = 0; round < 40; ++round) {
    TDamageList list;
    std::vector<TRect> added;
    // Counts from 1 to 30, and rectangles 1 to 8 wide and high starting at 0 to 59, come from a
    // seeded generator, so every run checks the same 40 rounds.
    const int count = 1 + static_cast<int>(random.Random(30));
    for (int i = 0; i < count; ++i) {
      const int x = static_cast<int>(random.Random(60));
      const int y = static_cast<int>(random.Random(60));
      const TRect r{x, y, x + 1 + static_cast<int>(random.Random(8)),
                    y + 1 + static_cast<int>(random.Random(8))};
      added.push_back(r);
      list.Add(r);
    }
    const std::vector<TRect>& rects = list.Rects();
    ASSERT_LE(rects.size(), TDamageList::kMaxRects);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      total += Area(rects[i]);
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        const TRect& a = rects[i];
        const TRect& b = rects[j];
        const int spanX = std::min(a.right, b.right) - std::max(a.left, b.left);
        const int spanY = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
        // A pair passes if a gap separates it on either axis, or if it meets at a single corner;
        // any overlap or shared length of edge fails.
        EXPECT_TRUE(spanX < 0 || spanY < 0 || (spanX == 0 && spanY == 0)) << "round " << round;
      }
    }
    for (const TRect& r : added) {
      for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) ASSERT_TRUE(list.Covers(x, y)) << "round " << round;
      }
    }
    // Kept rectangles never overlap, so their areas add up to no more than the area of the bounds.
    EXPECT_LE(total, Area(list.Bounds()));
  }
}
