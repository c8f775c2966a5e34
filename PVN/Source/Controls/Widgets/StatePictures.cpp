#include "Controls/Widgets/StatePictures.h"

#include "Controls/ChildControl.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/Region.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"

namespace Controls
{

StatePictures::StatePictures(std::size_t count, const wchar_t* owner_class)
    : m_pictures(count), m_owner_class(owner_class)
{
}

void StatePictures::check_state(const ChildControl& owner, std::int32_t state) const
{
    if (state < 0 || static_cast<std::size_t>(state) >= m_pictures.size())
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid state %i for %ls %ls.", state, m_owner_class,
                                                        Zelk::describe_object(&owner).c_str()));
}

void StatePictures::set(const ChildControl& owner, const BitmapWrapper::PixelBitmap& bitmap, std::int32_t state)
{
    check_state(owner, state);
    m_pictures[static_cast<std::size_t>(state)] = std::make_unique<BitmapWrapper::PixelBitmap>(bitmap);
}

void StatePictures::set_from_stream(const ChildControl& owner, Zelk::IO::Stream& stream, int scale, std::int32_t state)
{
    check_state(owner, state);
    auto picture = std::make_unique<BitmapWrapper::PixelBitmap>(stream, scale, 0);
    picture->set_display_scale(scale);
    m_pictures[static_cast<std::size_t>(state)] = std::move(picture);
}

void StatePictures::load(const ChildControl& owner, const std::wstring& path, std::int32_t state)
{
    int scale = owner.get_form()->get_scale_factor() < 2 ? 1 : 2;
    const std::wstring resolved = Zelk::Graphics::get_scaled_image_path(path, scale);
    Zelk::IO::File file(resolved, Zelk::IO::File::mode_read);
    Zelk::ReleaseGuard guard(file);
    set_from_stream(owner, file, scale, state);
}

void StatePictures::clear()
{
    for (auto& picture : m_pictures)
        picture.reset();
}

const BitmapWrapper::PixelBitmap* StatePictures::get(std::int32_t state) const
{
    if (state < 0 || static_cast<std::size_t>(state) >= m_pictures.size())
        return nullptr;
    return m_pictures[static_cast<std::size_t>(state)].get();
}

void StatePictures::paint(const ChildControl& owner, Zelk::GraphicsContext& context, const Region& region,
                          std::int32_t state, bool transparent, bool stretched) const
{
    const BitmapWrapper::PixelBitmap* picture = get(state);
    if (picture == nullptr)
    {
        Utils::fill_region_syscolor(context, region, 2000);
        return;
    }
    BitmapWrapper wrapper(*picture);
    Zelk::ReleaseGuard guard(wrapper);
    const ControlRect bounds = owner.get_bounds();
    const double w = bounds.width();
    const double h = bounds.height();
    const int scale = std::max(1, picture->get_display_scale());
    const double bw = picture->get_width() / scale;
    const double bh = picture->get_height() / scale;
    if (!stretched || transparent)
    {
        wrapper.draw(context, {0, 0, bw, bh}, {0, 0});
        if (!transparent)
        {
            Region rest(0, 0, w, h);
            if (rest.exclude(Region(0, 0, bw, bh)))
                Utils::fill_region_syscolor(context, rest, 2000);
        }
    }
    else
    {
        wrapper.stretch_draw(context, {0, 0, w, h}, {0, 0, bw, bh});
    }
}

} // namespace Controls
