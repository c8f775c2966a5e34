#include "Application/Editors/InputErrorSign.h"

#include "Controls/BitmapWrapper.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

InputErrorSign::InputErrorSign(Controls::Control* parent, const Controls::BitmapWrapper& picture)
    : Controls::CustomDrawControl(parent, 0), m_picture(&picture)
{
    construct_or_release([&] {
        create_view(false, false);
        set_capture_buttons(Controls::CAPTURE_LEFT);
    });
}

InputErrorSign::~InputErrorSign()
{
    prepare_destruction();
}

void InputErrorSign::set_picture(const Controls::BitmapWrapper& picture)
{
    m_picture = &picture;
    invalidate();
}

namespace
{

// How far the shape's row leaves the square's edges: 4, 3, 2 and 1 units in the four rows at the top and at the
// bottom, nothing between.
double corner_inset(int row)
{
    const int side = static_cast<int>(InputErrorSign::SIZE);
    const int from_edge = std::min(row, side - 1 - row);
    return from_edge < 4 ? 4 - from_edge : 0;
}

} // namespace

void InputErrorSign::cut_corners()
{
    Controls::Region shape;
    for (int row = 0; row < static_cast<int>(SIZE); ++row)
        shape.unite(Controls::Region(corner_inset(row), row, SIZE - corner_inset(row), row + 1));
    set_clip_region(shape);
    invalidate();
}

std::unique_ptr<Controls::BitmapWrapper> InputErrorSign::read_picture(const std::wstring& folder,
                                                                      const std::wstring& name, double backing_scale,
                                                                      double side, const std::wstring& message,
                                                                      bool keyed)
{
    int scale = backing_scale >= 2 ? 2 : 1;
    const std::wstring path = Zelk::Graphics::get_scaled_image_path(Zelk::IO::combine_path(folder, name), scale);
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    auto picture = std::make_unique<Controls::BitmapWrapper>(file, static_cast<unsigned>(scale), !keyed);
    closer.close();
    const auto& pixels = picture->get_bitmap();
    const long expected = std::lround(side * scale);
    if (pixels.get_width() != expected || pixels.get_height() != expected)
    {
        picture->release();
        throw Zelk::RuntimeError(message);
    }
    picture->set_transparent(keyed);
    return picture;
}

void InputErrorSign::on_mouse_up(Controls::MouseEvent& event)
{
    Controls::CustomDrawControl::on_mouse_up(event);
    Controls::ControlNotificationEventArgs arguments(this);
    click_event.raise(arguments);
}

bool InputErrorSign::on_render(Zelk::GraphicsContext& context, const Controls::Region&)
{
    m_picture->draw(context, {0, 0, SIZE, SIZE}, {0, 0});
    return true;
}

void InputErrorSign::draw_small(Zelk::GraphicsContext& context, double left, double top,
                                const Controls::BitmapWrapper& picture)
{
    picture.draw(context, {left, top, left + SMALL_SIZE, top + SMALL_SIZE}, {0, 0});
}

} // namespace PVN
