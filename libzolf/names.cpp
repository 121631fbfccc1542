// zolf_word_name and zolf_mixer_name: the names listings give the format's
// words and mixers, worded once in the core.
#include "libzolf/names.h"

#include "format/zolf_words.h"
#include "superframe/channels_mixing.h"

namespace zolfapi {

// The mixing word is turned into a selector first, and the kind then follows from that selector
// together with the channel count word, so both words must be read from the header by now.
zolf_mixer mixerOf(const StreamHeader& header)
{
    const auto kind = ZOLFover::mixerKindFor(ZOLFover::mixingSelectorFor(header.zolfWords[zolf::mixingModeWord]),
                                             header.zolfWords[zolf::channelCountWord]);
    switch (kind) {
    case ZOLFover::MixerKind::lPlusR: return ZOLF_MIXER_L_PLUS_R;
    case ZOLFover::MixerKind::lMinusR: return ZOLF_MIXER_L_MINUS_R;
    // Falls out to the final return, which also catches a kind without a case here.
    case ZOLFover::MixerKind::none: break;
    }
    return ZOLF_MIXER_NONE;
}

} // namespace zolfapi

extern "C" {

const char* zolf_word_name(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= zolf::zolfWordCount)
        return nullptr;
    return zolf::zolfWordNames[static_cast<std::size_t>(index)];
}

const char* zolf_mixer_name(int mixer)
{
    switch (mixer) {
    // Each name is handed out as a C string, so mixerName's text must end in a NUL and outlive
    // this call.
    case ZOLF_MIXER_NONE: return ZOLFover::mixerName(ZOLFover::MixerKind::none).data();
    case ZOLF_MIXER_L_PLUS_R: return ZOLFover::mixerName(ZOLFover::MixerKind::lPlusR).data();
    case ZOLF_MIXER_L_MINUS_R: return ZOLFover::mixerName(ZOLFover::MixerKind::lMinusR).data();
    default: return nullptr;
    }
}

} // extern "C"
