#include "Application/Dialogs/FormatOptionsChoice.h"

#include "PVNCommon/FileFormatOptions.h"

namespace PVN
{

namespace
{

// The button of the code among the group's codes (first, first + 1, ...), -1
// outside them.
std::int32_t button_of(std::uint32_t code, std::uint32_t first, std::int32_t count)
{
    if (code < first || code >= first + static_cast<std::uint32_t>(count))
        return -1;
    return static_cast<std::int32_t>(code - first);
}

// The code of the chosen button; the last code when none or an unknown one is
// chosen.
std::uint32_t code_of(const FormatOptionsChoice& choice, std::size_t group, std::uint32_t first, std::int32_t count)
{
    const std::int32_t button = group < choice.groups.size() ? choice.groups[group] : -1;
    if (button < 0 || button >= count)
        return first + static_cast<std::uint32_t>(count - 1);
    return first + static_cast<std::uint32_t>(button);
}

bool check_of(const FormatOptionsChoice& choice, std::size_t index)
{
    return index < choice.checks.size() && choice.checks[index];
}

template <class T>
void assign(T& field, T value)
{
    if (field != value)
        field = value;
}

} // namespace

FormatOptionsChoice load_png_choice(const PVNCommon::PNGOptionsType& options)
{
    return {{button_of(options.bit_depth, 1, 2), button_of(options.compression, 1, 3)}, {options.transparency == 2}};
}

void store_png_choice(const FormatOptionsChoice& choice, PVNCommon::PNGOptionsType& options)
{
    assign(options.bit_depth, code_of(choice, 0, 1, 2));
    assign(options.compression, code_of(choice, 1, 1, 3));
    assign(options.transparency, check_of(choice, 0) ? 2u : 1u);
}

FormatOptionsChoice load_tga_choice(const PVNCommon::TGAOptionsType& options)
{
    return {{button_of(options.pixel_format, 1, 3)}, {options.flip_row_order}};
}

void store_tga_choice(const FormatOptionsChoice& choice, PVNCommon::TGAOptionsType& options)
{
    assign(options.flip_row_order, check_of(choice, 0));
    assign(options.pixel_format, code_of(choice, 0, 1, 3));
}

FormatOptionsChoice load_tif_choice(const PVNCommon::TIFFOptionsType& options)
{
    return {{button_of(options.pixel_type, 2, 4), button_of(options.compression, 0, 3)}, {options.transparency == 2}};
}

void store_tif_choice(const FormatOptionsChoice& choice, PVNCommon::TIFFOptionsType& options)
{
    assign(options.transparency, check_of(choice, 0) ? 2u : 1u);
    assign(options.pixel_type, code_of(choice, 0, 2, 4));
    assign(options.compression, code_of(choice, 1, 0, 3));
}

} // namespace PVN
