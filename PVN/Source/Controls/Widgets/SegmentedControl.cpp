#include "Controls/Widgets/SegmentedControl.h"

#include "Controls/Widgets/PartRelease.h"
#include "Controls/Widgets/SegmentedView.h"
#include "Zelk_Core/Strings.h"

namespace Controls
{

SegmentedControl::SegmentedControl(Control* parent, std::uint32_t segment_count, bool image_segments)
    : Panel(parent, 0, false), m_segment_count(segment_count), m_image_segments(image_segments)
{
    construct_or_release([&] {
        if (segment_count == 0)
            throw Zelk::StateError(L"Unexpected empty segment control.");
        m_view = new SegmentedView(this, segment_count);
        m_view->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &SegmentedControl::on_view_change));
    });
}

SegmentedControl::~SegmentedControl()
{
    prepare_destruction();
}

void SegmentedControl::release()
{
    change_event.delete_handler();
    data_event.delete_handler();
    // The view goes first; a failure of its release is told after the panel's release.
    Zelk::DeferredException deferred;
    SegmentedView* view = m_view;
    m_view = nullptr;
    release_part(*this, view, deferred);
    Panel::release();
    deferred.raise_if_any();
}

void SegmentedControl::dispose()
{
    change_event.delete_handler();
    data_event.delete_handler();
    Panel::dispose();
}

void SegmentedControl::check_index(std::uint32_t index) const
{
    if (index >= m_segment_count)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected segment index (%u) for control %ls.", index,
                                                     Zelk::describe_object(this).c_str()));
}

void SegmentedControl::set_bounds(const ControlRect& rect)
{
    Panel::set_bounds(rect);
    if (m_view != nullptr)
    {
        const ControlRect bounds = get_bounds();
        m_view->set_bounds({0, 3, bounds.width(), bounds.height() + 3});
    }
}

void SegmentedControl::set_enabled(bool enabled)
{
    if (m_view != nullptr)
        m_view->set_enabled(enabled);
}

void SegmentedControl::set_focus_order(std::uint32_t number)
{
    if (m_view != nullptr)
        m_view->set_focus_order(number);
}

void SegmentedControl::set_segment_image(std::uint32_t index, const std::wstring& path)
{
    check_index(index);
    m_view->set_segment_image(index, path);
}

void SegmentedControl::set_segment_text(std::uint32_t index, const std::wstring& label, const std::wstring& tooltip)
{
    check_index(index);
    m_view->set_segment_text(index, label, tooltip);
}

bool SegmentedControl::is_segment_selected(std::uint32_t index) const
{
    check_index(index);
    return m_view->is_segment_selected(index);
}

void SegmentedControl::set_selected_segment(std::uint32_t index)
{
    check_index(index);
    m_view->select_segment(index);
    ControlNotificationEventArgs arguments(m_view);
    change_event.raise(arguments);
}

void SegmentedControl::end_update()
{
    if (m_update_count-- <= 1)
    {
        m_update_count = 0;
        fit_to_segments();
    }
}

void SegmentedControl::fit_to_segments()
{
    const ControlRect fitted = m_view->fit_width();
    const ControlRect bounds = get_bounds();
    set_bounds({bounds.left, bounds.top, bounds.left + fitted.width(), bounds.bottom});
}

void SegmentedControl::on_view_change(const ControlNotificationEventArgs& arguments)
{
    change_event.raise(arguments);
}

} // namespace Controls
