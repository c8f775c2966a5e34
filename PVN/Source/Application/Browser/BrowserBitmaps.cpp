#include "Application/Browser/BrowserBitmaps.h"

#include "Application/Services/PictureSize.h"

#include "Controls/BitmapWrapper.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

namespace PVN
{

namespace
{

std::unique_ptr<Controls::BitmapWrapper> read_bitmap(const std::wstring& folder, const std::wstring& name,
                                                     unsigned scale, double points, const std::wstring& message)
{
    std::wstring file_name = name;
    if (scale == 2)
        file_name.insert(file_name.rfind(L'.'), L"@2x");
    Zelk::IO::File file(Zelk::IO::combine_path(folder, file_name), Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    auto bitmap = std::make_unique<Controls::BitmapWrapper>(file, scale, true);
    closer.close();
    const auto& pixels = bitmap->get_bitmap();
    if (!PictureSize::fits(static_cast<std::uint32_t>(pixels.get_width()),
                           static_cast<std::uint32_t>(pixels.get_height()), scale, points, points))
    {
        bitmap->release();
        throw Zelk::RuntimeError(message);
    }
    return bitmap;
}

void release_all(std::unique_ptr<Controls::BitmapWrapper>* bitmaps, int count, Zelk::DeferredException& deferred)
{
    for (int index = 0; index < count; ++index)
        if (bitmaps[index])
        {
            deferred.run([&] { bitmaps[index]->release(); });
            bitmaps[index].reset();
        }
}

void read_triangles(const std::wstring& folder, unsigned scale, std::unique_ptr<Controls::BitmapWrapper>* bitmaps)
{
    static const wchar_t* const triangles[4] = {L"TriangleDown.png", L"TriangleRight.png", L"TriangleDownSelected.png",
                                                L"TriangleRightSelected.png"};
    for (int index = 0; index < 4; ++index)
        bitmaps[index] =
            read_bitmap(folder, triangles[index], scale, 16, L"Invalid dimensions for treeview triangle bitmap.");
}

} // namespace

BrowserBitmaps::BrowserBitmaps() = default;

BrowserBitmaps::~BrowserBitmaps()
{
    prepare_destruction();
}

void BrowserBitmaps::release()
{
    Zelk::DeferredException deferred;
    release_all(m_clock_bitmaps, CLOCKS, deferred);
    release_all(m_triangles, 4, deferred);
    Zelk::Object::release();
    deferred.raise_if_any();
}

void BrowserBitmaps::load(const std::wstring& resources_folder, double backing_scale)
{
    const unsigned scale = backing_scale >= 2 ? 2 : 1;
    static const int minutes[CLOCKS] = {7, 15, 22, 30, 37, 45, 52};
    std::unique_ptr<Controls::BitmapWrapper> clocks[CLOCKS];
    std::unique_ptr<Controls::BitmapWrapper> triangle_bitmaps[4];
    try
    {
        for (int index = 0; index < CLOCKS; ++index)
            clocks[index] =
                read_bitmap(resources_folder, Zelk::Strings::format(L"%d.tga", minutes[index]), scale, 13,
                            Zelk::Strings::format(L"Invalid dimensions for clock %d bitmap.", minutes[index]));
        read_triangles(resources_folder, scale, triangle_bitmaps);
    }
    catch (...)
    {
        Zelk::DeferredException deferred;
        release_all(clocks, CLOCKS, deferred);
        release_all(triangle_bitmaps, 4, deferred);
        throw;
    }
    Zelk::DeferredException deferred;
    release_all(m_clock_bitmaps, CLOCKS, deferred);
    release_all(m_triangles, 4, deferred);
    for (int index = 0; index < CLOCKS; ++index)
        m_clock_bitmaps[index] = std::move(clocks[index]);
    for (int index = 0; index < 4; ++index)
        m_triangles[index] = std::move(triangle_bitmaps[index]);
    deferred.raise_if_any();
}

void BrowserBitmaps::load_triangles(const std::wstring& resources_folder, double backing_scale)
{
    std::unique_ptr<Controls::BitmapWrapper> triangle_bitmaps[4];
    try
    {
        read_triangles(resources_folder, backing_scale >= 2 ? 2 : 1, triangle_bitmaps);
    }
    catch (...)
    {
        Zelk::DeferredException deferred;
        release_all(triangle_bitmaps, 4, deferred);
        throw;
    }
    Zelk::DeferredException deferred;
    release_all(m_triangles, 4, deferred);
    for (int index = 0; index < 4; ++index)
        m_triangles[index] = std::move(triangle_bitmaps[index]);
    deferred.raise_if_any();
}

} // namespace PVN
