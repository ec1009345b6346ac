// The recipe of the refinement stage's mask (spectral_refiner.h): how the
// short-time powers of the input and of the effect's two estimates (its
// Remove output, an estimate of the accompaniment, and its Isolate output,
// an estimate of the vocal) become a gain per time-frequency cell for the
// output's own part. One recipe per mode, found on the tuning set of the
// test collection (tools/collection/tune_refine.py) and judged on the sets
// it never saw (docs/presets.md). Any thread: plain values.
#pragma once

namespace corvane::cli {

struct RefineRecipe {
  enum class Kind {
    // Every cell gets `floor` (the identities of the stage: 1 gives the
    // input back, 0 silence).
    kConstant,
    // The own estimate's power over the input's: the effect's own gain per
    // cell, seen at the stage's resolution.
    kGain,
    // The own estimate's power over the sum of both estimates' powers (the
    // other one weighted by `bias`), each raised to `exponent`: a Wiener
    // mask with the effect's two outputs as the powers of the two parts.
    kRatio,
  };
  Kind kind = Kind::kConstant;
  // True: the mask is that of an Isolate output (the vocal is the own
  // part); false: of a Remove output (the accompaniment is).
  bool isolate = false;
  // Powers are averaged over 2 * bins + 1 neighbouring bins and 2 * frames
  // + 1 neighbouring frames (centred: the stage looks `frames` frames
  // ahead) before they are compared.
  int smoothBins = 0;
  int smoothFrames = 0;
  // One mask for both channels, from the sum of their powers, or one per
  // channel.
  bool shareChannels = false;
  float exponent = 1.0f;  // kRatio: the powers are raised to this
  float bias = 1.0f;      // kRatio: the weight of the other estimate's power
  // The gain is raised to `shape`, then lifted to at least `floor`:
  // floor + (1 - floor) * gain^shape.
  float shape = 1.0f;
  float floor = 0.0f;

  bool NeedsRemove() const { return kind == Kind::kRatio || (kind == Kind::kGain && !isolate); }
  bool NeedsIsolate() const { return kind == Kind::kRatio || (kind == Kind::kGain && isolate); }

  static RefineRecipe Constant(float gain) {
    RefineRecipe r;
    r.kind = Kind::kConstant;
    r.floor = gain;
    return r;
  }
};

// Whether `corvane process` refines files when neither --refine nor the
// preset says.
inline constexpr bool kRefineFilesByDefault = true;

// The recipe `corvane process --refine on` uses for an output of this mode.
RefineRecipe RefineRecipeFor(bool isolate);

}  // namespace corvane::cli
