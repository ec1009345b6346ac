// The named presets' table, as other programs read it (the command line,
// the plug-in bundle): sixteen raw values in range, switches at exactly 0
// or 1, names fit for a command line, and "default" the table's defaults.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "params/named_presets.h"

namespace corvane {
namespace {

TEST(NamedPresets, EveryEntryIsUsableAsIs) {
  std::set<std::string> names;
  for (const TNamedPreset& preset : kNamedPresets) {
    const std::string name = preset.name;
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second) << "names are unique";
    EXPECT_FALSE(name.empty());
    for (char c : name)
      EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '-') << "lower case words joined by '-'";
    EXPECT_EQ(std::string(preset.description).find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(FindNamedPreset(name), &preset);
    for (const TParameterInfo& p : kParameters) {
      const float v = preset.values[static_cast<std::size_t>(p.index)];
      EXPECT_GE(v, 0.0f) << p.name;
      EXPECT_LE(v, 1.0f) << p.name;
      if (p.kind == ParamKind::Switch) {
        EXPECT_TRUE(v == 0.0f || v == 1.0f) << p.name;
      }
    }
  }
  EXPECT_EQ(FindNamedPreset("Karaoke"), nullptr);
  EXPECT_EQ(FindNamedPreset(""), nullptr);
}

TEST(NamedPresets, DefaultHoldsTheTablesDefaults) {
  const TNamedPreset* preset = FindNamedPreset("default");
  ASSERT_NE(preset, nullptr);
  for (const TParameterInfo& p : kParameters) {
    EXPECT_EQ(preset->values[static_cast<std::size_t>(p.index)], p.defaultValue) << p.name;
  }
}

}  // namespace
}  // namespace corvane
