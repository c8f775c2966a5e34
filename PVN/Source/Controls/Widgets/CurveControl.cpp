#include "Controls/Widgets/CurveControl.h"

#include "Controls/EditCommands.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/ControlInputPreview.h"
#include "Controls/Widgets/PartRelease.h"
#include "Zelk_Core/Exception.h"

namespace Controls
{

namespace
{

std::unique_ptr<CurveValue>& clipboard()
{
    static std::unique_ptr<CurveValue> curve;
    return curve;
}

std::unique_ptr<CurveValue>& default_curve()
{
    static std::unique_ptr<CurveValue> curve;
    return curve;
}

} // namespace

CurveControl::CurveControl(Control* parent) : Panel(parent, 0, true)
{
    construct_or_release([&] {
        if (default_curve())
            m_curve = default_curve()->clone();
        set_transparent(true);
        m_preview = new ControlInputPreview(this);
        m_preview->set_outline_strength(0.5);
        m_preview->mouse_up_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &CurveControl::on_preview_mouse_up));
        m_preview->m_context_menu_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &CurveControl::on_preview_context_menu));
        m_preview->focus_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurveControl::on_preview_focus));
    });
}

CurveControl::~CurveControl()
{
    prepare_destruction();
}

void CurveControl::delete_curve_handlers()
{
    click_event.delete_handler();
    change_event.delete_handler();
    paste_event.delete_handler();
    focus_event.delete_handler();
}

void CurveControl::release()
{
    // The change and paste handlers stay until dispose or the destructor.
    click_event.delete_handler();
    focus_event.delete_handler();
    // The preview goes first; a failure of its release is told after the panel's release.
    Zelk::DeferredException deferred;
    ControlInputPreview* preview = m_preview;
    m_preview = nullptr;
    release_part(*this, preview, deferred);
    Panel::release();
    deferred.raise_if_any();
}

void CurveControl::dispose()
{
    delete_curve_handlers();
    m_preview = nullptr;
    Panel::dispose();
}

void CurveControl::set_curve(const CurveValue& curve)
{
    if (m_curve && m_curve->equals(curve))
        return;
    m_curve = curve.clone();
    ControlNotificationEventArgs arguments(this);
    change_event.raise(arguments);
}

void CurveControl::set_preview_bounds(const ControlRect& rect)
{
    m_preview->set_bounds(rect);
    m_preview->set_image_size(rect.width(), rect.height());
}

void CurveControl::clear_preview()
{
    m_preview->clear();
}

void CurveControl::set_default_curve(const CurveValue& curve)
{
    default_curve() = curve.clone();
}

bool CurveControl::is_clipboard_empty()
{
    return clipboard() == nullptr;
}

void CurveControl::set_clipboard_curve(const CurveValue& curve)
{
    clipboard() = curve.clone();
}

const CurveValue& CurveControl::get_clipboard_curve()
{
    if (!clipboard())
        throw Zelk::StateError(L"Unable to get curve control clipboard content because the clipboard is empty.");
    return *clipboard();
}

void CurveControl::on_key_down(KeyboardEvent& event)
{
    if (event.key == 32)
    {
        ControlNotificationEventArgs arguments(this);
        click_event.raise(arguments);
        event.set_handled();
    }
    Panel::on_key_down(event);
}

void CurveControl::on_preview_mouse_up(const MouseEventArgs& arguments)
{
    if (arguments.event.button != MOUSE_BUTTON_LEFT)
        return;
    ControlNotificationEventArgs click(this);
    click_event.raise(click);
    arguments.event.set_handled();
}

void CurveControl::on_preview_focus(const FocusEventArgs& arguments)
{
    FocusEventArgs forwarded(this, arguments.event);
    focus_event.raise(forwarded);
}

void CurveControl::on_preview_context_menu(ContextMenuEventArgs& arguments)
{
    PopupMenu menu;
    Zelk::ReleaseGuard guard(menu);
    menu.add_item(L"Copy Curve", 1);
    menu.add_item(L"Paste Curve", 2)->set_enabled(!is_clipboard_empty());
    const ContextMenuEventArgs request(this, arguments.point);
    const Zelk::NativePoint at = context_menu_position(request, *this);
    const MenuItem* chosen = menu.popup(at.x, at.y);
    if (chosen == nullptr)
        return;
    if (chosen->get_identifier() == 1)
    {
        if (m_curve)
            set_clipboard_curve(*m_curve);
        return;
    }
    const CurveValue& pasted = get_clipboard_curve();
    if (m_curve && m_curve->equals(pasted))
        return;
    std::unique_ptr<CurveValue> previous = std::move(m_curve);
    m_curve = pasted.clone();
    CurvePasteEventArgs paste(this, std::move(previous), pasted.clone());
    paste_event.raise(paste);
}

} // namespace Controls
