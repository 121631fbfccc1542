#pragma once

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "stream/decoder_factory.h"
#include "superframe/decode_fault.h"
#include "zolf/zolf.h"

// What every C entry point shares: the status each of the core's reasons
// maps to, and the calling thread's last failure.
namespace zolfapi {

zolf_status statusFor(zolf::OpenFault fault);
zolf_status statusFor(ZOLFover::DecodeFault fault);

// Records a failure for zolf_last_error and returns its status, so that an
// entry point can `return fail(...)`.
zolf_status fail(zolf_status status, std::string_view message);
// The same with the status's own one-line reason as the message.
zolf_status fail(zolf_status status);
// A refusal of one of the caller's settings: `message` names the setting
// and ends with `complaint`, what is wrong with it, which
// zolf_last_error_complaint gives alone.
zolf_status failSetting(zolf_status status, std::string_view message, std::string_view complaint);

// What zolf_last_error and zolf_last_error_complaint return.
const char* lastErrorText() noexcept;
const char* lastComplaintText() noexcept;

// Stores `status` where a caller asked for it (the pointer may be null).
inline void report(zolf_status* where, zolf_status status)
{
    if (where != nullptr)
        *where = status;
}

// Runs `body`, turning anything it throws into a status: no exception may
// leave a C call. `body` returns a zolf_status.
template <typename Body>
zolf_status guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return fail(ZOLF_ERROR_OUT_OF_MEMORY);
    } catch (const std::exception& error) {
        return fail(ZOLF_ERROR_INTERNAL, error.what());
    } catch (...) {
        return fail(ZOLF_ERROR_INTERNAL);
    }
}

} // namespace zolfapi
