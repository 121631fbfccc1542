#pragma once

#include <memory>

#include "zolf/zolf.h"

// libzolf's handles, each closed by whoever holds it last.
namespace zolfcli {

struct FileCloser {
    void operator()(zolf_file* file) const { zolf_file_close(file); }
};
struct DecoderCloser {
    void operator()(zolf_decoder* decoder) const { zolf_decoder_close(decoder); }
};
// An encoder dropped before zolf_encoder_finish is aborted: its output is
// the caller's to discard.
struct EncoderAborter {
    void operator()(zolf_encoder* encoder) const { zolf_encoder_abort(encoder); }
};

using FileHandle = std::unique_ptr<zolf_file, FileCloser>;
using DecoderHandle = std::unique_ptr<zolf_decoder, DecoderCloser>;
using EncoderHandle = std::unique_ptr<zolf_encoder, EncoderAborter>;

} // namespace zolfcli
