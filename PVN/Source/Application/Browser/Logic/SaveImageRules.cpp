/*
 * Holds the decisions around saving an image as functions of plain values, so they need no window.
 * The format number drives the file name and the HDR rules, while the discrete notice runs in
 * three steps: choose the notice, word it, and ask through a callback. Only that last step changes
 * anything, by storing the answer in the options.
 */
#include "Application/Browser/Logic/SaveImageRules.h"

#include "PVNCommon/Preferences/Options.h"

#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN::SaveImageRules
{

std::wstring complete_file_name(const std::wstring& path, std::uint32_t format)
{
    // The order must follow the Format values, because the format minus one is the index.
    static const wchar_t* const extensions[] = {L".png", L".jpg", L".exr", L".pfm", L".bmp", L".tif", L".tga"};
    // Checked before the table is indexed, and it throws even for a path that already has an
    // extension.
    if (format < PNG || format > TGA)
        throw Zelk::StateError(Zelk::Strings::format(L"Unknown format %u in file name verification.", format));
    // For format 3, "photo" becomes "photo.exr", while "photo.jpg" stays as it is: the name wins
    // over the chosen format.
    const std::size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos || dot + 1 == path.size())
        return path + extensions[format - 1];
    return path;
}

bool is_hdr_format(std::uint32_t format, std::uint32_t tiff_pixel_type)
{
    // The pixel type matters for TIF alone; for other formats its value is ignored.
    return format == EXR || format == PFM || (format == TIF && tiff_pixel_type >= 4 && tiff_pixel_type <= 6);
}

bool asks_hdr_question(std::uint32_t format, std::uint32_t tiff_pixel_type, bool clip_hdr_before_averaging)
{
    return clip_hdr_before_averaging && is_hdr_format(format, tiff_pixel_type);
}

bool hdr_colour_output(std::uint64_t channel, std::uint32_t format, std::uint32_t tiff_pixel_type)
{
    // The export channel masks of Final and Diffuse.
    constexpr std::uint64_t FINAL = 1;
    constexpr std::uint64_t DIFFUSE = 2;
    // The mask is compared whole, so a mask combining both channels (3) does not count.
    return (channel == FINAL || channel == DIFFUSE) && is_hdr_format(format, tiff_pixel_type);
}

DiscreteNotice discrete_notice(bool seamless, bool discrete, std::int32_t width, std::int32_t height, bool effect)
{
    const std::int64_t longer = std::max(width, height);
    // The test for a shorter side of zero or less must stand before the remainder, which would
    // otherwise divide by zero. 888x222 leaves 0 and gives no notice; 300x200 leaves 100 and gives
    // one.
    const std::int64_t shorter = std::min(width, height);
    // An empty image has no aspect ratio to keep.
    if (!seamless || !discrete || shorter <= 0 || longer % shorter == 0)
        return DiscreteNotice::None;
    return effect ? DiscreteNotice::OutputNotSeamless : DiscreteNotice::IntegerAspectRatio;
}

std::wstring discrete_notice_text(DiscreteNotice notice)
{
    const std::wstring link =
        Zelk::Strings::format(Controls::ScriptBasedControl::get_format(5), L"", L"Help: Discrete Filters.");
    switch (notice)
    {
    case DiscreteNotice::OutputNotSeamless:
        return L"The output image might be non-seamless. For seamless output, this filter needs a source image with "
               L"an integer aspect ratio (200x100, 530x530, 888x222 pixels and the like.)" +
               link;
    case DiscreteNotice::IntegerAspectRatio:
        return L"This filter produces seamless textures only within a region with an integer aspect ratio. Because "
               L"of that, a part of the image will be left unused \u2013 trim it to get a seamless texture. " +
               link;
    case DiscreteNotice::None:
        break;
    }
    return L"";
}

void offer_discrete_notice(DiscreteNotice notice, PVNCommon::Options& options,
                           const std::function<bool(const std::wstring&)>& ask)
{
    if (notice == DiscreteNotice::None)
        return;
    const bool not_seamless = notice == DiscreteNotice::OutputNotSeamless;
    // Each notice has its own option, so turning one off leaves the other active.
    if (!(not_seamless ? options.get_notify_output_not_seamless() : options.get_notify_integer_aspect_ratio()))
        return;
    // Reached at most once per call; `ask` must hold a function, since calling an empty
    // std::function throws.
    const bool again = ask(discrete_notice_text(notice));
    // The answer goes into the option that was tested above, so false silences this notice from
    // the next call on.
    if (not_seamless)
        options.set_notify_output_not_seamless(again);
    else
        options.set_notify_integer_aspect_ratio(again);
}

} // namespace PVN::SaveImageRules
