#include "Controls/Widgets/SegmentedView.h"

#include "Controls/Private/ScaledImages.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/OwnedFont.h"
#include "Controls/Widgets/ViewAttachment.h"
#include "Zelk_Core/Strings.h"

#include <QWidget>
#include "Zelk_UI_Qt/NSSegmentedControl_Wrapper.h"

namespace Controls
{

SegmentedView::SegmentedView(Control* parent, std::uint32_t segment_count)
    : ChildControl(parent), m_segment_count(segment_count)
{
    construct_or_release([&] {
        attach_view(*this, Zelk::NSSegmentedControl_Wrapper::create({0, 0, 0, 0}));
        Zelk::NSView_Wrapper* view = get_handle().get_view();
        view->set_segment_count(static_cast<std::int32_t>(segment_count));
        view->set_tracking_mode(Zelk::NST_SELECT_ONE);
        for (std::uint32_t s = 0; s < segment_count; ++s)
        {
            view->set_segment_width(static_cast<std::int32_t>(s), 24);
            view->set_segment_tag(static_cast<std::int32_t>(1001 + s), static_cast<std::int32_t>(s));
        }
        set_visible(true);
    });
}

SegmentedView::~SegmentedView()
{
    prepare_destruction();
}

void SegmentedView::release()
{
    change_event.delete_handler();
    ChildControl::release();
}

void SegmentedView::dispose()
{
    change_event.delete_handler();
    ChildControl::dispose();
}

void SegmentedView::check_index(std::uint32_t index) const
{
    if (index >= m_segment_count)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected segment index (%u) for control %ls.", index,
                                                     Zelk::describe_object(this).c_str()));
}

void SegmentedView::set_segment_image(std::uint32_t index, const std::wstring& path)
{
    check_index(index);
    const ScaledImages images = read_scaled_images(path);
    get_handle().get_view()->set_segment_image(images.single, images.twice ? &*images.twice : nullptr,
                                               static_cast<std::int32_t>(index));
}

void SegmentedView::set_segment_text(std::uint32_t index, const std::wstring& label, const std::wstring& tooltip)
{
    Zelk::NSView_Wrapper* view = get_handle().get_view();
    view->set_segment_label(Zelk::Strings::to_utf16(label), static_cast<std::int32_t>(index));
    view->set_segment_tooltip(Zelk::Strings::to_utf16(tooltip), static_cast<std::int32_t>(index));
}

bool SegmentedView::is_segment_selected(std::uint32_t index) const
{
    check_index(index);
    return get_handle().get_view()->get_selected_segment() == static_cast<std::int32_t>(index);
}

void SegmentedView::select_segment(std::uint32_t index)
{
    check_index(index);
    get_handle().get_view()->set_selected_segment(static_cast<std::int32_t>(index));
}

ControlRect SegmentedView::fit_width()
{
    const ControlRect bounds = get_bounds();
    Zelk::NSView_Wrapper* view = get_handle().get_view();
    const Utils::WindowDrawContext draw_context(get_handle());
    OwnedFont fallback;
    Zelk::NativeFont& font = font_or_default(*this, fallback);
    double total = 0;
    for (std::uint32_t i = 0; i < m_segment_count; ++i)
    {
        const std::wstring label = Zelk::Strings::from_utf16(view->get_segment_label(static_cast<std::int32_t>(i)));
        const Zelk::Graphics::Rect measured = Utils::measure_text(
            draw_context.get_context(), label, {bounds.left, bounds.top, bounds.right, bounds.bottom}, font,
            TF_NO_PREFIX | TF_SINGLE_LINE | TF_CENTER);
        const double width = measured.get_width().get_value() + 14;
        view->set_segment_width(static_cast<std::int32_t>(i), width);
        total += width + 3;
    }
    const ControlRect fitted{bounds.left, bounds.top, bounds.left + total + 2, bounds.bottom};
    set_bounds(fitted);
    return get_bounds();
}

void SegmentedView::dispatch_event(MessageEvent& event)
{
    if (event.event_class == Zelk::EC_EVENT_CLASS_SEGMENTED && event.event_id == Zelk::EC_EVENT_SEGMENTED_ACTION)
    {
        ControlNotificationEventArgs arguments(this);
        change_event.raise(arguments);
        event.result = 0;
    }
    ChildControl::dispatch_event(event);
}

} // namespace Controls
