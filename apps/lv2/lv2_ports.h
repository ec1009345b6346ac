// The plug-in's ports and identity, shared by the description generator,
// the DSP library and (later) the UI: stereo audio in and out, the sixteen
// parameters as control inputs in the order of the parameter table, and a
// latency output. Any thread: constants.
#pragma once

#include <cstdint>

#include "params/parameters.h"

namespace corvane::lv2 {

// A URI of our own: no domain of anybody's.
inline constexpr const char* kPluginUri = "urn:corvane:plugins:vocal-remover";
inline constexpr const char* kUiUri = "urn:corvane:plugins:vocal-remover#ui";
// The same editor as a GTK 3 widget, for GTK 3 hosts that cannot embed an
// X11 UI. Hosts take the first UI they support in the order of the URIs,
// so this one sorts before the X11 UI: a GTK 3 host that could embed
// either gets this one without a wrapper.
inline constexpr const char* kGtk3UiUri = "urn:corvane:plugins:vocal-remover#gtk3-ui";
inline constexpr const char* kDspBinary = "corvane_dsp.so";
inline constexpr const char* kUiBinary = "corvane_ui.so";

inline constexpr std::uint32_t kPortInLeft = 0;
inline constexpr std::uint32_t kPortInRight = 1;
inline constexpr std::uint32_t kPortOutLeft = 2;
inline constexpr std::uint32_t kPortOutRight = 3;
// Parameter i is port kFirstControlPort + i.
inline constexpr std::uint32_t kFirstControlPort = 4;
inline constexpr std::uint32_t kPortLatency =
    kFirstControlPort + static_cast<std::uint32_t>(kParameterCount);
inline constexpr std::uint32_t kPortCount = kPortLatency + 1;

}  // namespace corvane::lv2
