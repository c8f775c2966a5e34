// Placement of an image in the rendered viewport: anchors, placement and tiling.
#pragma once

#include <cstdint>

namespace PVNLib
{

class ImagePlacement
{
public:
    ImagePlacement() = default;
    ImagePlacement(int32_t horizontal_anchor, int32_t vertical_anchor, int32_t placement_mode, int32_t tiling_mode)
        : m_horizontal_anchor(horizontal_anchor), m_vertical_anchor(vertical_anchor), m_placement_mode(placement_mode),
          m_tiling_mode(tiling_mode)
    {
    }

    int32_t get_horizontal_anchor() const { return m_horizontal_anchor; }
    int32_t get_vertical_anchor() const { return m_vertical_anchor; }
    int32_t get_placement_mode() const { return m_placement_mode; }
    int32_t get_tiling_mode() const { return m_tiling_mode; }

    // Values are list positions of the placement dialog; they are stored unchecked.
    void set_horizontal_anchor(int32_t value) { m_horizontal_anchor = value; }
    void set_vertical_anchor(int32_t value) { m_vertical_anchor = value; }
    void set_placement_mode(int32_t value) { m_placement_mode = value; }
    void set_tiling_mode(int32_t value) { m_tiling_mode = value; }

    bool operator==(const ImagePlacement&) const = default;

private:
    int32_t m_horizontal_anchor = 1;
    int32_t m_vertical_anchor = 1;
    int32_t m_placement_mode = 0;
    int32_t m_tiling_mode = 0;
};

} // namespace PVNLib
