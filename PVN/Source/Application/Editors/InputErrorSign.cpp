#include "Application/Editors/InputErrorSign.h"

#include "Controls/DrawingOperations.h"
#include "Controls/SystemColors.h"

namespace PVN
{

namespace
{

constexpr Controls::RGBColor SIGN_RED{210, 40, 30};
constexpr Controls::RGBColor SIGN_WHITE{255, 255, 255};

// A red disc with a white mark of exclamation, as large as the square.
void draw_sign(Zelk::GraphicsContext& context, double left, double top, double size)
{
    Controls::Utils::fill_path(context, Zelk::NativePath::ellipse({left, top, size, size}), SIGN_RED);
    const double bar = std::max(1.0, size / 8);
    const double middle = left + size / 2 - bar / 2;
    Controls::Utils::fill_rect(context, {middle, top + size * 0.2, middle + bar, top + size * 0.6}, SIGN_WHITE);
    Controls::Utils::fill_rect(context, {middle, top + size * 0.7, middle + bar, top + size * 0.7 + bar}, SIGN_WHITE);
}

} // namespace

InputErrorSign::InputErrorSign(Controls::Control* parent) : Controls::CustomDrawControl(parent, 0)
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

void InputErrorSign::on_mouse_up(Controls::MouseEvent& event)
{
    Controls::CustomDrawControl::on_mouse_up(event);
    Controls::ControlNotificationEventArgs arguments(this);
    click_event.raise(arguments);
}

bool InputErrorSign::on_render(Zelk::GraphicsContext& context, const Controls::Region&)
{
    const Controls::ControlRect bounds = get_bounds();
    draw_sign(context, 0, 0, std::min(bounds.width(), bounds.height()));
    return true;
}

void InputErrorSign::draw_small(Zelk::GraphicsContext& context, double left, double top)
{
    draw_sign(context, left, top, SMALL_SIZE);
}

} // namespace PVN
