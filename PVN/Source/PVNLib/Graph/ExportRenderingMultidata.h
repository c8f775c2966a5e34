// What a several-channel pass hands to the root component for one sample point: one slot per export channel
// (colour and sample checksum), the channels asked for, the point and the surface data of the sample.
#pragma once

#include <cstdint>

namespace PVNLib
{

struct ExportRenderingMultidata
{
    struct Slot
    {
        double red = 0.0;
        double green = 0.0;
        double blue = 0.0;
        double alpha = 0.0;
        uint32_t checksum = 0;
    };

    static constexpr int SLOT_COUNT = 64;

    Slot slots[SLOT_COUNT];
    uint64_t mask = 0;
    double x = 0.0;
    double y = 0.0;
    double normal_x = 0.0;
    double normal_y = 0.0;
    double normal_z = 1.0;
    double exponent = 0.0;
};

} // namespace PVNLib
