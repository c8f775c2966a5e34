#include "Application/Editor/ComponentPreviewLoader.h"

#include "Application/Panels/EditorLayout.h"

#include "Controls/SystemColors.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <cmath>
#include <cwctype>

namespace PVN
{

namespace
{

std::uint8_t towards(std::uint8_t old, std::uint8_t target)
{
    const double value = old + (double(target) - double(old)) * ComponentPreviewLoader::FRAME_WEIGHT;
    return static_cast<std::uint8_t>(std::nearbyint(value));
}

} // namespace

std::wstring ComponentPreviewLoader::preview_path(const std::wstring& resources, const std::wstring& class_name)
{
    if (class_name.empty() || class_name.find_first_of(std::wstring(L"/\\\0", 3)) != std::wstring::npos ||
        class_name.find(L"..") != std::wstring::npos)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid component class name '%ls'.", class_name.c_str()));
    return Zelk::IO::combine_path(Zelk::IO::combine_path(resources, L"Components"), class_name + L".bmp");
}

std::unique_ptr<Controls::BitmapWrapper> ComponentPreviewLoader::load(const std::wstring& resources,
                                                                      const std::wstring& class_name)
{
    const std::wstring path = preview_path(resources, class_name);
    auto wrapper = std::make_unique<Controls::BitmapWrapper>();
    try
    {
        wrapper->load(path, 2);
        Controls::BitmapWrapper::PixelBitmap& bitmap = wrapper->get_bitmap();
        const double scale = bitmap.get_display_scale() > 0 ? bitmap.get_display_scale() : 1;
        if (bitmap.get_width() / scale != EditorLayout::PALETTE_ICON_WIDTH ||
            bitmap.get_height() / scale != EditorLayout::PALETTE_ICON_HEIGHT)
            throw Zelk::RuntimeError(
                Zelk::Strings::format(L"Invalid preview bitmap dimensions for component %ls.", class_name.c_str()));
        const Controls::RGBColor colour = Controls::Utils::get_system_color(1000);
        frame(bitmap, colour.red, colour.green, colour.blue);
    }
    catch (...)
    {
        // A wrapper is released before it goes.
        wrapper->release();
        throw;
    }
    return wrapper;
}

void ComponentPreviewLoader::frame(Controls::BitmapWrapper::PixelBitmap& bitmap, std::uint8_t red, std::uint8_t green,
                                   std::uint8_t blue)
{
    const int width = bitmap.get_width();
    const int height = bitmap.get_height();
    const auto blend = [&](std::uint8_t* pixel) {
        pixel[0] = towards(pixel[0], red);
        pixel[1] = towards(pixel[1], green);
        pixel[2] = towards(pixel[2], blue);
    };
    for (int y = 0; y < height; ++y)
    {
        std::uint8_t* row = bitmap.get_row_data(y);
        if (y == 0 || y == height - 1)
        {
            for (int x = 0; x < width; ++x)
                blend(row + 4 * x);
        }
        else if (width > 0)
        {
            blend(row);
            if (width > 1)
                blend(row + 4 * (width - 1));
        }
    }
}

std::wstring ComponentPreviewLoader::fold(const std::wstring& text)
{
    std::wstring folded(text);
    for (wchar_t& c : folded)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return folded;
}

void ComponentPreviewLoader::release_all(std::list<std::unique_ptr<Controls::BitmapWrapper>>& previews)
{
    Zelk::DeferredException deferred;
    while (!previews.empty())
    {
        std::unique_ptr<Controls::BitmapWrapper> preview = std::move(previews.front());
        previews.pop_front();
        deferred.run([&] { preview->release(); });
    }
    deferred.raise_if_any();
}

} // namespace PVN
