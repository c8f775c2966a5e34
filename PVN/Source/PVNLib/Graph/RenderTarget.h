// The render target: the blocks that receive the channels of one output location, as an ordered list of
// (export channel mask, block) pairs covering the same rectangle. The first block is the lead block whose
// pass state decides for all.
#pragma once

#include "PVNLib/Imaging/RenderingBlock.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace PVNLib
{

template <class Block>
class RenderTargetImplementation
{
public:
    using ExportChannelsMask = uint64_t;
    using Pair = std::pair<ExportChannelsMask, Block*>;
    using Pairs = std::vector<Pair>;

    RenderTargetImplementation() = default;
    explicit RenderTargetImplementation(Pairs pairs) : m_pairs(std::move(pairs)) {}
    // A view over const blocks of another target.
    template <class Other>
    explicit RenderTargetImplementation(const RenderTargetImplementation<Other>& other)
    {
        m_pairs.reserve(other.size());
        for (const auto& [mask, block] : other)
            m_pairs.emplace_back(mask, block);
    }

    // Appends a pair; the storage that builds a target orders them by channel bit, lowest first.
    void add(ExportChannelsMask mask, Block* block) { m_pairs.emplace_back(mask, block); }
    // Room for the given number of pairs, so that adding them allocates once.
    void reserve(std::size_t count) { m_pairs.reserve(count); }
    std::size_t capacity() const { return m_pairs.capacity(); }
    void clear() { m_pairs.clear(); }

    // The block of the first pair whose whole mask equals the argument; StateError
    // "Missing block for the specified channel %i." when there is none.
    Block& get_block(ExportChannelsMask mask) const
    {
        for (const auto& [pair_mask, block] : m_pairs)
            if (pair_mask == mask)
                return *block;
        throw Zelk::StateError(Zelk::Strings::format(L"Missing block for the specified channel %i.",
                                                     static_cast<int32_t>(static_cast<uint32_t>(mask))));
    }

    // Calls the function (block, mask) for every pair in list order.
    template <class Function>
    void for_each(Function&& function) const
    {
        for (const auto& [mask, block] : m_pairs)
            function(*block, mask);
    }

    Block& get_lead_block() const { return *m_pairs.front().second; }
    bool is_complete() const { return get_lead_block().is_complete(); }
    bool is_current_pass_complete() const { return get_lead_block().is_current_pass_complete(); }
    bool has_dirty_pixels() const
    {
        for (const auto& pair : m_pairs)
            if (pair.second->get_dirty_bitmap().has_set_bits())
                return true;
        return false;
    }

    typename Pairs::const_iterator begin() const { return m_pairs.begin(); }
    typename Pairs::const_iterator end() const { return m_pairs.end(); }
    std::size_t size() const { return m_pairs.size(); }
    bool empty() const { return m_pairs.empty(); }
    const Pair& operator[](std::size_t index) const { return m_pairs[index]; }

private:
    Pairs m_pairs;
};

using RenderTarget = RenderTargetImplementation<RenderingBlock>;
using ConstRenderTarget = RenderTargetImplementation<const RenderingBlock>;

} // namespace PVNLib
