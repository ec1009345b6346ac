// Shared pieces of the editor tests: pointer gestures on a form, a sink
// that records what the editor reports, and pixel-exact golden pictures.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/corvane_edit_form.h"
#include "support/golden_picture.h"

namespace corvane::test {

using editor::TCorvaneEditForm;
using platform::ssLeft;
using platform::TGraphicControl;
using platform::TMouseButton;

// The centre of a control in the form's coordinates.
inline platform::TPoint CentreOf(const TGraphicControl& c) {
  return {c.Left() + c.Width() / 2, c.Top() + c.Height() / 2};
}

inline void Press(platform::TForm& form, platform::TPoint p) {
  form.PointerDown(TMouseButton::Left, ssLeft, p.x, p.y);
}
inline void Drag(platform::TForm& form, platform::TPoint p) { form.PointerMove(ssLeft, p.x, p.y); }
inline void Release(platform::TForm& form, platform::TPoint p) {
  form.PointerUp(TMouseButton::Left, 0, p.x, p.y);
}
inline void Click(platform::TForm& form, const TGraphicControl& c) {
  Press(form, CentreOf(c));
  Release(form, CentreOf(c));
}

// Records every report of the editor.
struct RecordingSink : editor::TParameterSink {
  void CopyEditorToEffect(const editor::TParameterMirror& mirror) override {
    reports.push_back(mirror);
  }
  void ViewDestroyed(editor::TParameterView&) override { ++destroyed; }
  int destroyed = 0;
  std::vector<editor::TParameterMirror> reports;
};

inline void ExpectMatchesGolden(const platform::TBitmap& actual, const std::string& name) {
  ExpectMatchesGolden(actual, CORVANE_EDITOR_GOLDEN_DIR, name);
}

}  // namespace corvane::test
