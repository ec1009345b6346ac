// Test helper: two channels of reproducible uniform noise in -amplitude..amplitude.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

struct StereoSignal {
  std::vector<float> left, right;
};

inline StereoSignal StereoNoise(std::size_t n, unsigned seed, float amplitude) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  StereoSignal s{std::vector<float>(n), std::vector<float>(n)};
  for (std::size_t i = 0; i < n; ++i) {
    s.left[i] = dist(gen);
    s.right[i] = dist(gen);
  }
  return s;
}
