// The recipe of the refinement stage's mask (spectral_refiner.h): how the
// short-time powers of the input and of the effect's two estimates (its
// Remove output, an estimate of the accompaniment, and its Isolate output,
// an estimate of the vocal) become a gain per time-frequency cell for the
// output's own part: the Remove estimate's for a Remove output, the Isolate
// estimate's for an Isolate output. One recipe per mode, found on the
// tuning set of the test collection and judged on the sets it never saw
// (docs/presets.md, tools/collection/tune_refine.py). Any thread: plain
// values.
#pragma once

namespace corvane::cli {

struct RefineRecipe {
  // Every cell gets `floor` instead (the stage's identities: 1 gives the
  // input back, 0 silence).
  bool constant = false;
  // True: the mask of an Isolate output (the vocal is the own part);
  // false: of a Remove output (the accompaniment is).
  bool isolate = false;
  // Powers are summed over 2 * smoothBins + 1 neighbouring bins and
  // 2 * smoothFrames + 1 neighbouring frames (centred: the stage looks
  // smoothFrames frames ahead) before they are compared.
  int smoothBins = 0;
  int smoothFrames = 0;
  // One mask for both channels, from the sums of their powers, or one per
  // channel.
  bool shareChannels = false;
  // The gain is a product of two factors:
  //   (own / input)^gainPower, the own estimate's power over the input's,
  //     at most 1: the effect's own gain per cell, at the stage's
  //     resolution;
  //   (own^exponent / (own^exponent + (bias * other)^exponent))^ratioPower:
  //     the own estimate's share of both estimates, a Wiener mask with the
  //     effect's two outputs as the powers of the two parts.
  // A factor whose power is 0 is left out (and its estimates not read).
  float gainPower = 0.0f;
  float ratioPower = 0.0f;
  float exponent = 1.0f;
  float bias = 1.0f;
  // Then raised to `shape` and lifted to at least `floor`:
  // floor + (1 - floor) * gain^shape.
  float shape = 1.0f;
  float floor = 0.0f;

  bool NeedsOwn() const { return !constant && (gainPower != 0.0f || ratioPower != 0.0f); }
  bool NeedsOther() const { return !constant && ratioPower != 0.0f; }
  bool NeedsRemove() const { return isolate ? NeedsOther() : NeedsOwn(); }
  bool NeedsIsolate() const { return isolate ? NeedsOwn() : NeedsOther(); }

  static RefineRecipe Constant(float gain) {
    RefineRecipe r;
    r.constant = true;
    r.floor = gain;
    return r;
  }
};

// Whether `corvane process` refines files when neither --refine nor the
// preset says: on, because every built-in preset scores better refined on
// the collection's sets the recipes were not tuned on (docs/presets.md).
inline constexpr bool kRefineFilesByDefault = true;

// The recipe `corvane process --refine on` uses for an output of this mode.
RefineRecipe RefineRecipeFor(bool isolate);

}  // namespace corvane::cli
