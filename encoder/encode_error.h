#pragma once

#include <stdexcept>
#include <string>

namespace ZOLFencoding {

// A failure a user can act on, in one line.
class EncodeError : public std::runtime_error {
public:
    enum class Kind {
        badInput,    // the input cannot be read or cannot be coded
        badSettings, // the settings ask for something impossible
        badOutput,   // the output cannot be written
    };
    EncodeError(Kind kind, const std::string& message) : std::runtime_error(message), errorKind(kind) {}
    Kind kind() const { return errorKind; }

private:
    Kind errorKind;
};

// The decoder positions a file with signed 32-bit offsets.
inline EncodeError streamTooLong()
{
    return EncodeError(EncodeError::Kind::badInput,
                       "too long: the stream would pass 2 GiB, beyond what the decoder can position in");
}

} // namespace ZOLFencoding
