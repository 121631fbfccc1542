#include "encoder/resampler.h"

#include "encoder/ordered_fir.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace ZOLFencoding {

namespace {

constexpr int interpolatorHalfWidth = 32;
constexpr std::size_t drainBlock = 1 << 14;
constexpr std::uint64_t wholeReserve = 1 << 20;

// The limit at 0 is given directly, as the formula would divide 0 by 0.
double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x); }

// A windowed-sinc interpolator reading at i + fraction: the Lanczos kernel
// sinc(x) sinc(x / a) over |x| < a, normalised to a sum of 1. Tap j weighs
// the sample at i + j - a + 1.
std::vector<double> lanczosTaps(double fraction)
{
    // There are 64 taps. For a fraction of 0.375, taps 31 and 32 lie at -0.375 and 0.625, the two
    // samples around the reading point. Dividing by the sum lets a constant signal through
    // unchanged.
    std::vector<double> taps(2 * interpolatorHalfWidth);
    double sum = 0.0;
    for (int j = 0; j < 2 * interpolatorHalfWidth; ++j) {
        const double x = static_cast<double>(j - interpolatorHalfWidth + 1) - fraction;
        taps[static_cast<std::size_t>(j)] = sinc(x) * sinc(x / interpolatorHalfWidth);
        sum += taps[static_cast<std::size_t>(j)];
    }
    for (double& tap : taps)
        tap /= sum;
    return taps;
}

[[noreturn]] void fail(soxr_error_t error) { throw std::runtime_error(std::string("resampling failed: ") + error); }

} // namespace

// Owns the soxr handle and the buffer that soxr writes each batch of output into.
struct ResampledStream::Resampler {
    Resampler(double inputRate, double outputRate)
    {
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
        soxr_error_t error = nullptr;
        handle = soxr_create(inputRate, outputRate, 1, &error, &io, &quality, nullptr);
        if (error != nullptr)
            fail(error);
    }
    ~Resampler() { soxr_delete(handle); }
    soxr_t handle = nullptr;
    std::vector<double> block = std::vector<double>(drainBlock);
};

ResampledStream::ResampledStream(double inputRate, double outputRate, std::uint64_t outputLength, std::uint32_t step,
                                 std::int64_t shift, double fraction)
    : soxr(std::make_unique<Resampler>(inputRate, outputRate)),
      outputLength(outputLength),
      rawLength(outputLength * step),
      step(step),
      shift(shift)
{
    if (fraction != 0.0)
        taps = lanczosTaps(fraction);
    // A super-frame's worth is taken whole, without regrowing; a stream
    // as long as the input keeps only what is still read, and grows to that.
    if (rawLength <= wholeReserve)
        raw.reserve(static_cast<std::size_t>(rawLength));
}

// Defined here because destroying the unique_ptr needs the complete Resampler type.
ResampledStream::~ResampledStream() = default;

void ResampledStream::keep(const double* output, std::size_t count)
{
    // Output past rawLength is dropped, so rawEnd never exceeds it and the subtraction cannot
    // wrap.
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(count, rawLength - rawEnd));
    raw.insert(raw.end(), output, output + room);
    rawEnd += room;
}

// Feeds `input` (none: the end) and keeps what soxr gives back, until soxr
// has taken all of it and has nothing more to give.
void ResampledStream::drain(const double* input, std::size_t count)
{
    for (;;) {
        std::size_t taken = 0;
        std::size_t given = 0;
        const soxr_error_t error =
            soxr_process(soxr->handle, input, count, input != nullptr ? &taken : nullptr, soxr->block.data(),
                         soxr->block.size(), &given);
        if (error != nullptr)
            fail(error);
        keep(soxr->block.data(), given);
        if (input != nullptr) {
            input += taken;
            count -= taken;
            // A full buffer may mean that soxr holds more, so it is asked again even with no input
            // left.
            if (count == 0 && given < soxr->block.size())
                return;
        } else if (given == 0) {
            return;
        }
    }
}

void ResampledStream::push(const double* input, std::size_t count)
{
    // Empty input must not reach drain: its pointer may be null, which drain takes for the end of
    // the stream.
    if (count != 0)
        drain(input, count);
}

void ResampledStream::finish()
{
    drain(nullptr, 0);
    // Should soxr give fewer values than asked, its last one stands for the rest.
    const double last = raw.size() == rawHead ? 0.0 : raw.back();
    while (rawEnd < rawLength) {
        raw.push_back(last);
        ++rawEnd;
    }
    finished = true;
}

// The first soxr output value that output value `index` reads.
std::int64_t ResampledStream::firstRead(std::uint64_t index) const
{
    const std::int64_t at = static_cast<std::int64_t>(index * step) + shift;
    // Tap 31 sits on the position itself, so reading starts 31 values earlier.
    return taps.empty() ? at : at - (interpolatorHalfWidth - 1);
}

bool ResampledStream::ready(std::uint64_t index) const
{
    // With taps, value 0 of a stream with no shift reads from -31 to 32, so it waits for 33 soxr
    // values or for finish.
    const std::int64_t last = firstRead(index) + (taps.empty() ? 0 : 2 * interpolatorHalfWidth - 1);
    return finished || last < static_cast<std::int64_t>(rawEnd);
}

// soxr's output at a position, its ends repeated past either end.
double ResampledStream::rawAt(std::int64_t position) const
{
    const std::int64_t at = std::clamp<std::int64_t>(position, 0, static_cast<std::int64_t>(rawLength) - 1);
    return raw[rawHead + static_cast<std::size_t>(static_cast<std::uint64_t>(at) - rawStart)];
}

double ResampledStream::interpolated(std::uint64_t index) const
{
    const std::int64_t first = firstRead(index);
    if (taps.empty())
        return rawAt(first);
    double value = 0.0;
    for (int j = 0; j < 2 * interpolatorHalfWidth; ++j)
        value += taps[static_cast<std::size_t>(j)] * rawAt(first + j);
    return value;
}

// The first output value from which on the reads reach past the soxr
// output kept so far (or past its end): the values before it, from the
// first whose reads start at 0 or later, read kept values only, and
// without the clamp.
std::uint64_t ResampledStream::insideEnd() const
{
    const std::int64_t reach = taps.empty() ? 0 : interpolatorHalfWidth;
    // The last value read for output value i is i x step + shift + reach.
    const std::int64_t room = static_cast<std::int64_t>(rawEnd) - 1 - shift - reach;
    return room < 0 ? 0 : static_cast<std::uint64_t>(room) / step + 1;
}

// `count` output values from `emitted` on, all of whose reads lie inside
// the kept output: the same values as interpolated() gives one at a time,
// each sum taken in the same order, with the taps walking side by side
// values instead of each read clamped and indexed afresh.
void ResampledStream::interpolateInside(double* destination, std::size_t count) const
{
    const double* at = raw.data() + rawHead + static_cast<std::size_t>(static_cast<std::uint64_t>(firstRead(emitted)) - rawStart);
    if (taps.empty()) {
        for (std::size_t i = 0; i < count; ++i)
            destination[i] = at[i * step];
    } else if (step == 1) {
        orderedFir(taps.data(), taps.size(), at, count, destination);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            double value = 0.0;
            for (std::size_t j = 0; j < taps.size(); ++j)
                value += taps[j] * at[i * step + j];
            destination[i] = value;
        }
    }
}

std::size_t ResampledStream::pull(double* destination, std::size_t count)
{
    std::size_t done = 0;
    while (done < count && emitted < outputLength && ready(emitted)) {
        if (firstRead(emitted) >= 0) {
            const std::uint64_t end = std::min({insideEnd(), emitted + (count - done), outputLength});
            if (end > emitted) {
                const auto run = static_cast<std::size_t>(end - emitted);
                interpolateInside(destination + done, run);
                done += run;
                emitted = end;
                continue;
            }
        }
        destination[done++] = interpolated(emitted++);
    }
    // What the next value reads from on.
    const std::int64_t from = firstRead(emitted);
    const std::uint64_t needed = from > 0 ? std::min<std::uint64_t>(static_cast<std::uint64_t>(from), rawLength - 1) : 0;
    if (rawStart < needed) {
        const auto dropped = static_cast<std::size_t>(std::min<std::uint64_t>(needed - rawStart, raw.size() - rawHead));
        rawHead += dropped;
        rawStart += dropped;
        if (rawHead >= raw.size() - rawHead) {
            raw.erase(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(rawHead));
            rawHead = 0;
        }
    }
    return done;
}

std::vector<double> downsample(const std::vector<double>& input, std::uint32_t factor)
{
    // A remainder gives no output value of its own: 10 samples at factor 4 give 2. All the input
    // is still pushed, so the filter sees it.
    const std::size_t outputLength = input.size() / factor;
    std::vector<double> output(outputLength, 0.0);
    if (outputLength == 0)
        return output;
    Downsampler downsampler(factor, outputLength);
    downsampler.push(input.data(), input.size());
    downsampler.finish();
    downsampler.pull(output.data(), outputLength);
    return output;
}

} // namespace ZOLFencoding
