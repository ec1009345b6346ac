// `corvane process --from-list FILE`: the input paths of a batch, one a
// line, from a file or (for "-") standard input. Lines are taken as they
// are, paths with spaces included; only a carriage return at the end (a
// list written on Windows) is dropped, and empty lines are skipped. Main
// thread.
#pragma once

#include <string>
#include <vector>

namespace corvane::cli {

// The paths in the list. A list that cannot be read, holds a NUL byte or is
// larger than 64 MiB is a UsageError naming it.
std::vector<std::string> ReadInputList(const std::string& path);

}  // namespace corvane::cli
