/*
 * Finds window handles, opens web pages, cleans file names, loads pictures and prints lines for
 * the application's windows. The functions share no state, so they can be called in any order.
 * Where one can fail, the caller is left in a known state: open_url reports the failure itself and
 * answers false, and load_checked_image swaps the bitmap only at its end.
 */
#include "Application/Services/UserInterfaceHelpers.h"

#include "Application/Services/MessageBoxes.h"

#include "Controls/MaskedBitmap.h"
#include "Controls/SystemServices.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace PVN
{

Controls::NativeHandle get_window_handle(const Controls::Control* control)
{
    // The walk starts at the control itself, so the nearest valid handle of window kind wins; a
    // null control skips the loop.
    for (; control != nullptr; control = control->get_parent())
        if (control->has_valid_handle() && control->get_handle().kind == Controls::HANDLE_WINDOW)
            return control->get_handle();
    return Controls::NativeHandle();
}

bool open_url(const std::wstring& address, const Controls::NativeHandle& parent, bool escape)
{
    if (Controls::Utils::open_url(address, parent, escape))
        return true;
    show_message_box(parent, L"Could not open a web browser.", MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION,
                     MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    return false;
}

void remove_invalid_file_name_chars(std::wstring& text)
{
    static const std::wstring invalid = L"\\/:*?\"<>|";
    // remove_if only moves the kept characters forward, and erase then cuts the leftover tail:
    // "a:b?" becomes "ab".
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](wchar_t character) { return invalid.find(character) != std::wstring::npos; }),
               text.end());
}

void load_checked_image(std::unique_ptr<Controls::MaskedBitmap>& slot, const std::wstring& path, int width, int height,
                        int scale, const std::wstring& message)
{
    int used_scale = scale;
    const std::wstring file = Zelk::Graphics::get_scaled_image_path(path, used_scale);
    Zelk::IO::File stream(file, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(stream);
    Zelk::Graphics::BitmapBGRA_U8 image(stream, used_scale, 0);
    closer.close();
    // Measured with the scale of the file found, not the one asked for: a 5 by 5 picture must have
    // 10 by 10 pixels at used scale 2.
    if (image.get_width() != width * used_scale || image.get_height() != height * used_scale)
        throw Zelk::RuntimeError(message);
    auto bitmap = std::make_unique<Controls::MaskedBitmap>(image.get_width(), image.get_height(), used_scale, 0);
    for (int row = 0; row < image.get_height(); ++row)
        std::memcpy(bitmap->get_row_data(row), image.get_row_data(row),
                    static_cast<std::size_t>(image.get_width()) * 4);
    // The masks depend on the pixels, so this has to follow the copy.
    bitmap->update_masks();
    slot = std::move(bitmap);
}

void say(const std::wstring& line)
{
    std::printf("%s\n", Zelk::Strings::to_utf8(line).c_str());
    // Without the flush a line could wait in the buffer when the output is a pipe or a file.
    std::fflush(stdout);
}

} // namespace PVN
