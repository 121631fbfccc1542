#pragma once

#include <vector>

#include "format/info_tags.h"

struct sf_private_tag;

namespace ZOLFencoding {

// The tags libsndfile reads and writes (WAVE LIST/INFO and BWF fields, FLAC
// and Vorbis comments, AIFF names), under the INFO ids a stream stores.
std::vector<zolf::Tag> readSndfileTags(sf_private_tag* sound);

// Stores those of `tags` libsndfile has a place for; before the first
// sample is written.
void writeSndfileTags(sf_private_tag* sound, const std::vector<zolf::Tag>& tags);

} // namespace ZOLFencoding
