/*
 * Checks the low-level platform helpers through their public calls: the floating-point control
 * word and exception flags, parsing of braced GUID text, the bounded diagnostic queue, the shared
 * and private linear congruential generators, and saturating float-to-integer conversion. Several
 * tests touch process-wide state (the default control word, the diagnostic queue, the shared
 * random state), so each one resets or seeds that state before it checks anything.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/float_convert.h"
#include "platform/fp_mask.h"
#include "platform/guid_text.h"
#include "platform/random.h"

using namespace corvane::platform;

TEST(FloatingPointMask, OrsTheMaskIntoTheDefaultWordAndClearsFlags) {
  // Reset first so the expected words do not depend on whether an earlier test has already applied
  // the mask.
  ResetDefaultControlWordForTesting();
  EXPECT_EQ(DefaultControlWord(), 0x1332);
  volatile double zero = 0.0;
  // volatile keeps the division at run time, so the flag is really set before
  // ApplyFloatingPointMask has to clear it.
  volatile double x = 1.0 / zero;  // raises the divide-by-zero flag
  (void)x;
  ApplyFloatingPointMask();
  EXPECT_EQ(DefaultControlWord(), 0x133F);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  // A second application leaves the word unchanged, since ORing the same mask again sets no new
  // bit.
  ApplyFloatingPointMask();
  EXPECT_EQ(DefaultControlWord(), 0x133F);
}

TEST(GuidText, ParsesTheRegistryFormIntoLittleEndianFields) {
  const auto g = ParseGuidText("{00112233-4455-6677-8899-AABBCCDDEEFF}");
  ASSERT_TRUE(g);
  // The first three groups are stored byte-reversed (00112233 becomes 33 22 11 00 and 4455 becomes
  // 55 44), while the last two groups keep their text order.
  const GuidBytes expected = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                              0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_EQ(*g, expected);
  // Lower-case hex digits are accepted as well.
  EXPECT_TRUE(ParseGuidText("{0f5c7776-5428-41fa-9723-8bf03b7f8223}"));
}

TEST(GuidText, RefusesMalformedText) {
  // Each entry breaks one rule: empty text, braces only, no braces, eleven or thirteen digits in
  // the last group, an underscore for a dash, a non-hex 'G', parentheses for braces, and a dash
  // moved inside the fourth group.
  for (const char* bad :
       {"", "{}", "00112233-4455-6677-8899-AABBCCDDEEFF", "{00112233-4455-6677-8899-AABBCCDDEEF}",
        "{00112233-4455-6677-8899-AABBCCDDEEFFF}", "{00112233-4455-6677-8899_AABBCCDDEEFF}",
        "{0011223G-4455-6677-8899-AABBCCDDEEFF}", "(00112233-4455-6677-8899-AABBCCDDEEFF)",
        "{00112233-4455-6677-88-99AABBCCDDEEFF}"}) {
    EXPECT_FALSE(ParseGuidText(bad)) << bad;
  }
}

TEST(Diagnostics, RecordsWithoutBlockingAndDrainsInOrder) {
  ResetDiagnosticsForTesting();
  // nullptr, not an empty string, marks that nothing has been reported yet.
  EXPECT_EQ(LastDiagnostic(), nullptr);
  ReportDiagnostic("error 1");
  ReportDiagnostic("error 2");
  EXPECT_EQ(DiagnosticCount(), 2u);
  EXPECT_STREQ(LastDiagnostic(), "error 2");
  std::vector<std::string> seen;
  // The drain hands messages over oldest first and returns how many were dropped, here none.
  EXPECT_EQ(DrainDiagnostics([&](const char* m) { seen.emplace_back(m); }), 0u);
  EXPECT_EQ(seen, (std::vector<std::string>{"error 1", "error 2"}));
  seen.clear();
  DrainDiagnostics([&](const char* m) { seen.emplace_back(m); });
  // A drained queue stays empty until something new is reported.
  EXPECT_TRUE(seen.empty());
  for (int i = 0; i < 300; ++i) ReportDiagnostic("flood");
  // 300 reports against a queue that keeps 256 leave 44 dropped; the drain returns that count and
  // delivers the 256 it kept.
  EXPECT_EQ(DrainDiagnostics([&](const char* m) { seen.emplace_back(m); }), 44u);
  EXPECT_EQ(seen.size(), 256u);
}

TEST(Random, FollowsTheLinearCongruentialSequence) {
  SetRandomState(0);
  // From seed 0 the state becomes 0 * 134775813 + 1 = 1, and a draw scaled to n = 0 is 0 whatever
  // the state.
  EXPECT_EQ(Random(0), 0u);  // state 1
  EXPECT_EQ(RandomState(), 1u);
  // state 1 * 134775813 + 1 = 134775814; high 32 bits of 134775814 * 100
  EXPECT_EQ(Random(100), static_cast<std::uint32_t>((134775814ull * 100) >> 32));
  const std::uint32_t s = RandomState() * 134775813u + 1u;
  // RandomReal advances the state the same way and divides the new state by 2^32, giving a value
  // in [0, 1).
  EXPECT_DOUBLE_EQ(RandomReal(), s / 4294967296.0);
  // Even at the largest state, results must stay below their bounds.
  SetRandomState(0xFFFFFFFFu);
  EXPECT_LT(Random(10), 10u);
  EXPECT_LT(RandomReal(), 1.0);
}

TEST(Random, APrivateGeneratorDrawsWhatTheSharedOneWouldAndLeavesItAlone) {
  // Results of Random and RandomReal are both kept as doubles, so one vector can compare the whole
  // interleaved sequence.
  for (std::uint32_t seed : {0u, 1u, 0xC0FFEEu, 0xFFFFFFFFu}) {
    SetRandomState(seed);
    std::vector<double> shared;
    for (std::uint32_t n : {0u, 1u, 15u, 101u, 0xFFFFFFFFu}) {
      shared.push_back(Random(n));
      shared.push_back(RandomReal());
    }
    const std::uint32_t sharedEnd = RandomState();

    // Moving the shared state to 777 first shows that the private generator neither reads nor
    // advances it.
    SetRandomState(777);
    TRandomGenerator own(seed);
    EXPECT_EQ(own.State(), seed);
    std::vector<double> mine;
    for (std::uint32_t n : {0u, 1u, 15u, 101u, 0xFFFFFFFFu}) {
      mine.push_back(own.Random(n));
      mine.push_back(own.RandomReal());
    }
    EXPECT_EQ(mine, shared) << seed;
    EXPECT_EQ(own.State(), sharedEnd) << seed;
    EXPECT_EQ(RandomState(), 777u) << seed;
  }
}

TEST(Random, ConcurrentDrawsAreNeitherLostNorRepeated) {
  SetRandomState(12345);
  constexpr int kPerThread = 20000;
  std::vector<std::uint32_t> a(kPerThread), b(kPerThread);
  std::thread t1([&] {
    // Each draw is the new state over 2^32, so multiplying back recovers the state as an exact
    // integer.
    for (auto& x : a) x = static_cast<std::uint32_t>(RandomReal() * 4294967296.0);
  });
  std::thread t2([&] {
    for (auto& x : b) x = static_cast<std::uint32_t>(RandomReal() * 4294967296.0);
  });
  t1.join();
  t2.join();
  std::set<std::uint32_t> drawn(a.begin(), a.end());
  drawn.insert(b.begin(), b.end());
  std::set<std::uint32_t> expected;
  std::uint32_t s = 12345;
  // Rebuilds the 40000 states that follow 12345; a lost update would repeat a state and leave the
  // last ones unreached, so both the sets and the final state must match.
  for (int i = 0; i < 2 * kPerThread; ++i) expected.insert(s = s * 134775813u + 1u);
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(RandomState(), s);
}

TEST(FloatConvert, RoundsHalvesToEvenAndSaturates) {
  struct Case {
    double in;
    std::int32_t round, trunc;
  };
  // Halves round to the even neighbour (0.5 to 0, 2.5 to 2, -1.5 to -2); values out of range and
  // infinity saturate to the int32 limits, and NaN gives 0.
  const Case cases[] = {
      {0.5, 0, 0},
      {1.5, 2, 1},
      {2.5, 2, 2},
      {-0.5, 0, 0},
      {-1.5, -2, -1},
      {-2.7, -3, -2},
      {4915.2, 4915, 4915},
      {1e30, 2147483647, 2147483647},
      {-1e30, -2147483647 - 1, -2147483647 - 1},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0},
      {std::numeric_limits<double>::infinity(), 2147483647, 2147483647},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToInt(c.in), c.round) << c.in;
    EXPECT_EQ(TruncToInt(c.in), c.trunc) << c.in;
  }
  // The 64-bit variant reports failure instead of saturating: 1e19 is above the int64 maximum, and
  // NaN fails too, while -3.5 rounds to the even -4.
  EXPECT_FALSE(TryRoundToInt64(1e19));
  EXPECT_FALSE(TryRoundToInt64(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(TryRoundToInt64(-3.5), -4);
}
