// The small pictures many controls share: the plus, minus and HDR labels of value controls (as loaded and
// inverted, at scale 1 and, when the resources hold "@2x" files, at scale 2) and the cross of close buttons in
// two colours. Loaded once at start-up from the resources folder; a picture of the wrong size stops start-up.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/MaskedBitmap.h"

#include <array>
#include <memory>
#include <string>

namespace PVN
{

class ControlImages
{
public:
    // Scale 1 Plus, Minus, HDR as loaded, then inverted; then the same six at scale 2 (null when missing).
    using ControlBitmaps = std::array<const Controls::MaskedBitmap*, 12>;

    explicit ControlImages(const std::wstring& resources_folder);
    ControlImages(const ControlImages&) = delete;
    ControlImages& operator=(const ControlImages&) = delete;

    // Reads "Cross.tga" (scale 1 and 2) in the colours of the current look: black pixels become system colour
    // 1000 (first) or 1004 (second), every other pixel system colour 2001. RuntimeError "Invalid dimensions
    // for cross bitmap." for a picture not 20 by 20 points.
    void load_cross_bitmaps();
    // Reads "Plus.tga" (5 x 5), "Minus.tga" (5 x 1) and "HDRLabel.tga" (17 x 5) at scale 1 and 2.
    void load_label_bitmaps();
    // Gives the cross wrappers back (shut-down).
    void release_cross_bitmaps();

    ControlBitmaps get_control_bitmaps() const;
    ControlBitmaps get_control_bitmaps_without_hdr() const;
    // The scale-2 cross when the scale is above 1 and one was loaded, else the scale-1 cross.
    Controls::BitmapWrapper& get_cross_bitmap(double scale);
    Controls::BitmapWrapper& get_cross_bitmap_second(double scale);

private:
    void load_cross(int scale);
    void load_label(int label, int scale);

    std::wstring m_folder;
    // [scale index][label]: as loaded (A) and inverted (B).
    std::array<std::array<std::unique_ptr<Controls::MaskedBitmap>, 3>, 2> m_loaded;
    std::array<std::array<std::unique_ptr<Controls::MaskedBitmap>, 3>, 2> m_inverted;
    // First colour scale 1, first colour scale 2, second colour scale 1, second colour scale 2.
    std::array<Controls::BitmapWrapper, 4> m_crosses;
};

} // namespace PVN
