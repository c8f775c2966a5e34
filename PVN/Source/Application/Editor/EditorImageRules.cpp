/*
 * Answers the editor's questions about image files, pasted pictures and notice texts through
 * static functions that keep no state between calls. Saving formats travel as numbers from 1, and
 * one table turns a number into its name and extension, so an unknown number fails the same way in
 * each lookup. Two functions work as a pair when the picture changes: size_ratio must be taken
 * from the old output first, and size_for_picture then applies it to the new picture. The notice
 * functions join plain sentences with mark-up pieces from ScriptBasedControl.
 */
#include "Application/Editor/EditorImageRules.h"

#include <algorithm>
#include <cmath>

#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNLib/Graph/ComponentManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/Utils.h"

namespace PVN
{

namespace
{

struct SaveFormat
{
    const wchar_t* name;
    // Includes the full stop, because verify_image_file_name appends it as it is.
    const wchar_t* extension;
};

// The row order is the numbering: row 0 is format 1. It has to agree with the FORMAT_ constants
// and with the order of SAVE_FILTER.
constexpr SaveFormat SAVE_FORMATS[EditorImageRules::FORMAT_COUNT] = {
    {L"PNG", L".png"}, {L"JPG", L".jpg"}, {L"EXR", L".exr"}, {L"PFM", L".pfm"},
    {L"BMP", L".bmp"}, {L"TIF", L".tif"}, {L"TGA", L".tga"},
};

const SaveFormat& save_format(std::uint32_t format)
{
    // The check comes before the subtraction below: the number is unsigned, so 0 would wrap round
    // to a huge index. Format 3 reads row 2, EXR.
    if (format < 1 || format > EditorImageRules::FORMAT_COUNT)
        throw Zelk::StateError(Zelk::Strings::format(L"Unknown format %u in file name verification.", format));
    return SAVE_FORMATS[format - 1];
}

constexpr std::size_t ERROR_TEXT_LIMIT = 160;

} // namespace

// Pairs of a label and its extensions, separated by bars. The position of a pair gives the format
// number, so a new pair needs a row at the same place in SAVE_FORMATS.
const wchar_t* const EditorImageRules::SAVE_FILTER =
    L"PNG|.png|JPEG|.jpg;.jpeg;.jpe|OpenEXR|.exr|PFM|.pfm|BMP|.bmp;.dib|TIFF|.tif;.tiff|TGA|.tga";

std::wstring EditorImageRules::format_name(std::uint32_t format)
{
    return save_format(format).name;
}

std::wstring EditorImageRules::format_extension(std::uint32_t format)
{
    return save_format(format).extension;
}

std::wstring EditorImageRules::verify_image_file_name(const std::wstring& name, std::uint32_t format)
{
    // Looked up before the name is examined, so an unknown format throws even for a name that
    // needs no extension.
    const SaveFormat& chosen = save_format(format);
    // Only the file's own name counts: a full stop in a folder's name is no extension.
    const std::size_t slash = name.find_last_of(L'/');
    const std::wstring file = slash == std::wstring::npos ? name : name.substr(slash + 1);
    const std::size_t dot = file.find_last_of(L'.');
    // At least one character must follow the last full stop. Any such ending counts, whether or
    // not it suits the format: "sky.v2" stays as it is, while "shots.v2/sky" with format 1 becomes
    // "shots.v2/sky.png".
    if (dot != std::wstring::npos && dot + 1 < file.size())
        return name;
    return name + chosen.extension;
}

bool EditorImageRules::is_hdr_format(std::uint32_t format, bool tiff_floating_point)
{
    return format == FORMAT_EXR || format == FORMAT_PFM || (format == FORMAT_TIF && tiff_floating_point);
}

const std::vector<EditorImageRules::ClipboardFormat>& EditorImageRules::clipboard_formats()
{
    using namespace Zelk::Graphics;
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<ClipboardFormat> formats = {
        {L"OpenEXR", storage_openexr, "com.ilm.openexr-image"},
        {L"PNG", storage_png, "public.png"},
        {L"TIFF", storage_tiff, "public.tiff"},
        {L"TGA", storage_tga, "com.truevision.tga-image"},
        {L"PFM", storage_pfm, "public.pfm"},
        {L"JPEG", storage_jpeg, "public.jpeg"},
        {L"BMP", storage_bmp, "com.microsoft.bmp"},
    };
    return formats;
}

const wchar_t* const EditorImageRules::PASTE_SIZE_MISMATCH = L"Couldn't paste: image size mismatch.";
const wchar_t* const EditorImageRules::PASTE_SIZE_HINT =
    L"You can only paste images that match the dimensions of the current source image.";

bool EditorImageRules::accepts_paste(bool local_exchange, std::int32_t image_width, std::int32_t image_height,
                                     std::int32_t pasted_width, std::int32_t pasted_height)
{
    return local_exchange || (image_width == pasted_width && image_height == pasted_height);
}

double EditorImageRules::size_ratio(std::int32_t output_width, std::int32_t output_height, double size,
                                    double sampling_rate)
{
    const double side = std::min(output_width, output_height);
    const double pixels = size / sampling_rate;
    // A sampling rate of 0 gives infinity or NaN, which the finite test catches; NaN would pass
    // the comparison with 0. The result 0 tells size_for_picture that there is no ratio.
    if (!std::isfinite(pixels) || pixels <= 0 || side <= 0)
        return 0;
    // An output of 800 by 600 with size 100 at sampling rate 0.5 has 200 pixels, so the ratio is
    // 600 / 200 = 3.
    return side / pixels;
}

double EditorImageRules::size_for_picture(std::int32_t width, std::int32_t height, double proxy_scale, double ratio,
                                          double size)
{
    const double side = std::min(width, height);
    if (!std::isfinite(ratio) || ratio <= 0 || !std::isfinite(proxy_scale) || proxy_scale <= 0 || side <= 0)
        return size;
    // With ratio 3, a picture of 1200 by 900 at proxy scale 0.5 gets the size 900 * 0.5 / 3 = 150.
    return side * proxy_scale / ratio;
}

std::wstring EditorImageRules::cut_error_text(const std::wstring& text)
{
    if (text.size() < ERROR_TEXT_LIMIT)
        return text;
    // The limit applies to the text before the dots, so a cut text has 163 characters.
    return text.substr(0, ERROR_TEXT_LIMIT) + L"...";
}

std::wstring EditorImageRules::gamma_sentence(bool corrected, std::int32_t kind, double gamma)
{
    if (kind == 1)
        return corrected ? L"The image was gamma-corrected to linear gamma during saving."
                         : L"The image was saved \"as is\", without gamma correction.";
    // The gamma value appears only in this corrected loading sentence; %.10g prints 2.2 without
    // trailing zeros.
    if (kind == 0)
        return corrected ? Zelk::Strings::format(L"The image was gamma-corrected to gamma %.10g during loading.", gamma)
                         : L"The image was loaded \"as is\", without gamma correction.";
    return std::wstring();
}

std::wstring EditorImageRules::notice_text(const std::wstring& bold_line, const std::wstring& rest)
{
    using Controls::ScriptBasedControl;
    // The bold line goes in as an argument and the rest is joined on afterwards, so a percent sign
    // in either is not read as a format specifier.
    return Zelk::Strings::format(ScriptBasedControl::get_format(2), bold_line.c_str()) +
           ScriptBasedControl::get_format(0) + rest;
}

std::wstring EditorImageRules::preset_images_notice_text(const std::vector<std::wstring>& failed)
{
    if (failed.empty())
        return std::wstring();
    // A single failure is named, while several give only their number.
    return failed.size() == 1 ? preset_image_error_text(failed.front()) : preset_images_errors_text(failed.size());
}

std::wstring EditorImageRules::preset_image_error_text(const std::wstring& path)
{
    return std::wstring(L"Loading external images:") + Controls::ScriptBasedControl::get_format(0) +
           Zelk::Strings::format(L"Error loading %ls.", Zelk::IO::get_file_name(path).c_str());
}

std::wstring EditorImageRules::preset_images_errors_text(std::size_t count)
{
    return std::wstring(L"Loading external images:") + Controls::ScriptBasedControl::get_format(0) +
           Zelk::Strings::format(L"%d errors occured.", static_cast<int>(count));
}

std::wstring EditorImageRules::gamma_notice_text(bool corrected, std::int32_t kind, double gamma)
{
    using Controls::ScriptBasedControl;
    // For a kind other than 0 or 1 the sentence is empty, but the line break and the help link
    // still follow.
    return gamma_sentence(corrected, kind, gamma) + ScriptBasedControl::get_format(0) + L"For details, see " +
           Zelk::Strings::format(ScriptBasedControl::get_format(5), L"GammaSettingsLink", L"Help: Gamma Settings.");
}

void EditorImageRules::check_image_size(std::int32_t width, std::int32_t height, int pixel_format)
{
    // Needs only the dimensions and the pixel format, so it can run before any pixel memory is
    // allocated; a picture over the budget ends in a RuntimeError.
    if (!Zelk::Graphics::fits_image_memory_budget(width, height, pixel_format))
        throw Zelk::RuntimeError(Zelk::Graphics::image_memory_budget_message(width, height));
}

SaveImageRules::DiscreteNotice EditorImageRules::seamless_region_notice(const PVNLib::ComponentManager& components,
                                                                        bool seamless, std::int32_t width,
                                                                        std::int32_t height)
{
    // True only for an effect that has pixel size components. For other filter types the
    // components are not asked, and discrete_notice receives false.
    const bool effect =
        components.get_filter_type().get_id() == PVNLib::FilterType::EFFECT && components.has_pixel_size_components();
    return SaveImageRules::discrete_notice(seamless, components.has_discrete_components(), width, height, effect);
}

} // namespace PVN
