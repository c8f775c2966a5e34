/*
 * Loads the small pictures that controls draw, the cross and three labels, for scales 1 and 2, and
 * derives colored or inverted variants from them. The cross serves as a black-and-other stencil
 * painted in system colors, while each label is kept as loaded and with its colors inverted. Scale
 * 2 is optional: without its files those slots stay empty, and the cross getters fall back to
 * scale 1. The load methods must run before the getters have anything to give. The bitmaps stay
 * owned here, and callers get references or plain pointers.
 */
#include "Application/Startup/ControlImages.h"

#include "Application/Services/UserInterfaceHelpers.h"

#include "Controls/SystemColors.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <cstring>

namespace PVN
{

namespace
{

// The size is in points; load_checked_image multiplies it by the scale of the file it finds.
struct LabelFile
{
    const wchar_t* name;
    int width;
    int height;
    const wchar_t* message;
};

// The position in this table is the label number in m_loaded and m_inverted. The HDR label has to
// stay at 2, since get_control_bitmaps_without_hdr clears slots by that position.
const LabelFile LABELS[3] = {
    {L"Plus.tga", 5, 5, L"Invalid dimensions for plus label bitmap."},
    {L"Minus.tga", 5, 1, L"Invalid dimensions for minus label bitmap."},
    {L"HDRLabel.tga", 17, 5, L"Invalid dimensions for HDR label bitmap."},
};

// Side of the square cross in points: 20 pixels at scale 1, 40 at scale 2.
constexpr int CROSS_SIZE = 20;

// Writes three bytes and leaves the fourth of the pixel as it was.
void put_color(std::uint8_t* pixel, const Controls::RGBColor& color)
{
    pixel[0] = color.red;
    pixel[1] = color.green;
    pixel[2] = color.blue;
}

} // namespace

ControlImages::ControlImages(const std::wstring& resources_folder) : m_folder(resources_folder)
{
}

void ControlImages::load_cross_bitmaps()
{
    load_cross(1);
    load_cross(2);
}

void ControlImages::load_cross(int scale)
{
    int used_scale = scale;
    const std::wstring path =
        Zelk::Graphics::get_scaled_image_path(Zelk::IO::combine_path(m_folder, L"Cross.tga"), used_scale);
    // The path function changes used_scale when there is no file for the scale asked for. Going on
    // would load the scale 1 picture as if it were the larger one.
    if (used_scale != scale)
        return;
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::BitmapRGB_U8 image(file, scale, 0);
    closer.close();
    // Tested before either wrapper is created, so a picture of the wrong size leaves the crosses
    // as they were.
    if (image.get_width() != CROSS_SIZE * scale || image.get_height() != CROSS_SIZE * scale)
        throw Zelk::RuntimeError(L"Invalid dimensions for cross bitmap.");

    const Controls::RGBColor background = Controls::Utils::get_system_color(2001);
    const Controls::RGBColor first = Controls::Utils::get_system_color(1000);
    const Controls::RGBColor second = Controls::Utils::get_system_color(1004);
    // Slots 0 and 1 hold the first color at scales 1 and 2, slots 2 and 3 the second: scale 2
    // fills 1 and 3.
    Controls::BitmapWrapper& first_cross = m_crosses[scale - 1];
    Controls::BitmapWrapper& second_cross = m_crosses[2 + scale - 1];
    // In points, not pixels; the scale is passed separately to create.
    const Zelk::NativeSize size{static_cast<double>(CROSS_SIZE), static_cast<double>(CROSS_SIZE)};
    first_cross.create(size, static_cast<unsigned>(scale));
    second_cross.create(size, static_cast<unsigned>(scale));
    Controls::BitmapWrapper::PixelBitmap& first_pixels = first_cross.get_bitmap();
    Controls::BitmapWrapper::PixelBitmap& second_pixels = second_cross.get_bitmap();
    for (int y = 0; y < image.get_height(); ++y)
    {
        const std::uint8_t* source = image.get_row_data(y);
        std::uint8_t* first_row = first_pixels.get_row_data(y);
        std::uint8_t* second_row = second_pixels.get_row_data(y);
        for (int x = 0; x < image.get_width(); ++x)
        {
            // Only pure black counts as part of the cross; a pixel of 1, 0, 0 becomes background.
            // The source has three bytes a pixel, the targets four.
            const bool black = source[x * 3] == 0 && source[x * 3 + 1] == 0 && source[x * 3 + 2] == 0;
            put_color(first_row + x * 4, black ? first : background);
            put_color(second_row + x * 4, black ? second : background);
        }
    }
}

void ControlImages::load_label_bitmaps()
{
    for (int label = 0; label < 3; ++label)
    {
        load_label(label, 1);
        load_label(label, 2);
    }
}

void ControlImages::load_label(int label, int scale)
{
    const LabelFile& file = LABELS[label];
    const std::wstring path = Zelk::IO::combine_path(m_folder, file.name);
    if (scale == 2)
    {
        int used_scale = 2;
        // Called only for used_scale; the path is dropped. Without this probe load_checked_image
        // would accept the scale 1 file, and its small bitmap would land in the scale 2 slot.
        Zelk::Graphics::get_scaled_image_path(path, used_scale);
        if (used_scale != 2)
            return;
    }
    // Scale 1 is index 0 and scale 2 index 1.
    std::unique_ptr<Controls::MaskedBitmap>& loaded = m_loaded[scale - 1][label];
    load_checked_image(loaded, path, file.width, file.height, scale, file.message);

    auto inverted = std::make_unique<Controls::MaskedBitmap>(loaded->get_width(), loaded->get_height(), scale, 0);
    // The loop below takes its bounds from the loaded bitmap but writes to the inverted one, so
    // the two must match.
    if (inverted->get_width() != loaded->get_width() || inverted->get_height() != loaded->get_height())
        throw Zelk::ArgumentError(L"Invalid target bitmap dimensions.");
    for (int y = 0; y < loaded->get_height(); ++y)
    {
        const std::uint8_t* source = loaded->get_row_data(y);
        std::uint8_t* target = inverted->get_row_data(y);
        for (int x = 0; x < loaded->get_width() * 4; x += 4)
        {
            // Each color byte is mirrored: 0 becomes 255 and 200 becomes 55. The fourth byte is
            // copied, so the label keeps its shape.
            target[x] = static_cast<std::uint8_t>(255 - source[x]);
            target[x + 1] = static_cast<std::uint8_t>(255 - source[x + 1]);
            target[x + 2] = static_cast<std::uint8_t>(255 - source[x + 2]);
            target[x + 3] = source[x + 3];
        }
    }
    // Needed after the pixels are written, as the masks come from them.
    inverted->update_masks();
    m_inverted[scale - 1][label] = std::move(inverted);
}

void ControlImages::release_cross_bitmaps()
{
    // Collects a failure so that the remaining crosses are still released before it is raised.
    Zelk::DeferredException deferred;
    for (Controls::BitmapWrapper& cross : m_crosses)
        deferred.run([&] { cross.release(); });
    deferred.raise_if_any();
}

ControlImages::ControlBitmaps ControlImages::get_control_bitmaps() const
{
    // Starts as all null, and a slot whose label was not loaded stays null. The pointers are not
    // owned and end when that label is loaded again.
    ControlBitmaps bitmaps{};
    for (int scale = 0; scale < 2; ++scale)
        for (int label = 0; label < 3; ++label)
        {
            // Six slots a scale, three loaded and then three inverted: the HDR label (2) at scale
            // 2 (index 1) goes to 8, its inverted form to 11.
            bitmaps[static_cast<std::size_t>(scale * 6 + label)] = m_loaded[scale][label].get();
            bitmaps[static_cast<std::size_t>(scale * 6 + 3 + label)] = m_inverted[scale][label].get();
        }
    return bitmaps;
}

ControlImages::ControlBitmaps ControlImages::get_control_bitmaps_without_hdr() const
{
    ControlBitmaps bitmaps = get_control_bitmaps();
    // Label 2 in each group of three: loaded and inverted at scale 1, then the same at scale 2.
    for (std::size_t index : {2u, 5u, 8u, 11u})
        bitmaps[index] = nullptr;
    return bitmaps;
}

Controls::BitmapWrapper& ControlImages::get_cross_bitmap(double scale)
{
    // Any scale above 1, such as 1.5, takes the larger cross if it was loaded; otherwise the scale
    // 1 cross is returned.
    return scale > 1 && m_crosses[1].is_initialized() ? m_crosses[1] : m_crosses[0];
}

Controls::BitmapWrapper& ControlImages::get_cross_bitmap_second(double scale)
{
    // The same choice among the slots of the second color.
    return scale > 1 && m_crosses[3].is_initialized() ? m_crosses[3] : m_crosses[2];
}

} // namespace PVN
