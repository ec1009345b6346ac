#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <string>

#include "params/parameters.h"

using namespace corvane;

TEST(ParameterTable, IndicesNamesAndDefaults) {
  const float defaults[] = {0.0f, 0.5f, 1.0f, 0.25f, 1.0f, 0.2f, 0.6f, 0.6f,
                            0.6f, 0.0f, 0.5f, 0.25f, 0.2f, 0.3f, 0.3f, 0.3f};
  std::set<std::string> names;
  for (int i = 0; i < kParameterCount; ++i) {
    const TParameterInfo& p = kParameters[i];
    EXPECT_EQ(p.index, i);
    EXPECT_EQ(p.defaultValue, defaults[i]) << p.name;
    EXPECT_TRUE(names.insert(p.name).second) << "duplicate name " << p.name;
    EXPECT_EQ(FindParameter(p.name), &p);
  }
  EXPECT_EQ(FindParameter("gain"), nullptr);  // names are exact
  EXPECT_EQ(FindParameter(""), nullptr);
  for (int sw : {kParamMode, kParamEnableCentre, kParamEnableLifter}) {
    EXPECT_EQ(kParameters[sw].kind, ParamKind::Switch);
  }
}

TEST(ParameterTable, MappingsAtTheEndsAndDefaults) {
  struct Case {
    int index;
    double value;
    bool isolate;
    double expected;
    double tolerance;
  };
  const double pi = std::numbers::pi;
  const Case cases[] = {
      {kParamGain, 0.0, false, -20.0, 1e-12},
      {kParamGain, 0.5, false, 0.0, 1e-12},
      {kParamGain, 1.0, false, 20.0, 1e-12},
      {kParamBassCutoff, 0.0, false, 50.0, 1e-9},
      {kParamBassCutoff, 0.25, false, 100.0, 1e-9},
      {kParamBassCutoff, 1.0, false, 800.0, 1e-9},
      {kParamTrebleCutoff, 0.0, false, 2000.0, 1e-9},
      {kParamTrebleCutoff, 1.0, false, 32000.0, 1e-9},
      {kParamPhaseWindow, 0.0, false, pi / 256, 1e-12},
      {kParamPhaseWindow, 0.6, false, 0.341864, 1e-6},
      {kParamPhaseWindow, 1.0, false, pi, 1e-12},
      {kParamTrackLow, 0.0, false, 65.4, 1e-4},
      {kParamTrackLow, 0.5, false, 184.98, 1e-2},
      {kParamTrackLow, 1.0, false, 523.2, 1e-3},
      {kParamTrackRange, 0.0, false, 1.0, 1e-12},
      {kParamTrackRange, 1.0, false, 4.0, 1e-12},
      {kParamLongNodes, 0.3, false, -0.6, 1e-7},
      {kParamLongNodes, 0.3, true, 0.99526, 1e-5},
      {kParamTrackNode, 1.0, false, -2.0, 1e-12},
      {kParamShortNode, 1.0, true, 9.0, 1e-9},
      {kParamShortNode, 0.0, true, 0.0, 1e-12},
      {kParamMode, 0.5, false, 0.0, 0.0},
      {kParamMode, 0.51, false, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(kParameters[c.index].toEngine(c.value, c.isolate), c.expected, c.tolerance)
        << kParameters[c.index].name << " at " << c.value;
  }
  EXPECT_NEAR(GainFactorFromValue(0.0), 0.1, 1e-12);
  EXPECT_NEAR(GainFactorFromValue(1.0), 10.0, 1e-12);
  EXPECT_EQ(GainFactorFromValue(0.5), 1.0);
}

TEST(ParameterTable, FromEngineInvertsToEngine) {
  for (const TParameterInfo& p : kParameters) {
    if (p.kind == ParamKind::Switch) continue;
    for (bool isolate : {false, true}) {
      for (double v : {0.0, 0.13, 0.5, 0.9, 1.0}) {
        EXPECT_NEAR(p.fromEngine(p.toEngine(v, isolate), isolate), v, 1e-5)
            << p.name << " at " << v << (isolate ? " isolate" : " remove");
      }
    }
  }
}

// Every front shows a value through the table: in its unit at its
// precision, the seven knobs without a unit at their position; a shown
// value read back gives the raw value within that precision, the default
// and the ends as they are shown give exactly the default and the ends.
TEST(ParameterTable, ShownValuesReadBackAtTheirPrecision) {
  struct Case {
    int index;
    float raw;
    double shown;
  };
  const Case cases[] = {
      {kParamGain, 0.5f, 0.0},
      {kParamGain, 0.484375f, -0.625},
      {kParamBassCutoff, 0.25f, 100.0},
      {kParamBassCutoff, 0.1875f, 84.0},
      {kParamTrebleCutoff, 0.6875f, 13454.0},
      {kParamTrebleCutoff, 1.0f, 32000.0},
      {kParamPhaseWindow, 0.6f, 19.6},
      {kParamPhaseWindow, 0.0f, 0.7},
      {kParamPhaseWindow, 1.0f, 180.0},
      {kParamTrackLow, 0.5f, 185.0},
      {kParamTrackLow, 0.0f, 65.4},
      {kParamTrackRange, 0.25f, 1.75},
      {kParamCentreWidth, 0.340625f, 0.340625},
      {kParamLongNodes, 0.3f, 0.3},
      {kParamShortNode, 1.0f, 1.0},
      {kParamMode, 0.51f, 1.0},
      {kParamEnableLifter, 0.5f, 0.0},
  };
  for (const Case& c : cases) {
    const TParameterInfo& p = kParameters[c.index];
    EXPECT_EQ(DisplayValue(p, c.raw), c.shown) << p.name << " at " << c.raw;
  }
  // The default and the ends as shown give them exactly.
  for (const TParameterInfo& p : kParameters) {
    if (p.kind == ParamKind::Switch) continue;
    const TPortRange range = PortRangeOf(p);
    EXPECT_EQ(RawFromShown(p, range.defaultValue), p.defaultValue) << p.name;
    const float low = RawFromShown(p, range.minimum);
    const float high = RawFromShown(p, range.maximum);
    EXPECT_NEAR(std::min(low, high), 0.0f, 1e-6f) << p.name;
    EXPECT_NEAR(std::max(low, high), 1.0f, 1e-6f) << p.name;
    // Any knob position read back from its shown value, within the
    // precision shown: a tenth of a degree at the tight end of the phase
    // window is the coarsest.
    for (float raw = 0.0f; raw <= 1.0f; raw += 0.01f) {
      EXPECT_NEAR(RawFromShown(p, DisplayValue(p, raw)), raw, p.port.decimals < 0 ? 1e-5 : 2e-2)
          << p.name << " at " << raw;
    }
  }
  EXPECT_STREQ(UnitText(kParameters[kParamPhaseWindow].port.unit), "degrees");
  EXPECT_STREQ(UnitText(kParameters[kParamLongNodes].port.unit), "");
}

// The engine reads every stored value through its row's bounds: values in
// 0..1 pass unchanged in both modes, a value that is not finite reads as
// the default, a finite one past a bound reads as that bound, and at every
// finite bound the row's mapping is still finite (the bounds are where the
// mappings stop overflowing). The switches and indices outside the table
// pass through.
TEST(ParameterTable, EngineReadsEveryValueWithinItsRowsBounds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const TParameterInfo& p : kParameters) {
    for (bool isolate : {false, true}) {
      SCOPED_TRACE(std::string(p.name) + (isolate ? " isolate" : " remove"));
      const float low = isolate ? p.engine.isolateLow : p.engine.low;
      const float high = isolate ? p.engine.isolateHigh : p.engine.high;
      ASSERT_LE(low, 0.0f);
      ASSERT_GE(high, 1.0f);
      for (float v : {0.0f, 0.3f, 1.0f}) EXPECT_EQ(EngineValue(p.index, v, isolate), v);
      if (p.kind == ParamKind::Switch) {
        EXPECT_EQ(EngineValue(p.index, 1e30f, isolate), 1e30f);
        EXPECT_TRUE(std::isnan(EngineValue(p.index, nan, isolate)));
        continue;
      }
      EXPECT_EQ(EngineValue(p.index, nan, isolate), p.defaultValue);
      EXPECT_EQ(EngineValue(p.index, inf, isolate), p.defaultValue);
      EXPECT_EQ(EngineValue(p.index, 1e30f, isolate), std::isfinite(high) ? high : 1e30f);
      EXPECT_EQ(EngineValue(p.index, -1e30f, isolate), std::isfinite(low) ? low : -1e30f);
      for (float bound : {low, high}) {
        if (std::isfinite(bound)) {
          EXPECT_TRUE(std::isfinite(p.toEngine(bound, isolate))) << bound;
        }
      }
    }
  }
  EXPECT_EQ(EngineValue(-1, 7.0f, false), 7.0f);
  EXPECT_EQ(EngineValue(kParameterCount, 7.0f, true), 7.0f);
}
