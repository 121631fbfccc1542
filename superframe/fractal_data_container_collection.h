/*
 * Keeps the block storage of all channels together and offers it in two forms. Code that only
 * reads or writes the arrays uses the interface, while code that must respect the capacity asks
 * for the concrete container. The collection owns the containers, so pointers and references to
 * them end with it.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "superframe/fractal_data_container.h"

namespace ZOLFover {

// ZOLFManager::decodeChannels works through this narrower view, which does not reveal the
// capacity.
class IFractalDataContainerCollection {
public:
    virtual ZOLFdecoding::IFractalDataContainer* getContainer(std::uint32_t channel) = 0;
    virtual std::uint32_t getCount() const = 0;
    virtual ~IFractalDataContainerCollection() = default;
};

// One FractalDataContainer per decoded channel.
class FractalDataContainerCollection final : public IFractalDataContainerCollection {
public:
    FractalDataContainerCollection(std::uint32_t containerCount, std::uint32_t capacity);
    ~FractalDataContainerCollection() override;
    FractalDataContainerCollection(const FractalDataContainerCollection&) = delete;
    FractalDataContainerCollection& operator=(const FractalDataContainerCollection&) = delete;

    ZOLFdecoding::IFractalDataContainer* getContainer(std::uint32_t channel) override;
    std::uint32_t getCount() const override { return containerCount; }

    // The concrete container, for the unpacking, which also needs its capacity.
    FractalDataContainer& getChannelData(std::uint32_t channel);

private:
    // Equals containers.size() once the constructor has finished.
    std::uint32_t containerCount;
    std::vector<std::unique_ptr<FractalDataContainer>> containers;
};

} // namespace ZOLFover
