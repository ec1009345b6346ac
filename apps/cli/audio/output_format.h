// Which file format an output gets. The extension of the output's name
// picks the container (.wav, .flac, .aiff, .ogg, .opus, .mp3 and a few
// more); the sample width follows the input's where the container has it.
// Any thread: pure functions.
#pragma once

#include <optional>
#include <string>

namespace corvane::cli {

// The libsndfile format (container and sample encoding) for writing `path`,
// given the format of the input it is made from; none for an extension no
// writer is known for.
std::optional<int> OutputFormatFor(const std::string& path, int inputFormat);

// The extension (without the dot) an output takes by default: the input's
// own when it is one of the known ones (so the output has the input's
// format), else "wav". Decided from the name alone, before any file is read.
std::string DefaultExtension(const std::string& inputPath);

// The extensions OutputFormatFor knows, for messages: ".wav, .flac, ...".
std::string KnownExtensionsText();

}  // namespace corvane::cli
