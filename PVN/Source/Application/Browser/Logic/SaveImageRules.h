// What saving and exporting an image decide without a window: the file name a save writes, which saving formats
// hold high dynamic range, when the HDR question is asked and when colour is written as linear HDR output.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace PVNCommon
{
class Options;
} // namespace PVNCommon

namespace PVN::SaveImageRules
{

// The saving formats by their 1-based index in the save dialog.
enum Format : std::uint32_t
{
    PNG = 1,
    JPG = 2,
    EXR = 3,
    PFM = 4,
    BMP = 5,
    TIF = 6,
    TGA = 7,
};

// The path to write: a name without an extension (no "." or nothing after the last ".") gets the format's own;
// any other name is used unchanged. StateError "Unknown format %u in file name verification." outside 1 to 7.
std::wstring complete_file_name(const std::wstring& path, std::uint32_t format);

// OpenEXR, PFM, and TIFF with one of its HDR pixel types (4, 5 or 6).
bool is_hdr_format(std::uint32_t format, std::uint32_t tiff_pixel_type);
// A save to an HDR format while the HDR is clipped before averaging asks whether to go on.
bool asks_hdr_question(std::uint32_t format, std::uint32_t tiff_pixel_type, bool clip_hdr_before_averaging);
// A save writes colour as HDR output for the Final (mask 1) or Diffuse (mask 2) channel in an HDR format.
bool hdr_colour_output(std::uint64_t channel, std::uint32_t format, std::uint32_t tiff_pixel_type);

// The notice before saving a seamless filter with discrete components from an image whose longer side is not a
// whole multiple of its shorter: an effect filter's output may not tile, a texture's leaves a part unused.
enum class DiscreteNotice
{
    None,
    OutputNotSeamless,
    IntegerAspectRatio,
};
DiscreteNotice discrete_notice(bool seamless, bool discrete, std::int32_t width, std::int32_t height, bool effect);
std::wstring discrete_notice_text(DiscreteNotice notice);
// Shows the notice through ask (its text in, "show it again" out) unless the options turned it off, and stores
// the answer in the options; nothing for None.
void offer_discrete_notice(DiscreteNotice notice, PVNCommon::Options& options,
                           const std::function<bool(const std::wstring&)>& ask);

} // namespace PVN::SaveImageRules
