#include "Controls/Widgets/Bevel.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"

namespace Controls
{

Bevel::Bevel(Control* parent, std::int32_t style) : CustomDrawControl(parent, 0), m_style(style)
{
    construct_or_release([&] { create_view(false, false); });
}

Bevel::~Bevel()
{
    prepare_destruction();
}

void Bevel::set_bounds(const ControlRect& rect)
{
    const double thickness = 2.0 / get_form()->get_scale_factor();
    ControlRect placed = rect;
    if (is_horizontal())
        placed.bottom = placed.top + thickness;
    else
        placed.right = placed.left + thickness;
    CustomDrawControl::set_bounds(placed);
}

bool Bevel::on_render(Zelk::GraphicsContext& context, const Region&)
{
    const double d = 1.0 / get_form()->get_scale_factor();
    const ControlRect bounds = get_bounds();
    const double w = bounds.width();
    const double h = bounds.height();
    if (is_horizontal())
    {
        Utils::fill_rect_syscolor(context, {0, 0, w, d}, 5);
        Utils::fill_rect_syscolor(context, {0, d, w, 2 * d}, 7);
    }
    else
    {
        Utils::fill_rect_syscolor(context, {0, 0, d, h}, 5);
        Utils::fill_rect_syscolor(context, {d, 0, 2 * d, h}, 7);
    }
    return true;
}

} // namespace Controls
