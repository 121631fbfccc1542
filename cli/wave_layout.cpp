/*
 * Works out the header and trailer of a WAVE file before any real sample exists, by letting
 * libsndfile write a complete file of silence into memory. The virtual I/O callbacks pass each
 * write to a LayoutFile, which keeps the bytes outside the sample range and merely advances its
 * position over those inside. The result is complete only after sf_close, when libsndfile goes
 * back to fill in the sizes.
 */
#include "wave_layout.h"

#include <algorithm>
#include <limits>

#include <sndfile.h>

#include "cli_error.h"

namespace zolfcli {

namespace {

// A file that libsndfile writes a whole WAVE file into, keeping only what
// lies outside the samples. The samples themselves are counted, not kept.
struct LayoutFile {
    WaveLayout layout;
    sf_count_t position = 0;
    sf_count_t length = 0;
    // Where the samples start and end; until libsndfile has opened the file
    // everything written is header.
    sf_count_t dataStart = std::numeric_limits<sf_count_t>::max();
    sf_count_t dataEnd = std::numeric_limits<sf_count_t>::max();

    // Overwrites what is already there and grows the vector when needed, so a header rewritten
    // after a seek replaces the earlier one.
    static void keep(std::vector<std::uint8_t>& bytes, sf_count_t at, const std::uint8_t* from, sf_count_t count)
    {
        const auto end = static_cast<std::size_t>(at + count);
        if (bytes.size() < end)
            bytes.resize(end);
        std::copy(from, from + count, bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }

    void write(const std::uint8_t* bytes, sf_count_t count)
    {
        const sf_count_t end = position + count;
        if (position < dataStart)
            keep(layout.header, position, bytes, std::min(end, dataStart) - position);
        // A write may straddle the end of the samples. With dataEnd at 1000, 20 bytes written at
        // 990 leave the last 10 at trailer offset 0.
        if (end > dataEnd) {
            const sf_count_t from = std::max(position, dataEnd);
            keep(layout.trailer, from - dataEnd, bytes + (from - position), end - from);
        }
        position = end;
        length = std::max(length, position);
    }
};

LayoutFile& fileOf(void* user) { return *static_cast<LayoutFile*>(user); }

sf_count_t layoutLength(void* user) { return fileOf(user).length; }

sf_count_t layoutSeek(sf_count_t offset, int whence, void* user)
{
    LayoutFile& file = fileOf(user);
    const sf_count_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.length : 0;
    file.position = std::max<sf_count_t>(0, base + offset);
    return file.position;
}

// The file is opened for writing only, so there is nothing to give back.
sf_count_t layoutRead(void*, sf_count_t, void*) { return 0; }

sf_count_t layoutWrite(const void* bytes, sf_count_t count, void* user)
{
    fileOf(user).write(static_cast<const std::uint8_t*>(bytes), count);
    return count;
}

sf_count_t layoutTell(void* user) { return fileOf(user).position; }

} // namespace

WaveLayout waveLayoutFor(const std::string& name, const WaveFormat& format, std::uint64_t dataBytes)
{
    SF_VIRTUAL_IO io{layoutLength, layoutSeek, layoutRead, layoutWrite, layoutTell};
    LayoutFile file;
    SF_INFO info = waveInfoFor(name, format);
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (sound == nullptr)
        throw inputError(name + ": cannot write a WAVE file: " + sf_strerror(nullptr));
    // Opening has written the provisional header, so the position is now where the samples begin.
    file.dataStart = file.position;
    file.dataEnd = file.dataStart + static_cast<sf_count_t>(dataBytes);

    // libsndfile sizes the header from the samples it was given; silence of
    // the right length stands in for them.
    static const std::uint8_t silence[1 << 16] = {};
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(format.channels) * (format.bitsPerSample / 8);
    // sf_write_raw refuses partial frames, so the chunk is rounded down: 12-byte frames give
    // 65,532 of the 65,536 bytes.
    const std::uint64_t chunk = sizeof silence / frameBytes * frameBytes;
    bool written = true;
    for (std::uint64_t left = dataBytes; left > 0 && written;) {
        const std::uint64_t count = std::min(left, chunk);
        written = sf_write_raw(sound, silence, static_cast<sf_count_t>(count)) == static_cast<sf_count_t>(count);
        left -= count;
    }
    // Closing comes first in the condition, so the handle is released even when a write fell
    // short.
    if (sf_close(sound) != 0 || !written)
        throw inputError(name + ": the WAVE header could not be made");
    return file.layout;
}

} // namespace zolfcli
