/*
 * Writes JSON without building a tree. Each add overload turns its value into text at once and
 * hands it to member, which appends it to one growing string; the calls return the object, so they
 * can be chained. Keys are not checked for repeats, so a caller must add each one once.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zolfweb {

// A JSON string literal, quotes included.
std::string jsonString(std::string_view text);

// A number that reads back as the same double.
std::string jsonNumber(double value);

std::string jsonArray(const std::vector<std::uint64_t>& values);

// One JSON object's text, built member by member in the order given.
class JsonObject {
public:
    JsonObject& add(std::string_view key, std::string_view text) { return member(key, jsonString(text)); }
    // Without this overload a string literal would pick the bool one, since pointer to bool is a
    // built-in conversion and string_view is not, and "x" would be written as true.
    JsonObject& add(std::string_view key, const char* text) { return member(key, jsonString(text)); }
    JsonObject& add(std::string_view key, bool value) { return member(key, value ? "true" : "false"); }
    JsonObject& addNull(std::string_view key) { return member(key, "null"); }
    JsonObject& add(std::string_view key, std::int64_t value) { return member(key, std::to_string(value)); }
    JsonObject& add(std::string_view key, std::uint64_t value) { return member(key, std::to_string(value)); }
    JsonObject& add(std::string_view key, int value) { return member(key, std::to_string(value)); }
    JsonObject& add(std::string_view key, std::uint32_t value) { return member(key, std::to_string(value)); }
    JsonObject& add(std::string_view key, double value) { return member(key, jsonNumber(value)); }
    // Copies the nested text as it stands now; members added to object later do not appear here.
    JsonObject& add(std::string_view key, const JsonObject& object) { return member(key, object.text()); }
    JsonObject& add(std::string_view key, const std::vector<std::uint64_t>& values)
    {
        return member(key, jsonArray(values));
    }

    // The braces are added on each call and not stored, so an empty object gives {} and more
    // members can still follow.
    std::string text() const { return "{" + members + "}"; }

private:
    JsonObject& member(std::string_view key, const std::string& valueText);
    std::string members;
};

} // namespace zolfweb
