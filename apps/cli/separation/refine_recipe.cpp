/*
 * Isolate's recipe uses only the ratio factor of both estimates and Remove's only its own gain
 * factor; both modes share one mask across channels.
 */
#include "separation/refine_recipe.h"

namespace corvane::cli {

RefineRecipe RefineRecipeFor(bool isolate) {
  RefineRecipe r;
  r.isolate = isolate;
  r.shareChannels = true;
  if (isolate) {
    r.ratioPower = 0.5f;
    r.exponent = 0.5f;
    r.bias = 2.0f;
    r.smoothBins = 0;
    r.smoothFrames = 4;
  } else {
    r.gainPower = 1.0f;
    r.smoothBins = 3;
    r.smoothFrames = 8;
  }
  return r;
}

}  // namespace corvane::cli
