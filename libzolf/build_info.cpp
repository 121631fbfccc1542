// What this build of libzolf holds. The parts come from the definitions the
// build sets where it leaves one out (ZOLF_NO_ENCODER, ZOLF_NO_THREADS),
// the target from ZOLF_BUILD_TARGET, e.g. "x86_64 Linux".
#include "zolf/zolf.h"

#ifndef ZOLF_BUILD_TARGET
#error "ZOLF_BUILD_TARGET names the build's target: the build sets it"
#endif

#ifdef ZOLF_NO_ENCODER
#define ZOLF_ENCODER_FEATURE 0u
#define ZOLF_ENCODER_PART ""
#else
#define ZOLF_ENCODER_FEATURE ZOLF_FEATURE_ENCODER
#define ZOLF_ENCODER_PART ", encoder"
#endif

#ifdef ZOLF_NO_THREADS
#define ZOLF_THREADS_FEATURE 0u
#define ZOLF_THREADS_PART ""
#else
#define ZOLF_THREADS_FEATURE ZOLF_FEATURE_THREADS
#define ZOLF_THREADS_PART ", threads"
#endif

extern "C" {

unsigned zolf_features(void) { return ZOLF_FEATURE_DECODER | ZOLF_ENCODER_FEATURE | ZOLF_THREADS_FEATURE; }

const char* zolf_build_string(void)
{
    return "libzolf " ZOLF_VERSION_STRING " (decoder" ZOLF_ENCODER_PART ZOLF_THREADS_PART "; " ZOLF_BUILD_TARGET ")";
}

} // extern "C"
