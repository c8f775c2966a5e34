/*
 * Looks up a blend function by its mode number in one of two constant tables, giving null for a
 * number past the table's end.
 */
#include "PVNLib/Imaging/BlendModes.h"

namespace PVNLib
{

namespace
{

// The position is the mode number, so reordering entries changes what existing numbers select.
constexpr BlendFunction BLEND_FUNCTIONS[BLEND_MODE_COUNT] = {
    blend_normal,     blend_darken,     blend_multiply,    blend_color_burn,   blend_linear_burn,
    blend_lighten,    blend_screen,     blend_color_dodge, blend_linear_dodge, blend_overlay,
    blend_soft_light, blend_hard_light, blend_vivid_light, blend_linear_light, blend_difference,
    blend_hue,        blend_saturation, blend_color,       blend_luminosity,
};

// Numbered separately from the table above: lighten is 5 there but 3 here.
constexpr BlendFunction HDR_BLEND_FUNCTIONS[HDR_BLEND_MODE_COUNT] = {
    blend_normal_hdr,     blend_darken_hdr, blend_multiply_hdr,   blend_lighten_hdr, blend_linear_dodge_hdr,
    blend_difference_hdr, blend_hue_hdr,    blend_saturation_hdr, blend_color_hdr,   blend_luminosity_hdr,
};

} // namespace

BlendFunction get_blend_function(uint32_t mode)
{
    return mode < BLEND_MODE_COUNT ? BLEND_FUNCTIONS[mode] : nullptr;
}

BlendFunction get_hdr_blend_function(uint32_t hdr_mode)
{
    return hdr_mode < HDR_BLEND_MODE_COUNT ? HDR_BLEND_FUNCTIONS[hdr_mode] : nullptr;
}

} // namespace PVNLib
