// The failure the engine's containers raise, carrying a message text.
#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

class EngineError : public std::runtime_error {
 public:
  explicit EngineError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace corvane
