#pragma once

#include <stdexcept>
#include <string>

namespace zolfweb {

// A one-line reason the script API hands to its caller as an exception,
// worded as the command line words it.
class Refusal : public std::runtime_error {
public:
    explicit Refusal(const std::string& message) : std::runtime_error(message) {}
};

// "<name>: <reason>", or the reason alone for a caller that gave no name.
inline std::string named(const std::string& name, const std::string& reason)
{
    return name.empty() ? reason : name + ": " + reason;
}

} // namespace zolfweb
