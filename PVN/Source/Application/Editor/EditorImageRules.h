// The editor's image rules that need no window: the saving formats of the save dialog and the name a save
// writes, the image clipboard's formats in the order a paste tries them, the gamma notice's sentence, the cut of
// long error texts in notices, and the size check of a picture before its pixels are read.
#pragma once

#include "Application/Browser/Logic/SaveImageRules.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PVNLib
{
class ComponentManager;
} // namespace PVNLib

namespace PVN
{

class EditorImageRules
{
public:
    // The save dialog's filter string; its types are numbered from 1 in this order.
    static const wchar_t* const SAVE_FILTER;
    static constexpr std::uint32_t FORMAT_PNG = 1;
    static constexpr std::uint32_t FORMAT_EXR = 3;
    static constexpr std::uint32_t FORMAT_PFM = 4;
    static constexpr std::uint32_t FORMAT_TIF = 6;
    static constexpr std::uint32_t FORMAT_COUNT = 7;

    // The format name the file format options know ("PNG", "JPG", ...) of a format number 1 to 7.
    // StateError "Unknown format %u in file name verification." for any other number.
    static std::wstring format_name(std::uint32_t format);
    static std::wstring format_extension(std::uint32_t format);
    // The name unchanged when its last path component has an extension, else the name with the format's
    // extension.
    static std::wstring verify_image_file_name(const std::wstring& name, std::uint32_t format);
    // Whether a saving format keeps values above 1: EXR, PFM, and TIFF with floating-point samples.
    static bool is_hdr_format(std::uint32_t format, bool tiff_floating_point);

    // One image format of the clipboard: its storage format for the picture readers (Zelk::Graphics) and its
    // pasteboard type identifier (the window layer's pasteboard maps it to the MIME type: image/x-exr, image/png,
    // image/tiff, image/x-tga, image/x-portable-floatmap, image/jpeg, image/bmp).
    struct ClipboardFormat
    {
        const wchar_t* name;
        int storage_format;
        const char* type;
    };
    // OpenEXR, PNG, TIFF, TGA, PFM, JPEG, BMP: the order in which a paste tries them.
    static const std::vector<ClipboardFormat>& clipboard_formats();

    // A new picture keeps the filter's features in proportion to the picture: the ratio of the output's shorter
    // side to the rendering size in output pixels (the size over the sampling rate) before the change (0 when it
    // gives none), and the size for a working picture of width by height at the proxy scale under that ratio (the
    // size unchanged without a ratio).
    static double size_ratio(std::int32_t output_width, std::int32_t output_height, double size, double sampling_rate);
    static double size_for_picture(std::int32_t width, std::int32_t height, double proxy_scale, double ratio,
                                   double size);

    // Whether a pasted picture of the size may replace the source picture: in a host session only one of the
    // host picture's own size may.
    static bool accepts_paste(bool local_exchange, std::int32_t image_width, std::int32_t image_height,
                              std::int32_t pasted_width, std::int32_t pasted_height);
    // The texts of a refused paste.
    static const wchar_t* const PASTE_SIZE_MISMATCH;
    static const wchar_t* const PASTE_SIZE_HINT;

    // An error text for a notice: 160 characters or more are cut to the first 160 followed by "...".
    static std::wstring cut_error_text(const std::wstring& text);

    // The first sentence of the gamma notice: kind 0 after loading, 1 after saving; empty for other kinds.
    static std::wstring gamma_sentence(bool corrected, std::int32_t kind, double gamma);

    // The notice after a filter's preset images loaded: "Loading external images:", a line break, and the one
    // failed image by its file name or the count of failures; empty when nothing failed.
    static std::wstring preset_images_notice_text(const std::vector<std::wstring>& failed);
    // The same notice for one failed image (named by the file name of its path) and for a count of failures.
    static std::wstring preset_image_error_text(const std::wstring& path);
    static std::wstring preset_images_errors_text(std::size_t count);
    // A notice's mark-up: the first line in bold, a line break, then the rest as plain text.
    static std::wstring notice_text(const std::wstring& bold_line, const std::wstring& rest);
    // The gamma notice: its sentence, a line break, "For details, see " and the link "Help: Gamma Settings.".
    static std::wstring gamma_notice_text(bool corrected, std::int32_t kind, double gamma);

    // The notice before saving a seamless filter's picture of width by height: a texture, and an effect none of
    // whose components' output follows the picture's pixel size, tile only within a region of whole aspect ratio
    // (the texture's notice); any other effect's output may not tile.
    static SaveImageRules::DiscreteNotice seamless_region_notice(const PVNLib::ComponentManager& components,
                                                                 bool seamless, std::int32_t width,
                                                                 std::int32_t height);

    // The refusal of a picture whose pixels would not fit the image memory budget, from its size and pixel
    // format alone; nothing when they fit.
    static void check_image_size(std::int32_t width, std::int32_t height, int pixel_format);
};

} // namespace PVN
