// The two directions between an editor and whatever holds the parameters,
// as two small interfaces, so that the editor never knows the effect class
// (the effect and a plug-in UI both sit on the other side):
// - TParameterView: what the holder pushes into the editor (one value, or
//   every value) and whom the editor reports its changes to.
// - TParameterSink: what receives the editor's sixteen values after every
//   user change.
//
// Threads: all of it on the editor's window thread.
#pragma once

#include <array>
#include <cstdint>

#include "params/parameters.h"

namespace corvane::editor {

// The editor's copy of the sixteen parameters in index order. The three
// switches (0 Mode, 2 EnableCentre, 9 EnableLifter) hold exactly 1.0 (on)
// or 0.0 (off); the others hold the knob values, unclamped.
struct TParameterMirror {
  std::array<float, kParameterCount> values{};
};

class TParameterView;

class TParameterSink {
 public:
  // The editor's values after a user change, all sixteen every time.
  virtual void CopyEditorToEffect(const TParameterMirror& mirror) = 0;
  // The view that reports here is being destroyed: whatever refers to it
  // must let go of it now.
  virtual void ViewDestroyed(TParameterView& view) = 0;

 protected:
  ~TParameterSink() = default;
};

class TParameterView {
 public:
  // Whom user changes are reported to; null reports to nobody.
  virtual void SetSink(TParameterSink* sink) = 0;
  virtual TParameterSink* Sink() const = 0;
  // Shows one stored parameter value: a switch is on above 0.5, a knob takes
  // the value unchanged. An index outside 0..15 shows nothing. Each push
  // ends by reporting the mirror to the sink, as a user change does; a sink
  // that is pushing ignores it.
  virtual void PushParameter(std::int32_t index, float stored) = 0;
  // Shows all sixteen, in index order.
  void PushAll(const std::array<float, kParameterCount>& stored) {
    for (std::int32_t i = 0; i < kParameterCount; ++i)
      PushParameter(i, stored[static_cast<std::size_t>(i)]);
  }

 protected:
  ~TParameterView() = default;
};

}  // namespace corvane::editor
