/*
 * Turns a fault code into a short English text, one fixed phrase per enumerator. The phrases start
 * in lower case and have no full stop, so they fit inside a longer message.
 */
#include "superframe/decode_fault.h"

namespace ZOLFover {

// The returned view points at a string literal, so it stays valid for the whole run and nobody has
// to free it.
std::string_view describeFault(DecodeFault fault)
{
    // There is no default label, which lets compilers that check enum switches warn when a new
    // enumerator has no text.
    switch (fault) {
    case DecodeFault::none: return "no fault";
    case DecodeFault::endOfStream: return "end of stream";
    case DecodeFault::readFailed: return "its compressed bytes could not be read from the file";
    case DecodeFault::mapSpanReversed: return "its MAP entry lies after the next one";
    case DecodeFault::anchorReadFailed: return "its samples could not be read from the data chunk";
    case DecodeFault::codesPastData: return "the code section runs past the bytes of the super-frame";
    case DecodeFault::blocksPastSuperFrame: return "a channel's blocks reach past the end of the super-frame";
    case DecodeFault::tooManyBlocks: return "a channel has more blocks than base-rate samples";
    case DecodeFault::offsetsPastData: return "the offset section runs past the bytes of the super-frame";
    case DecodeFault::domainIndexesPastData: return "the domain-index section runs past the bytes of the super-frame";
    case DecodeFault::scalesPastData: return "the scale section runs past the bytes of the super-frame";
    case DecodeFault::blocksDoNotTileFrame: return "its blocks do not tile a frame";
    case DecodeFault::domainOutsideFrame: return "a domain reaches outside its frame";
    case DecodeFault::decodingError: return "decoding failed inside the decoder";
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer.
    return "unknown fault";
}

} // namespace ZOLFover
