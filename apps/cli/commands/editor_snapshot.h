// `corvane editor`: the effect's editor, headless, connected to an effect
// that holds the given values, written as a PNG picture or described as
// JSON. It goes through the exports like any shell: create the effect, set
// its parameters, measure and create the editor with no parent window,
// connect it, read the headless editor's pixels or description, destroy
// the editor, free the effect. Main thread.
#pragma once

#include <string>

#include "commands/parameter_set.h"

namespace corvane::cli {

struct EditorRequest {
  ParameterSet parameters;
  std::string pngPath;  // empty: no picture
  int scale = 1;        // each pixel drawn scale x scale times
  bool json = false;    // print the description on standard output
  bool force = false;   // replace an existing picture
};

// Writes what was asked; throws FileError when the library or the file
// fails, UsageError when nothing was asked.
void RunEditorSnapshot(const EditorRequest& request);

}  // namespace corvane::cli
