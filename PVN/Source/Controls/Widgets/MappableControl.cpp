#include "Controls/Widgets/MappableControl.h"

#include "Controls/EditCommands.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/ControlInputPreview.h"
#include "Controls/Widgets/PushButton.h"
#include "Zelk_Core/Exception.h"

namespace Controls
{

namespace
{

// The one map clipboard of the process; only the UI thread touches it.
struct MapClipboard
{
    bool full = false;
    MappableControl::ClipboardContent content;
};

MapClipboard& map_clipboard()
{
    static MapClipboard clipboard;
    return clipboard;
}

} // namespace

MappableControl::MappableControl(Control* parent) : Panel(parent, PANEL_PLAIN)
{
    construct_or_release([&] {
        set_bounds({0, 0, 150, 21});
        m_preview = new ControlInputPreview(this);
        m_preview->set_outline_strength(0.5);
        m_preview->mouse_up_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &MappableControl::on_preview_mouse_up));
        m_preview->m_context_menu_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &MappableControl::on_preview_context_menu));

        const ControlRect bounds = get_bounds();
        m_button = new PushButton(this, true);
        m_button->set_bounds({bounds.width() - bounds.height(), -1, bounds.width(), bounds.height() - 1});
        m_button->set_anchors(ANCHOR_TOP | ANCHOR_RIGHT | ANCHOR_BOTTOM);
        m_button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &MappableControl::on_button_click));
        m_button->focus_event.set_handler(make_focus_relay());

        m_source_label = new MapSourceLabel(this);
        m_source_label->set_anchors(ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT);

        set_transparent(true);
        set_image_settings(MapControlImageSettings{});
        update_controls();
    });
}

MappableControl::~MappableControl()
{
    prepare_destruction();
}

void MappableControl::delete_map_handlers()
{
    preview_click.delete_handler();
    button_click.delete_handler();
    image_change.delete_handler();
    placement_change.delete_handler();
    image_paste.delete_handler();
    focus_change.delete_handler();
}

void MappableControl::forget_parts()
{
    // The parts are children of the panel: its release releases and deletes them.
    m_preview = nullptr;
    m_button = nullptr;
    m_source_label = nullptr;
}

void MappableControl::release()
{
    delete_map_handlers();
    forget_parts();
    Panel::release();
}

void MappableControl::dispose()
{
    delete_map_handlers();
    forget_parts();
    Panel::dispose();
}

void MappableControl::on_enabled_changed(bool enabled)
{
    if (m_button != nullptr)
        m_button->set_enabled(enabled);
    if (m_preview != nullptr)
        m_preview->set_enabled(enabled);
}

void MappableControl::update_controls()
{
    if (m_button != nullptr)
        m_button->set_visible(m_external_images_mode);
    arrange_controls();
}

void MappableControl::arrange_controls()
{
    if (m_source_label == nullptr || m_preview == nullptr || m_button == nullptr)
        return;
    const ControlRect preview = m_preview->get_bounds();
    const ControlRect button = m_button->get_bounds();
    const double left = has_image() ? preview.right : preview.left;
    m_source_label->set_bounds({left, preview.top - 1, button.left - 5, preview.bottom + 1});
}

void MappableControl::set_image_settings(const MapControlImageSettings& settings)
{
    bool changed = settings.external_images_mode != m_external_images_mode || settings.hdr != m_hdr ||
                   settings.image_name != m_image_name;
    if (!changed)
        changed = !(settings.placement == m_placement);
    m_external_images_mode = settings.external_images_mode;
    m_hdr = settings.hdr;
    set_image_name(settings.image_name);
    set_placement(settings.placement);
    if (changed)
        update_controls();
}

void MappableControl::set_image_settings(const MapControlImageSettings& settings, bool quiet)
{
    const SuppressedEvent image(image_change, quiet);
    const SuppressedEvent placement(placement_change, quiet);
    set_image_settings(settings);
}

void MappableControl::set_image_name(const std::wstring& name)
{
    if (name == m_image_name)
        return;
    m_image_name = name;
    if (!m_external_images_mode)
        return;
    update_controls();
    ControlNotificationEventArgs arguments(this);
    image_change.raise(arguments);
}

void MappableControl::set_placement(const MapImagePlacement& placement)
{
    if (placement == m_placement)
        return;
    m_placement = placement;
    ControlNotificationEventArgs arguments(this);
    placement_change.raise(arguments);
}

ControlInputPreview& MappableControl::get_preview() const
{
    if (m_preview == nullptr)
        throw Zelk::StateError(L"Map preview is not initialized yet");
    return *m_preview;
}

PushButton& MappableControl::get_button() const
{
    if (m_button == nullptr)
        throw Zelk::StateError(L"Button is not initialized yet");
    return *m_button;
}

MappableControl::MapSourceLabel& MappableControl::get_source_label() const
{
    if (m_source_label == nullptr)
        throw Zelk::StateError(L"Map preview label is not initialized yet");
    return *m_source_label;
}

void MappableControl::set_preview_bounds(const ControlRect& rect)
{
    ControlInputPreview& preview = get_preview();
    preview.set_bounds(rect);
    preview.set_image_size(rect.width(), rect.height());
    preview.update_picture();
    arrange_controls();
}

void MappableControl::clear_preview()
{
    get_preview().clear();
}

void MappableControl::set_source_text(const std::wstring& text)
{
    get_source_label().set_text(text);
}

void MappableControl::set_button_image(const std::wstring& path)
{
    get_button().load_image(path);
}

void MappableControl::set_button_disabled_image(const std::wstring& path)
{
    get_button().load_disabled_image(path);
}

void MappableControl::paste_image(const ClipboardContent& content)
{
    const ClipboardContent old_content{m_image_name, m_placement};
    if (content == old_content)
        return;
    {
        const SuppressedEvent image(image_change);
        const SuppressedEvent placement(placement_change);
        set_image_name(content.image_name);
        set_placement(content.placement);
    }
    ImagePasteEventArgs arguments(this, old_content, content);
    image_paste.raise(arguments);
}

bool MappableControl::is_clipboard_empty()
{
    return !map_clipboard().full;
}

MappableControl::ClipboardContent MappableControl::get_clipboard_content()
{
    if (!map_clipboard().full)
        throw Zelk::StateError(L"Unable to get mappable control clipboard content because the clipboard is empty.");
    return map_clipboard().content;
}

void MappableControl::set_clipboard_content(const ClipboardContent& content)
{
    map_clipboard().content = content;
    map_clipboard().full = true;
}

void MappableControl::copy_image_to_clipboard()
{
    set_clipboard_content({m_image_name, m_placement});
}

void MappableControl::paste_image_from_clipboard()
{
    paste_image(get_clipboard_content());
}

Zelk::Events::BaseEventInvokeAdapter* MappableControl::make_focus_relay()
{
    return Zelk::Events::make_invoke_adapter(this, &MappableControl::on_part_focus);
}

void MappableControl::on_part_focus(const FocusEventArgs& arguments)
{
    FocusEventArgs forwarded(this, arguments.event);
    focus_change.raise(forwarded);
}

void MappableControl::on_button_click(const ControlNotificationEventArgs&)
{
    ControlNotificationEventArgs arguments(this);
    button_click.raise(arguments);
}

void MappableControl::on_preview_mouse_up(const MouseEventArgs& arguments)
{
    if (arguments.event.button != MOUSE_BUTTON_LEFT)
        return;
    ControlNotificationEventArgs click(this);
    preview_click.raise(click);
    arguments.event.set_handled();
}

void MappableControl::on_preview_context_menu(ContextMenuEventArgs& arguments)
{
    PopupMenu menu;
    Zelk::ReleaseGuard guard(menu);
    menu.add_item(L"Copy Image", 1)->set_enabled(has_image());
    menu.add_item(L"Paste Image", 2)->set_enabled(!is_clipboard_empty());
    const ContextMenuEventArgs request(this, arguments.point);
    const Zelk::NativePoint at = context_menu_position(request, *this);
    const MenuItem* chosen = menu.popup(at.x, at.y);
    if (chosen == nullptr)
        return;
    if (chosen->get_identifier() == 1)
        copy_image_to_clipboard();
    else if (chosen->get_identifier() == 2)
        paste_image_from_clipboard();
}

} // namespace Controls
