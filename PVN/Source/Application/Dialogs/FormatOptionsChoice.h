// What the table options forms (PNG, TGA, TIFF) show: the chosen button of each
// group (-1 for none) and the state of each check box; and the mapping of each
// format's options to it and back. A stored
// code outside a group's codes shows no button of that group; storing then
// writes the group's last code.
#pragma once

#include <cstdint>
#include <vector>

namespace PVNCommon
{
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

    friend bool operator==(const FormatOptionsChoice&, const FormatOptionsChoice&) = default;
};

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
