#include "output_request.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "library_message.h"
#include "refusal.h"

namespace zolfweb {

namespace {

bool isWhole(double value) { return std::isfinite(value) && std::trunc(value) == value; }

// The options hold 1 ... INT_MAX, and take 0 as "not asked": a number the
// script gave is passed on only in that range.
std::optional<int> optionValue(double asked)
{
    if (!isWhole(asked) || asked < 1.0 || asked > static_cast<double>(INT_MAX))
        return std::nullopt;
    return static_cast<int>(asked);
}

// A number as the script wrote it: whole numbers in full.
std::string numberText(double value)
{
    char text[40];
    if (isWhole(value) && std::fabs(value) < 1e18)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// zolf.js lets whole numbers alone through; this says the same of any other.
std::string notWhole(const char* option, double value)
{
    return std::string(option) + " " + numberText(value) + " is not a whole number";
}

struct FileCloser {
    void operator()(zolf_file* file) const { zolf_file_close(file); }
};

// The rate of the stream at `path`, for a refusal of a request made here;
// first, as libzolf does, the refusal of a file that is not a ZOLF stream,
// in the words its decoder gives.
int zolfStreamRate(const std::string& path, const std::string& name)
{
    std::unique_ptr<zolf_file, FileCloser> file(zolf_file_open(path.c_str(), nullptr));
    zolf_file_facts facts{};
    if (file != nullptr && zolf_file_get_facts(file.get(), &facts) == 0 && facts.is_zolf)
        return facts.sample_rate;
    zolf_decoder* decoder = zolf_decoder_open(path.c_str(), nullptr, nullptr);
    if (decoder != nullptr) {
        zolf_decoder_close(decoder);
        return facts.sample_rate;
    }
    throw Refusal(libraryMessage(path, name));
}

[[noreturn]] void refuseFactor(const std::string& path, const std::string& name, double factor)
{
    zolfStreamRate(path, name);
    const std::string asked = "factor " + numberText(factor);
    if (!isWhole(factor))
        throw Refusal(named(name, notWhole("factor", factor)));
    throw Refusal(named(name, factor < 1 ? asked + " is not a power of two; use 1, 2, 4, 8 ..."
                                         : asked + " is past " + std::to_string(INT_MAX) +
                                               ", the largest the decoder takes; use 1, 2, 4, 8 ..."));
}

// A rate past the options' range still meets libzolf's rule, through
// zolf_factor_for_rate, which takes any 64-bit rate; only 0, which it
// takes as the default, is refused here in words of this binding.
[[noreturn]] void refuseRate(const std::string& path, const std::string& name, double rate)
{
    const int streamRate = zolfStreamRate(path, name);
    if (!isWhole(rate))
        throw Refusal(named(name, notWhole("rate", rate)));
    if (rate != 0 && std::fabs(rate) < 0x1p63 && zolf_factor_for_rate(streamRate, static_cast<std::int64_t>(rate)) == 0)
        throw Refusal(named(name, zolf_last_error()));
    throw Refusal(named(name, "rate " + numberText(rate) + " Hz is not a power-of-two multiple of the stream's " +
                                  std::to_string(streamRate) + " Hz"));
}

[[noreturn]] void refuseBits(const std::string& path, const std::string& name, double bits)
{
    zolfStreamRate(path, name);
    throw Refusal(named(name, isWhole(bits) ? "bits " + numberText(bits) +
                                                  " is not a width the decoder writes; use 16 or 32"
                                            : notWhole("bits", bits)));
}

} // namespace

zolf_decode_options decodeOptionsFor(const std::string& path, const std::string& name, const OutputRequest& request)
{
    zolf_decode_options options;
    zolf_decode_options_init(&options);
    // A browser build has no other thread; the decoding stays on the
    // caller's in every build.
    options.threads = 1;
    if (!std::isnan(request.factor)) {
        const std::optional<int> factor = optionValue(request.factor);
        if (!factor)
            refuseFactor(path, name, request.factor);
        options.factor = *factor;
    }
    if (!std::isnan(request.rate)) {
        const std::optional<int> rate = optionValue(request.rate);
        if (!rate)
            refuseRate(path, name, request.rate);
        options.rate = *rate;
    }
    if (!std::isnan(request.bits)) {
        // libzolf judges every width it can be given, negative ones too.
        const double bits = request.bits;
        if (bits == 0 || !isWhole(bits) || std::fabs(bits) > static_cast<double>(INT_MAX))
            refuseBits(path, name, bits);
        options.output_bits = static_cast<int>(bits);
    }
    return options;
}

} // namespace zolfweb
