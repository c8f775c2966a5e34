// The randomize panel's state: the size factor, variation, lighting and control values of one entry of
// its history. A value record, copied and compared as a whole. The size is kept as a factor of the picture it
// was made on, so that applied on a picture of another size it gives the same proportion.
#pragma once

#include "Application/Actions/Settings/SizeFactor.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/LightingSettings.h"

#include <cstdint>

namespace PVN
{

class RandomizePreset
{
public:
    RandomizePreset() : m_controls(L"Controls") {}

    SizeFactor m_size_factor;
    uint32_t m_variation = 0;
    PVNLib::LightingSettings m_lighting;
    PVNLib::Serialization::DataItem m_controls;

    bool operator==(const RandomizePreset& other) const
    {
        return m_size_factor == other.m_size_factor && m_variation == other.m_variation &&
               m_lighting == other.m_lighting && m_controls == other.m_controls;
    }
};

} // namespace PVN
