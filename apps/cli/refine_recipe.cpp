/*
 * Picks the mode's --refine on recipe: ratio mask for Isolate, gain mask for Remove, smoothed over
 * 3×3 cells.
 */
#include "refine_recipe.h"

namespace corvane::cli {

RefineRecipe RefineRecipeFor(bool isolate) {
  RefineRecipe r;
  r.isolate = isolate;
  r.kind = isolate ? RefineRecipe::Kind::kRatio : RefineRecipe::Kind::kGain;
  r.smoothBins = 1;
  r.smoothFrames = 1;
  return r;
}

}  // namespace corvane::cli
