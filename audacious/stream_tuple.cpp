#include "stream_tuple.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zolfaud {

namespace {

// The tags that have a text field of their own in a Tuple. The date and
// the track number are read apart.
struct TextField {
    const char* tag;
    Tuple::Field field;
};

const TextField textFields[] = {
    {"title", Tuple::Title},     {"artist", Tuple::Artist},   {"album", Tuple::Album},
    {"genre", Tuple::Genre},     {"comment", Tuple::Comment}, {"copyright", Tuple::Copyright},
};

// The leading digits of `text` ("3/12" is track 3, "1999-04-02" the year
// 1999), or -1 when it does not begin with one.
int leadingNumber(const char* text)
{
    if (text[0] < '0' || text[0] > '9')
        return -1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return value > 0 && value <= INT_MAX ? static_cast<int>(value) : -1;
}

void setTag(Tuple& tuple, const char* name, const char* value)
{
    for (const TextField& text : textFields) {
        if (std::strcmp(name, text.tag) == 0) {
            tuple.set_str(text.field, value);
            return;
        }
    }
    if (std::strcmp(name, "date") == 0) {
        tuple.set_str(Tuple::Date, value);
        const int year = leadingNumber(value);
        if (year > 0)
            tuple.set_int(Tuple::Year, year);
    } else if (std::strcmp(name, "tracknumber") == 0) {
        const int track = leadingNumber(value);
        if (track > 0)
            tuple.set_int(Tuple::Track, track);
    }
}

int milliseconds(double seconds)
{
    const double ms = std::round(seconds * 1000.0);
    return ms < INT_MAX ? static_cast<int>(ms) : INT_MAX;
}

// In kilobits per second, as Audacious shows it; 0 when unknown.
int kilobitsPerSecond(int64_t fileBytes, double seconds)
{
    if (fileBytes <= 0 || !(seconds > 0.0))
        return 0;
    const double kbps = std::round(static_cast<double>(fileBytes) * 8.0 / seconds / 1000.0);
    return kbps < INT_MAX ? static_cast<int>(kbps) : 0;
}

} // namespace

void fillTuple(Tuple& tuple, const zolf_decoder* decoder, const zolf_stream_info& info, int64_t fileBytes)
{
    const int count = zolf_decoder_tag_count(decoder);
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = zolf_decoder_tag(decoder, i, &name);
        if (value != nullptr && name != nullptr)
            setTag(tuple, name, value);
    }
    tuple.set_int(Tuple::Length, milliseconds(info.duration_seconds));
    tuple.set_format("ZOLF", info.channels, info.output_rate, kilobitsPerSecond(fileBytes, info.duration_seconds));
}

} // namespace zolfaud
