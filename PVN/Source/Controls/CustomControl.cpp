#include "Controls/CustomControl.h"

#include "Controls/CursorWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI/GraphicsContext.h"

#include <QWidget>
#include "Zelk_UI_Qt/NSCursor_Wrapper.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <memory>

namespace Controls
{

namespace
{

// The zero radius of the panel's system-frame check.
constexpr double USR_0 = 0.0;

void make_arrow_current()
{
    if (const Zelk::NSCursor_Wrapper* arrow = Utils::get_system_cursor(Utils::CURSOR_INDEX_ARROW))
        Utils::apply_cursor(*arrow);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CustomControl

CustomControl::CustomControl(Control* parent, CustomControlOption option) : ChildControl(parent), m_option(option)
{
}

CustomControl::~CustomControl()
{
    prepare_destruction();
}

void CustomControl::dispatch_event(MessageEvent& event)
{
    if (event.event_class == Zelk::EC_EVENT_CLASS_CONTROL && event.event_id == Zelk::EC_EVENT_CONTROL_DRAW)
    {
        auto* context = static_cast<Zelk::GraphicsContext*>(event.native_event->get_pointer(Zelk::EC_PARAM_CONTEXT));
        // The update region is a copy that the dispatcher owns for the call; without one what the
        // context's clip lets through is drawn.
        std::unique_ptr<Region> region;
        if (event.native_event->has_parameter(Zelk::EC_PARAM_UPDATE_REGION))
        {
            auto* native =
                static_cast<const Zelk::CGPath_Wrapper*>(event.native_event->get_pointer(Zelk::EC_PARAM_UPDATE_REGION));
            region = native != nullptr ? std::make_unique<Region>(*native, true) : std::make_unique<Region>();
        }
        else if (context != nullptr)
        {
            const Zelk::NativeRect box = context->get_clip_bounding_box();
            region = std::make_unique<Region>(box.x, box.y, box.x + box.width, box.y + box.height);
        }
        else
        {
            region = std::make_unique<Region>();
        }
        if (context != nullptr)
        {
            if (on_render(*context, *region))
                ChildControl::dispatch_event(event);
            on_after_render(*context, *region);
        }
        event.set_handled();
    }
    ChildControl::dispatch_event(event);
}

std::uint32_t CustomControl::capture_bit(const MouseEvent& event, const wchar_t* handler) const
{
    switch (event.button)
    {
    case MOUSE_BUTTON_NONE:
        throw Zelk::StateError(Zelk::Strings::format(L"Missing mouse button in %ls event handler (control '%ls').",
                                                     handler, Zelk::describe_object(this).c_str()));
    case MOUSE_BUTTON_LEFT:
        return CAPTURE_LEFT;
    case MOUSE_BUTTON_RIGHT:
        return CAPTURE_RIGHT;
    case MOUSE_BUTTON_OTHER:
        return CAPTURE_OTHER;
    default:
        return 0;
    }
}

void CustomControl::on_mouse_down(MouseEvent& event)
{
    if (!event.handled && (m_capture_buttons & capture_bit(event, L"on_mouse_down")) != 0)
        begin_capture();
    ChildControl::on_mouse_down(event);
}

void CustomControl::on_double_click(MouseEvent& event)
{
    if ((m_capture_buttons & capture_bit(event, L"on_double_click")) != 0)
        begin_capture();
    ChildControl::on_double_click(event);
}

void CustomControl::on_mouse_up(MouseEvent& event)
{
    if ((m_capture_buttons & capture_bit(event, L"on_mouse_up")) == 0)
    {
        ChildControl::on_mouse_up(event);
        return;
    }
    end_capture(false);
    ChildControl::on_mouse_up(event);
    if (Form::get_capture_view() == nullptr)
        make_arrow_current();
}

void CustomControl::on_focus_changed(FocusEvent& event)
{
    if (!event.focused && m_capture_buttons != 0)
        end_capture(true);
    ChildControl::on_focus_changed(event);
}

// ---------------------------------------------------------------------------------------------
// CustomDrawControl

CustomDrawControl::CustomDrawControl(Control* parent, CustomControlOption option) : CustomControl(parent, option)
{
    set_capture_buttons(CAPTURE_LEFT | CAPTURE_RIGHT | CAPTURE_OTHER);
}

CustomDrawControl::~CustomDrawControl()
{
    prepare_destruction();
}

void CustomDrawControl::release()
{
    try
    {
        CustomControl::release();
    }
    catch (const Zelk::Exception& error)
    {
        const std::unique_ptr<Zelk::Exception> kept(error.clone());
        Zelk::raise_deferred_exception(*kept);
    }
}

ControlStyle CustomDrawControl::get_style() const
{
    ControlStyle style = CustomControl::get_style();
    style.draws_own_text = 1;
    return style;
}

void CustomDrawControl::on_focus_changed(FocusEvent& event)
{
    event.set_handled();
    CustomControl::on_focus_changed(event);
}

void CustomDrawControl::create_view(bool scrollable, bool focus_ring)
{
    Zelk::NSView_Wrapper* view = Zelk::NSView_Wrapper::create_custom_view({0, 0, 0, 0}, scrollable, focus_ring);
    try
    {
        attach_handle(NativeHandle::of_view(view));
    }
    catch (...)
    {
        if (!has_valid_handle() || get_raw_handle().native != view)
            view->dispose();
        throw;
    }
    set_visible(true);
}

// ---------------------------------------------------------------------------------------------
// CustomPanel

CustomPanel::CustomPanel(Control* parent) : CustomDrawControl(parent, 0)
{
    construct_or_release([&] { create_view(false, false); });
}

CustomPanel::~CustomPanel()
{
    prepare_destruction();
}

void CustomPanel::release()
{
    m_click_event.delete_handler();
    CustomDrawControl::release();
}

void CustomPanel::dispose()
{
    m_click_event.delete_handler();
}

void CustomPanel::on_mouse_down(MouseEvent& event)
{
    if (event.button == MOUSE_BUTTON_LEFT && is_mouse_over())
    {
        ControlNotificationEventArgs arguments(this);
        m_click_event.raise(arguments);
    }
    CustomDrawControl::on_mouse_down(event);
}

void CustomPanel::on_mouse_enter(MouseEvent& event)
{
    set_cursor(Utils::get_system_cursor(Utils::CURSOR_INDEX_ARROW));
    CustomDrawControl::on_mouse_enter(event);
}

void CustomPanel::set_frame_color(RGBColor color)
{
    m_system_frame = false;
    if (color == m_frame_color)
        return;
    m_frame_color = color;
    invalidate();
}

void CustomPanel::set_background_color(RGBColor color)
{
    m_fill = true;
    if (color == m_fill_color)
        return;
    m_fill_color = color;
    invalidate();
}

void CustomPanel::set_radius(double radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    invalidate();
}

bool CustomPanel::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    const ControlRect bounds = get_bounds();
    const double w = bounds.width();
    const double h = bounds.height();
    if (w <= 2 || h <= 2)
        return true;
    if (m_system_frame)
    {
        ZELK_CHECK(m_radius == USR_0, L"shaded rounded custom panel frames not supported");
        struct Edge
        {
            double left, top, right, bottom;
            std::uint32_t color;
        };
        const Edge edges[] = {{0, 0, w - 1, 1, 5}, {1, h - 1, w, h, 7}, {0, 1, 1, h, 5}, {w - 1, 0, w, h - 1, 7}};
        for (const Edge& edge : edges)
        {
            Region part(edge.left, edge.top, edge.right, edge.bottom);
            if (part.intersect(update_region))
                Utils::fill_region_syscolor(context, part, edge.color);
        }
        if (!m_fill)
            return true;
        Region inner(1, 1, w - 1, h - 1);
        if (inner.intersect(update_region))
            Utils::fill_region(context, inner, m_fill_color);
        return false;
    }
    if (m_fill)
        Utils::fill_region(context, update_region, m_fill_color);
    if (m_radius == 0)
    {
        const Region clip = get_clip_region();
        if (!clip.is_empty())
            Utils::frame_region(context, clip, m_frame_color, 1);
    }
    else
    {
        const ControlRect client = get_client_rect();
        const Region rounded(client.left, client.top, client.right, client.bottom, m_radius, m_radius);
        Utils::frame_region(context, rounded, m_frame_color, 1);
    }
    return !m_fill;
}

} // namespace Controls
