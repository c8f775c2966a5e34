// What the options forms of the six writable formats show: the chosen button of
// each group (-1 for none), the state of each check box and, for JPEG, the
// quality; and the mapping of each format's options to it and back. A stored
// code outside a group's codes shows no button of that group; storing then
// writes the group's last code.
#pragma once

#include <cstdint>
#include <vector>

namespace PVNCommon
{
class BMPOptionsType;
class EXROptionsType;
class JPEGOptionsType;
class PNGOptionsType;
class TGAOptionsType;
class TIFFOptionsType;
} // namespace PVNCommon

namespace PVN
{

struct FormatOptionsChoice
{
    std::vector<std::int32_t> groups;
    std::vector<bool> checks;
    std::uint32_t value = 0;

    friend bool operator==(const FormatOptionsChoice&, const FormatOptionsChoice&) = default;
};

// Groups: bit depth (24, 32). Checks: flip row order.
FormatOptionsChoice load_bmp_choice(const PVNCommon::BMPOptionsType& options);
void store_bmp_choice(const FormatOptionsChoice& choice, PVNCommon::BMPOptionsType& options);
// Groups: compression (None, RLE, ZIP, PIZ, PXR24), channel format (half,
// float). Checks: alpha, flip.
FormatOptionsChoice load_exr_choice(const PVNCommon::EXROptionsType& options);
void store_exr_choice(const FormatOptionsChoice& choice, PVNCommon::EXROptionsType& options);
// No groups. Checks: full precision. Value: the quality, at most 100.
FormatOptionsChoice load_jpg_choice(const PVNCommon::JPEGOptionsType& options);
void store_jpg_choice(const FormatOptionsChoice& choice, PVNCommon::JPEGOptionsType& options);
// Groups: channel format (8, 16), compression (None, Fast, Best). Checks:
// transparency.
FormatOptionsChoice load_png_choice(const PVNCommon::PNGOptionsType& options);
void store_png_choice(const FormatOptionsChoice& choice, PVNCommon::PNGOptionsType& options);
// Groups: bit depth (24, 32, 32 with alpha). Checks: flip row order.
FormatOptionsChoice load_tga_choice(const PVNCommon::TGAOptionsType& options);
void store_tga_choice(const FormatOptionsChoice& choice, PVNCommon::TGAOptionsType& options);
// Groups: channel format (8, 16, half, float), compression (None, LZW,
// Deflate). Checks: transparency.
FormatOptionsChoice load_tif_choice(const PVNCommon::TIFFOptionsType& options);
void store_tif_choice(const FormatOptionsChoice& choice, PVNCommon::TIFFOptionsType& options);

} // namespace PVN
