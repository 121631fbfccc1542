// The encoder's calls in a build of libzolf without the encoder (no libsoxr
// for the target): each fails with ZOLF_ERROR_NOT_BUILT, so that a program
// linked against any build of the library runs and can tell, as
// zolf_features tells beforehand. The build compiles this file in place of
// the encoder's side of the C API, and only then.
#ifdef ZOLF_NO_ENCODER

#include <cstdint>

#include "encoder/stream_layout.h"
#include "libzolf/status_map.h"
#include "zolf/zolf.h"

namespace {

constexpr const char* noEncoder = "this build of libzolf has no encoder";

zolf_status notBuilt() { return zolfapi::fail(ZOLF_ERROR_NOT_BUILT, noEncoder); }

zolf_encoder* refuseOpen(zolf_status* status)
{
    zolfapi::report(status, notBuilt());
    return nullptr;
}

} // namespace

extern "C" {

// The options a program fills before it learns that the open fails are
// the real encoder's defaults.
void zolf_encode_options_init(zolf_encode_options* options)
{
    if (options == nullptr)
        return;
    *options = zolf_encode_options{};
    options->quality = ZOLFencoding::maxQuality;
}

zolf_status zolf_encode_check(const zolf_audio_format*, const zolf_encode_options*) { return notBuilt(); }

zolf_encoder* zolf_encoder_open(const char*, const zolf_audio_format*, const zolf_encode_options*, zolf_status* status)
{
    return refuseOpen(status);
}

zolf_encoder* zolf_encoder_open_io(const zolf_output_io*, void*, const zolf_audio_format*, const zolf_encode_options*,
                                   zolf_status* status)
{
    return refuseOpen(status);
}

int zolf_encoder_set_tag(zolf_encoder*, const char*, const char*)
{
    notBuilt();
    return -1;
}

int zolf_encoder_set_progress(zolf_encoder*, zolf_progress_callback, void*)
{
    notBuilt();
    return -1;
}

std::int64_t zolf_encoder_write_s32(zolf_encoder*, const std::int32_t*, std::int64_t)
{
    notBuilt();
    return -1;
}

std::int64_t zolf_encoder_write_float(zolf_encoder*, const float*, std::int64_t)
{
    notBuilt();
    return -1;
}

std::int64_t zolf_encoder_write_double(zolf_encoder*, const double*, std::int64_t)
{
    notBuilt();
    return -1;
}

zolf_status zolf_encoder_status(const zolf_encoder*) { return notBuilt(); }

zolf_status zolf_encoder_finish(zolf_encoder*, zolf_encode_summary* summary)
{
    if (summary != nullptr)
        *summary = zolf_encode_summary{};
    return notBuilt();
}

// No encoder can have been opened, so there is none to stop; like the real
// call, NULL is allowed.
void zolf_encoder_abort(zolf_encoder* encoder)
{
    if (encoder != nullptr)
        notBuilt();
}

} // extern "C"

#endif // ZOLF_NO_ENCODER
