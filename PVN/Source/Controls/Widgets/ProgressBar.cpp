/*
 * Wraps a native progress indicator that holds the range and position itself, so the getters read
 * them back from the view and the setters write there and then invalidate. Only the dimmed flag is
 * kept here; it decides whether on_after_render lays a translucent fill over the bar the view has
 * drawn.
 */
#include "Controls/Widgets/ProgressBar.h"

#include "Controls/Widgets/ViewAttachment.h"
#include "Controls/DrawingOperations.h"
#include "Zelk_Core/Math.h"

#include <QWidget>
#include "Zelk_UI_Qt/NSTabView_Wrapper.h"

namespace Controls
{

ProgressBar::ProgressBar(Control* parent) : CustomControl(parent, 1)
{
    construct_or_release([&] { attach_view(*this, Zelk::NSProgressIndicator_Wrapper::create({0, 0, 0, 0})); });
}

ProgressBar::~ProgressBar()
{
    prepare_destruction();
}

void ProgressBar::release()
{
    // Each step runs under the deferred exception, so a failing bitmap release does not keep the
    // base from releasing; the failure is raised once both have run.
    Zelk::DeferredException deferred;
    deferred.run([&] { m_bitmap.release(); });
    deferred.run([&] { CustomControl::release(); });
    deferred.raise_if_any();
}

ControlStyle ProgressBar::get_style() const
{
    ControlStyle style = CustomControl::get_style();
    style.inherits_font = 0;
    return style;
}

void ProgressBar::get_range(std::int32_t& minimum, std::int32_t& maximum) const
{
    // The readings are saturated to the signed range: a view maximum of 3000000000 is returned as
    // 2147483647.
    minimum = Zelk::Math::to_int32_saturated(get_handle().get_view()->get_min_value());
    maximum = Zelk::Math::to_int32_saturated(get_handle().get_view()->get_max_value());
}

void ProgressBar::set_range(std::uint32_t minimum, std::uint32_t maximum)
{
    get_handle().get_view()->set_min_value(minimum);
    get_handle().get_view()->set_max_value(maximum);
    invalidate();
}

std::int32_t ProgressBar::get_position() const
{
    return Zelk::Math::to_int32_saturated(get_handle().get_view()->get_value());
}

void ProgressBar::set_position(std::uint32_t position)
{
    get_handle().get_view()->set_value(position);
    invalidate();
}

void ProgressBar::set_dimmed(bool dimmed)
{
    // An unchanged flag returns early, which spares a repaint when callers set it repeatedly.
    if (dimmed == m_dimmed)
        return;
    m_dimmed = dimmed;
    invalidate();
}

void ProgressBar::on_after_render(Zelk::GraphicsContext& context, const Region&)
{
    if (!m_dimmed)
        return;
    const ControlRect client = get_client_rect();
    Utils::fill_rect_syscolor_alpha(context, {client.left, client.top, client.right, client.bottom}, 1, 0.7f);
}

} // namespace Controls
