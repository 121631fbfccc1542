#pragma once

#include <string>
#include <utility>
#include <vector>

#include "format/info_tags.h"

namespace zolfapi {

// A stream's tag as the C API gives it: by name, as text that lives as long
// as its handle.
struct NamedTag {
    std::string name;
    std::string value;
};

inline std::vector<NamedTag> namedTags(std::vector<zolf::Tag> tags)
{
    std::vector<NamedTag> named;
    named.reserve(tags.size());
    for (zolf::Tag& tag : tags)
        named.push_back({zolf::infoTagName(tag.id), std::move(tag.value)});
    return named;
}

// Tag `index` of `tags`: its value, and its name in *name unless name is
// null; null for an index out of range.
inline const char* tagAt(const std::vector<NamedTag>& tags, int index, const char** name)
{
    if (index < 0 || static_cast<std::size_t>(index) >= tags.size())
        return nullptr;
    const NamedTag& tag = tags[static_cast<std::size_t>(index)];
    if (name != nullptr)
        *name = tag.name.c_str();
    return tag.value.c_str();
}

} // namespace zolfapi
