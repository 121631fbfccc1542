/*
 * Turns the core's open and decode faults into C API statuses, gives each status its text, and
 * keeps the last failure's message for the calling thread. Failures are recorded through fail or
 * failSetting, which store the message and hand the status back, so a caller can record and return
 * in one statement. The message is then read back through zolf_last_error, on the same thread.
 * Nothing here clears it on success, so it means something only after a call has reported a
 * failure.
 */
#include "libzolf/status_map.h"

#include <new>

namespace zolfapi {

namespace {

// One per thread, so failures on different threads do not overwrite each other. The accessors
// return pointers into this string, which the thread's next recorded failure may invalidate.
thread_local std::string lastError;
// Where the complaint about a refused setting starts in lastError; npos
// when the failure refused no setting.
thread_local std::size_t complaintStart = std::string::npos;

} // namespace

zolf_status statusFor(zolf::OpenFault fault)
{
    using zolf::OpenFault;
    // Without a default, a compiler can warn when a new fault has no case; the return after the
    // switch covers values outside the list.
    switch (fault) {
    case OpenFault::none: return ZOLF_OK;
    case OpenFault::cannotOpenFile: return ZOLF_ERROR_CANNOT_OPEN;
    case OpenFault::notZolfStream: return ZOLF_ERROR_NOT_ZOLF;
    case OpenFault::unsupportedSampleWidth: return ZOLF_ERROR_SAMPLE_WIDTH;
    case OpenFault::zeroBlockAlign: return ZOLF_ERROR_ZERO_BLOCK_ALIGN;
    case OpenFault::zeroFramesPerSuperFrame: return ZOLF_ERROR_ZERO_FRAMES_PER_SUPER_FRAME;
    case OpenFault::zeroSamplesPerFrame: return ZOLF_ERROR_ZERO_SAMPLES_PER_FRAME;
    // Shares its status with refused factors and rates, so zolf_status_string words that status
    // itself instead of asking the core for this fault's reason.
    case OpenFault::zeroUpsampleFactor: return ZOLF_ERROR_FACTOR;
    case OpenFault::zeroChannelCount: return ZOLF_ERROR_ZERO_CHANNEL_COUNT;
    case OpenFault::zeroDomainPositionDivisor: return ZOLF_ERROR_ZERO_DOMAIN_POSITION_DIVISOR;
    case OpenFault::geometryTooLarge: return ZOLF_ERROR_TOO_LARGE;
    case OpenFault::outOfMemory: return ZOLF_ERROR_OUT_OF_MEMORY;
    case OpenFault::openingError: return ZOLF_ERROR_INTERNAL;
    }
    return ZOLF_ERROR_INTERNAL;
}

zolf_status statusFor(ZOLFover::DecodeFault fault)
{
    using ZOLFover::DecodeFault;
    switch (fault) {
    case DecodeFault::none:
    // Reaching the end is an ordinary result of decoding, so it maps to success.
    case DecodeFault::endOfStream: return ZOLF_OK;
    case DecodeFault::readFailed: return ZOLF_ERROR_READ;
    case DecodeFault::mapSpanReversed: return ZOLF_ERROR_MAP_SPAN_REVERSED;
    case DecodeFault::anchorReadFailed: return ZOLF_ERROR_ANCHOR_READ;
    case DecodeFault::codesPastData: return ZOLF_ERROR_CODES_PAST_DATA;
    case DecodeFault::blocksPastSuperFrame: return ZOLF_ERROR_BLOCKS_PAST_SUPER_FRAME;
    case DecodeFault::tooManyBlocks: return ZOLF_ERROR_TOO_MANY_BLOCKS;
    case DecodeFault::offsetsPastData: return ZOLF_ERROR_OFFSETS_PAST_DATA;
    case DecodeFault::domainIndexesPastData: return ZOLF_ERROR_DOMAIN_INDEXES_PAST_DATA;
    case DecodeFault::scalesPastData: return ZOLF_ERROR_SCALES_PAST_DATA;
    case DecodeFault::blocksDoNotTileFrame: return ZOLF_ERROR_BLOCKS_DO_NOT_TILE;
    case DecodeFault::domainOutsideFrame: return ZOLF_ERROR_DOMAIN_OUTSIDE_FRAME;
    case DecodeFault::decodingError: return ZOLF_ERROR_INTERNAL;
    }
    return ZOLF_ERROR_INTERNAL;
}

zolf_status fail(zolf_status status, std::string_view message)
{
    // Reset before the text changes, so that an offset left by an earlier refusal cannot point
    // into the new message.
    complaintStart = std::string::npos;
    // Storing the text may need memory. If that fails, the message is lost and left empty, but the
    // status still reaches the caller.
    try {
        lastError.assign(message);
    } catch (...) {
        lastError.clear();
    }
    return status;
}

zolf_status failSetting(zolf_status status, std::string_view message, std::string_view complaint)
{
    // Stores the message and clears the old mark; the mark is set again only if the check below
    // passes.
    fail(status, message);
    // The stored text is checked, not `message`, because fail may have had to drop it. For "factor
    // 3 is not a power of two; use 1, 2, 4, 8 ..." the complaint starts at offset 8, right after
    // "factor 3".
    if (!complaint.empty() && lastError.size() >= complaint.size() && lastError.ends_with(complaint))
        complaintStart = lastError.size() - complaint.size();
    return status;
}

// For failures with no detail to add: the status's general text becomes the message.
zolf_status fail(zolf_status status) { return fail(status, zolf_status_string(status)); }

const char* lastErrorText() noexcept { return lastError.c_str(); }

const char* lastComplaintText() noexcept
{
    // The complaint is the tail of lastError, so it shares that string's closing NUL and its
    // lifetime. With no refused setting the result is an empty string, not null.
    return complaintStart == std::string::npos ? "" : lastError.c_str() + complaintStart;
}

} // namespace zolfapi

namespace {

// The open and decode reasons are worded once, in the core, for every
// front end; the rest are the library's own.
const char* openReason(zolf::OpenFault fault) { return zolf::describeOpenFault(fault).data(); }
// Like openReason, drops the length of the core's text, which must therefore end in a NUL and stay
// alive after the call.
const char* decodeReason(ZOLFover::DecodeFault fault) { return ZOLFover::describeFault(fault).data(); }

} // namespace

extern "C" {

const char* zolf_status_string(zolf_status status)
{
    using zolf::OpenFault;
    using ZOLFover::DecodeFault;
    // A C caller can pass any number, so values without a case leave the switch and get "unknown
    // status".
    switch (status) {
    case ZOLF_OK: return "no error";
    case ZOLF_ERROR_INVALID_ARGUMENT: return "an argument is missing or out of range";
    case ZOLF_ERROR_FACTOR: return "the stream cannot be rendered at that factor";
    case ZOLF_ERROR_OUTPUT_BITS: return "the stream cannot be decoded to that sample width";
    case ZOLF_ERROR_SEEK: return "the position lies past the end of the stream";
    case ZOLF_ERROR_NOT_BUILT: return "this build of the library has no encoder";
    // The fault named here must be the one statusFor maps to this status; a new fault with its own
    // status needs a case in both places.
    case ZOLF_ERROR_CANNOT_OPEN: return openReason(OpenFault::cannotOpenFile);
    case ZOLF_ERROR_NOT_ZOLF: return openReason(OpenFault::notZolfStream);
    case ZOLF_ERROR_SAMPLE_WIDTH: return openReason(OpenFault::unsupportedSampleWidth);
    case ZOLF_ERROR_ZERO_BLOCK_ALIGN: return openReason(OpenFault::zeroBlockAlign);
    case ZOLF_ERROR_ZERO_FRAMES_PER_SUPER_FRAME: return openReason(OpenFault::zeroFramesPerSuperFrame);
    case ZOLF_ERROR_ZERO_SAMPLES_PER_FRAME: return openReason(OpenFault::zeroSamplesPerFrame);
    case ZOLF_ERROR_ZERO_CHANNEL_COUNT: return openReason(OpenFault::zeroChannelCount);
    case ZOLF_ERROR_ZERO_DOMAIN_POSITION_DIVISOR: return openReason(OpenFault::zeroDomainPositionDivisor);
    // statusFor maps no fault to this status; chooseRate sets it, so the wording is the library's
    // own.
    case ZOLF_ERROR_ZERO_SAMPLE_RATE: return "the stream's sample rate is 0";
    case ZOLF_ERROR_TOO_LARGE: return openReason(OpenFault::geometryTooLarge);
    // Worded here because the status is not tied to opening a stream: zolf_factor_for_rate records
    // it too.
    case ZOLF_ERROR_OUT_OF_MEMORY: return "there is not enough memory";
    case ZOLF_ERROR_INTERNAL: return "a failure inside the library";
    case ZOLF_ERROR_READ: return decodeReason(DecodeFault::readFailed);
    case ZOLF_ERROR_MAP_SPAN_REVERSED: return decodeReason(DecodeFault::mapSpanReversed);
    case ZOLF_ERROR_ANCHOR_READ: return decodeReason(DecodeFault::anchorReadFailed);
    case ZOLF_ERROR_CODES_PAST_DATA: return decodeReason(DecodeFault::codesPastData);
    case ZOLF_ERROR_BLOCKS_PAST_SUPER_FRAME: return decodeReason(DecodeFault::blocksPastSuperFrame);
    case ZOLF_ERROR_TOO_MANY_BLOCKS: return decodeReason(DecodeFault::tooManyBlocks);
    case ZOLF_ERROR_OFFSETS_PAST_DATA: return decodeReason(DecodeFault::offsetsPastData);
    case ZOLF_ERROR_DOMAIN_INDEXES_PAST_DATA: return decodeReason(DecodeFault::domainIndexesPastData);
    case ZOLF_ERROR_SCALES_PAST_DATA: return decodeReason(DecodeFault::scalesPastData);
    case ZOLF_ERROR_BLOCKS_DO_NOT_TILE: return decodeReason(DecodeFault::blocksDoNotTileFrame);
    case ZOLF_ERROR_DOMAIN_OUTSIDE_FRAME: return decodeReason(DecodeFault::domainOutsideFrame);
    case ZOLF_ERROR_UNREACHABLE: return "a seek cannot reach it";
    case ZOLF_ERROR_ENCODE_INPUT: return "the audio cannot be coded";
    case ZOLF_ERROR_ENCODE_SETTINGS: return "the options ask for something the audio does not allow";
    case ZOLF_ERROR_WRITE: return "the output cannot be written";
    case ZOLF_ERROR_FRAME_COUNT: return "more or fewer frames than the encoder was opened for";
    case ZOLF_ERROR_BASE_RATE: return "the input's rate is not 2, 4, 8... times the base rate";
    case ZOLF_ERROR_FRAME_SIZE: return "the frames asked for are out of range or too large";
    }
    return "unknown status";
}

// The text belongs to the library: callers must not free it, and should copy it if they need it
// past the thread's next failure.
const char* zolf_last_error(void) { return zolfapi::lastErrorText(); }

const char* zolf_last_error_complaint(void) { return zolfapi::lastComplaintText(); }

const char* zolf_version_string(void) { return ZOLF_VERSION_STRING; }

} // extern "C"
