/*
 * Passes the choice of upsample factor and sample width to the core library and turns its refusals
 * into the command's own errors, with messages that can name the command's options.
 */
#include "cli/rate_choice.h"

#include "cli/cli_error.h"
#include "stream/output_choice.h"

namespace zolfcli {

namespace {

constexpr zolf::OutputOptionNames commandLineNames{"--factor", "--rate", "--bits"};

// Runs `choose`, turning the core's refusal into the command's error.
template <typename Choice>
auto asCliError(Choice choose)
{
    try {
        return choose();
    } catch (const zolf::OutputRefused& refused) {
        // The refusal itself says who is to blame: a fault of the stream becomes an input error,
        // one of the request a usage error.
        throw refused.streamAtFault() ? inputError(refused.what()) : usageError(refused.what());
    }
}

} // namespace

std::uint32_t chooseFactor(std::uint32_t baseRate, const RateRequest& request)
{
    return asCliError(
        [&] { return zolf::chooseUpsampleFactor(baseRate, request.factor, request.rate, commandLineNames); });
}

int chooseOutputBits(int streamBits, std::optional<int> requestedBits)
{
    return asCliError([&] { return zolf::chooseOutputBits(streamBits, requestedBits, commandLineNames); });
}

} // namespace zolfcli
