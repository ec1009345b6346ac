// Pixel-exact comparison of a rendered picture with a golden PNG file. With
// CORVANE_UPDATE_GOLDEN set in the environment the golden file is rewritten
// instead (look at it before committing). On a difference the picture
// drawn is saved beside the test's temporary files and named in the failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/raster/bitmap.h"
#include "platform/ui/raster/png_file.h"

namespace corvane::test {

inline void ExpectMatchesGolden(const platform::TBitmap& actual, const std::string& dir,
                                const std::string& name) {
  const std::string path = dir + "/" + name;
  if (std::getenv("CORVANE_UPDATE_GOLDEN")) {
    ASSERT_TRUE(platform::SavePng(actual, path)) << path;
    GTEST_SKIP() << "rewrote " << path;
  }
  platform::TBitmap golden;
  ASSERT_TRUE(platform::LoadPng(path, golden)) << "missing " << path;
  ASSERT_EQ(golden.Width(), actual.Width()) << name;
  ASSERT_EQ(golden.Height(), actual.Height()) << name;
  int differing = 0;
  for (int y = 0; y < actual.Height(); ++y) {
    for (int x = 0; x < actual.Width(); ++x) {
      if (golden.Pixel(x, y) != actual.Pixel(x, y)) ++differing;
    }
  }
  if (differing > 0) {
    const std::string out = testing::TempDir() + "actual_" + name;
    platform::SavePng(actual, out);
    ADD_FAILURE() << name << ": " << differing << " pixels differ; the picture drawn is " << out;
  }
}

}  // namespace corvane::test
