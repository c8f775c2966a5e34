// The window's source images: loading, saving and copying them, the first load of a preset's images, and the
// window's progress. What later work builds says so; the elapsed-time text is ready.
#include "Application/Editor/FilterEditorForm.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cmath>

namespace PVN
{

namespace
{

// Callers with a result type, such as clipboard_has_image, need no return statement because this
// call never comes back. The argument must read on from "cannot": L"open an image" gives "The
// filter editor cannot open an image yet."
[[noreturn]] void not_yet(const wchar_t* what)
{
    throw Zelk::LogicError(Zelk::Strings::format(L"The filter editor cannot %ls yet.", what));
}

} // namespace

std::vector<Controls::MenuItem*> FilterEditorForm::fill_recent_images_menu(Controls::Menu&, std::uint32_t)
{
    not_yet(L"list recent images");
}

void FilterEditorForm::load_recent_image(ImageTarget)
{
    not_yet(L"load a recent image");
}

void FilterEditorForm::open_image(ImageTarget)
{
    not_yet(L"open an image");
}

void FilterEditorForm::load_image(const std::wstring&, ImageSource, ImageTarget)
{
    not_yet(L"load an image");
}

bool FilterEditorForm::clipboard_has_image() const
{
    not_yet(L"read the clipboard");
}

void FilterEditorForm::create_blank_image()
{
    not_yet(L"create a blank image");
}

void FilterEditorForm::clear_selection_image()
{
    not_yet(L"clear the selection image");
}

void FilterEditorForm::save_image_as()
{
    not_yet(L"save the image");
}

void FilterEditorForm::on_copy_image_progress(PVNLib::FileProcessingProcessEvent&)
{
    not_yet(L"copy the image");
}

void FilterEditorForm::on_copy_image_failure(PVNLib::FileProcessingErrorEvent&)
{
    not_yet(L"copy the image");
}

void FilterEditorForm::on_copy_image_complete(PVNLib::FileProcessingCompleteEvent&)
{
    not_yet(L"copy the image");
}

void FilterEditorForm::on_initial_images_loaded(PVNLib::PresetImagesLoadingCompleteEventArgs&)
{
    not_yet(L"load a preset's images");
}

void FilterEditorForm::on_initial_images_progress(std::int32_t, std::int32_t, const std::wstring&)
{
    not_yet(L"load a preset's images");
}

void FilterEditorForm::on_preset_images_timer()
{
    not_yet(L"load a preset's images");
}

void FilterEditorForm::report_window_progress(double, bool)
{
    not_yet(L"show the window's progress");
}

// Builds the text from the largest unit down and leaves out hours or minutes that are zero, while
// seconds are written in every case. 3725.9 gives "1 hour 2 minutes 5 seconds", 3600 gives "1 hour
// 0 seconds" and 12.5 gives "12.50 seconds".
std::wstring FilterEditorForm::format_elapsed_time(double seconds)
{
    // A clock that went back or a value that is no number reads as no time at all.
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // The conversion drops the fraction, so 3725.9 / 60 = 62.09 becomes 62 whole minutes. It
    // relies on the check above, since converting a negative number or a NaN to an unsigned
    // integer is undefined.
    const auto minutes = static_cast<std::uint64_t>(seconds / 60);
    const std::uint64_t hours = minutes / 60;
    const std::uint64_t rest = minutes % 60;
    std::wstring text;
    if (hours == 1)
        text += L"1 hour ";
    else if (hours > 1)
        text += Zelk::Strings::format(L"%llu hours ", static_cast<unsigned long long>(hours));
    // Only the minutes beyond the full hours are told here: 62 minutes are 1 hour and a rest of 2.
    if (rest == 1)
        text += L"1 minute ";
    else if (rest > 1)
        text += Zelk::Strings::format(L"%llu minutes ", static_cast<unsigned long long>(rest));
    // The test is on the total minutes, not the rest, so a full hour also takes whole seconds.
    // Hundredths appear only below one minute; from there on the fraction is cut, not rounded:
    // 3725.9 - 60 * 62 = 5.9 reads as 5.
    if (minutes != 0)
        text += Zelk::Strings::format(L"%llu seconds",
                                      static_cast<unsigned long long>(seconds - 60.0 * static_cast<double>(minutes)));
    else
        text += Zelk::Strings::format(L"%.2f seconds", seconds);
    return text;
}

} // namespace PVN
