#pragma once

#include <vector>

#include "stream_facts.h"

struct sf_private_tag;

namespace zolfcli {

// The tags libsndfile reads and writes (WAVE LIST/INFO and BWF fields, FLAC
// and Vorbis comments, AIFF names), by the names a stream's tags go by:
// title, artist, album, date, genre, tracknumber, comment, copyright,
// software.
std::vector<NamedTag> readSndfileTags(sf_private_tag* sound);

// Stores those of `tags` libsndfile has a place for; before the first
// sample is written.
void writeSndfileTags(sf_private_tag* sound, const std::vector<NamedTag>& tags);

} // namespace zolfcli
