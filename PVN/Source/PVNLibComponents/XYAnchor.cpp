/*
 * Turns an anchor mode and the output's extent into coordinate factors, and fills the list input
 * from which the mode is chosen. The extent from output_extent_in_units is in the units of_mode
 * works with. The mode is the position in that list, so the captions and the cases of of_mode have
 * to keep the same order.
 */
#include "PVNLibComponents/XYAnchor.h"

#include "PVNLib/Graph/RenderingSettings.h"
#include "PVNLib/Graph/SamplableComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

bool XYAnchor::of_mode(uint32_t mode, double width, double height, XYAnchor& anchor)
{
    const double shorter = width < height ? width : height;
    switch (mode)
    {
    case 0:
        anchor = XYAnchor{};
        return true;
    case 1:
        // For an output of 4 x 3 units this gives factors 3 and 3 with unit 3, while mode 2 gives
        // 4 and 3 with unit 3.
        anchor = XYAnchor{true, shorter, shorter, shorter};
        return true;
    case 2:
        anchor = XYAnchor{true, width, height, shorter};
        return true;
    default:
        // The caller's anchor is left untouched here.
        return false;
    }
}

void output_extent_in_units(const SamplableComponent& component, double& width, double& height)
{
    const RenderingSettings& settings = component.get_last_settings();
    width = static_cast<double>(settings.output_width) / component.get_sampling_scale();
    height = static_cast<double>(settings.output_height) / component.get_sampling_scale();
}

namespace
{

void add_xy_anchor_captions(ConnectionPoint& mode)
{
    for (const wchar_t* item : {L"Default (Size)", L"Max Size", L"Image Bounds"})
        mode.add_string(item);
}

} // namespace

void add_xy_anchor_items(IntegerInput& mode, const Serialization::DataItem* defaults)
{
    add_xy_anchor_captions(*mode.point);
    mode.apply_default(defaults, 0);
}

void add_xy_anchor_items(ConnectionPoint& mode, const Serialization::DataItem* defaults)
{
    add_xy_anchor_captions(mode);
    mode.apply_default_unsigned_value(defaults, 0);
}

void throw_unexpected_anchor_mode(uint32_t mode, const wchar_t* class_word, const std::wstring& name)
{
    throw Zelk::StateError(Zelk::Strings::format(L"Unexpected mode %u in %ls '%ls'.", mode, class_word, name.c_str()));
}

} // namespace PVNLib
