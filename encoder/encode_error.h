#pragma once

#include <stdexcept>
#include <string>

namespace ZOLFencoding {

// A failure a user can act on, in one line. Messages name the settings by
// what they are ("a base rate of 100 Hz", "samples per frame"), never by
// a front end's option for them. A refusal of the settings is the setting
// named, then what is wrong with it (complaint()), so that a front end can
// name the setting at fault (setting()) by its own option instead.
class EncodeError : public std::runtime_error {
public:
    enum class Kind {
        badInput,    // the input cannot be read or cannot be coded
        badSettings, // the settings ask for something impossible
        badOutput,   // the output cannot be written
    };
    // What a badSettings refusal blames.
    enum class Setting {
        none,
        // A number outside its own range, whatever the input.
        quality,
        framesPerSuperFrame,
        samplesPerFrame,
        domainPositionDivisor,
        // Frames per super-frame x samples per frame: below 2, past 32
        // bits, or frames too large for the decoder or the encoder.
        frameSize,
        // The base rate: not the input's rate over 2, 4, 8..., an input
        // too fast to be a master, or frames too large at so low a rate.
        baseRate,
        // Lossless with a base rate, which it cannot keep.
        lossless,
    };

    EncodeError(Kind kind, const std::string& message) : std::runtime_error(message), errorKind(kind) {}
    // A refusal of the settings: "quality" + " must be 0 to 10, not 11".
    EncodeError(Setting setting, const std::string& named, const std::string& complaint)
        : std::runtime_error(named + complaint), errorKind(Kind::badSettings), blamed(setting), complaintText(complaint)
    {
    }
    Kind kind() const { return errorKind; }
    Setting setting() const { return blamed; }
    // The message after the setting's name, from its first space or colon.
    const std::string& complaint() const { return complaintText; }

private:
    Kind errorKind;
    Setting blamed = Setting::none;
    std::string complaintText;
};

// The decoder positions a file with signed 32-bit offsets.
inline EncodeError streamTooLong()
{
    return EncodeError(EncodeError::Kind::badInput,
                       "too long: the stream would pass 2 GiB, beyond what the decoder can position in");
}

} // namespace ZOLFencoding
