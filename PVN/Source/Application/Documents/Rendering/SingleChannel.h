// The check of the storages that render one export channel into one result cache.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <bit>
#include <cstdint>

namespace PVN
{

// ArgumentError unless the mask has exactly one channel bit.
inline void require_single_channel(const Zelk::Mixins::TypeConvertible* storage, std::uint64_t mask)
{
    if (std::popcount(mask) != 1)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Rendering storage %ls renders exactly one export channel, not the mask %llu.",
                                  Zelk::describe_object(storage).c_str(), static_cast<unsigned long long>(mask)));
}

} // namespace PVN
