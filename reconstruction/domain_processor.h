#pragma once

#include <cstdint>
#include <memory>

namespace ZOLFdecoding {

// Prepares the domain of one block: halves a region of twice the block's
// length by averaging neighbouring pairs, removes its mean and optionally
// reverses it, into a scratch array owned by the processor.
class DomainProcessor {
public:
    explicit DomainProcessor(std::uint32_t frameLength);
    virtual ~DomainProcessor() = default;
    DomainProcessor(const DomainProcessor&) = delete;
    DomainProcessor& operator=(const DomainProcessor&) = delete;

    // Returns the scratch array, whose first `length` values hold the
    // prepared domain until the next call, or null when the domain does not
    // lie inside the frame (nothing is read then).
    const double* prepareDomain(const double* frame, std::uint32_t domainIndex, std::uint32_t length,
                                bool reversed, std::uint32_t upsampleFactor,
                                std::uint32_t domainPositionDivisor);

    std::uint32_t getFrameLength() const { return frameLength; }
    // The scratch array itself, frameLength doubles, for callers that
    // prepare a domain in place of prepareDomain.
    double* getScratch() { return scratch.get(); }

private:
    std::uint32_t frameLength;
    std::unique_ptr<double[]> scratch;
};

} // namespace ZOLFdecoding
