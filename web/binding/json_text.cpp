/*
 * Builds JSON text by appending strings: the free functions each turn a value into a literal, and
 * JsonObject::member joins such finished texts under escaped keys.
 */
#include "web/binding/json_text.h"

#include <cmath>
#include <cstdio>

namespace zolfweb {

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Unsigned, so that bytes from 0x80 up, negative where char is signed, pass through
        // unchanged instead of counting as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string jsonNumber(double value)
{
    // JSON has no literal for NaN or infinity.
    if (!std::isfinite(value))
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string jsonArray(const std::vector<std::uint64_t>& values)
{
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + std::to_string(values[i]);
    return out + "]";
}

// valueText goes in unescaped, so it must already be valid JSON.
JsonObject& JsonObject::member(std::string_view key, const std::string& valueText)
{
    if (!members.empty())
        members += ',';
    members += jsonString(key) + ":" + valueText;
    return *this;
}

} // namespace zolfweb
