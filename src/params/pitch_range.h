// The tracked pitch range of the lifter as two frequencies, and the note
// names that the editor's read-out shows for them. Pure functions of the
// parameter values: the effect maps its parameters with them, the editor
// shows them, the parameter table converts with them. Any thread (NoteName
// allocates its text: not for the audio thread).
#pragma once

#include <string>

namespace corvane {

// Lower end of the tracked pitch range in Hz: 65.4 * 2^(3a).
float TrackLowFrequency(float aValue);
// Upper end: aLow * 2^(3b + 1), one to four octaves above.
float TrackHighFrequency(float aLow, float aValue);

// The note nearest to a frequency, as the editor's read-out shows it: a step
// name ("A", "Bb", "B", "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab")
// followed by the octave number, A4 = 440 Hz, "C2" for 65.4 Hz. "0" below
// 1e-9 Hz; "?" for a value that is not finite or does not fit a 64-bit
// integer, so that the octave search always ends.
std::string NoteName(float aFrequency);

}  // namespace corvane
