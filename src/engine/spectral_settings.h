// What the spectral engine reads from its owner's parameters, already turned
// into engine quantities. The owner fills one snapshot per frame, so every
// step of a frame sees the same switches and values.
#pragma once

namespace corvane {

struct TLifterSettings {
  bool isolate = false;
  float trackLowHz = 184.98f;   // lowest tracked pitch
  float trackHighHz = 622.19f;  // highest tracked pitch
  float nodeWidth = 0.2f;       // node width as a fraction of 1.5 periods
  float longNodes = -0.6f;      // node amplitudes: the cepstrum is scaled by 1 + amplitude
  float trackNode = -0.6f;
  float shortNode = -0.6f;
};

struct TSpectralSettings {
  bool isolate = false;   // Isolate mode; Remove mode otherwise
  bool centreOn = true;   // the centre stage runs
  bool lifterOn = false;  // the lifter stage runs
  float width = 0.2f;     // level-difference threshold, 0..1
  float centreProfile = 0.6f;
  float phaseProfile = 0.6f;
  float phaseWindow = 0.341864f;  // phase-difference threshold in radians
  float bassHz = 100.0f;          // band limits
  float trebleHz = 32000.0f;
  TLifterSettings lifter;
};

// Implemented by the effect; called on the audio thread while a block runs.
class TSettingsSource {
 public:
  // One snapshot per frame.
  virtual TSpectralSettings ReadSpectralSettings() const = 0;
  // The linear output gain, read once per block.
  virtual float ReadOutputGain() const = 0;

 protected:
  ~TSettingsSource() = default;
};

}  // namespace corvane
