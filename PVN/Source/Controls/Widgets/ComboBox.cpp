/*
 * Adapts a native pop-up button to the library's control interface. Items and selection live in
 * the native view alone, so counts, titles and the selected index are read from it on each call
 * and need no synchronising. The functions that take an index compare it with the current count
 * and throw before they touch the view. Replacing titles and handling pictures goes past the view
 * to the QComboBox underneath. A selection made by code and a choice made by the user both end in
 * change_event, the first through set_selected_index and the second through dispatch_event.
 */
#include "Controls/Widgets/ComboBox.h"

#include "Controls/Widgets/ViewAttachment.h"
#include "Zelk_Core/Strings.h"

#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include "Zelk_UI_Qt/NSPopUpButton_Wrapper.h"
#include "Zelk_UI_Qt/QtHelpers.h"

namespace Controls
{

namespace
{

using Zelk::Strings::format;

// Recognises the control-hit event by class and id together.
bool is_native_action(const MessageEvent& event)
{
    return event.event_class == Zelk::EC_EVENT_CLASS_CONTROL && event.event_id == Zelk::EC_EVENT_CONTROL_HIT;
}

bool is_modifier_key(std::int32_t key)
{
    return key == KEY_CODE_COMMAND || key == KEY_CODE_OPTION;
}

} // namespace

// The view is created only after style and type have passed, so a refused combination never
// attaches one. Style 2 and type 0 get a message of their own, apart from the values that are
// invalid altogether.
ComboBox::ComboBox(Control* parent, std::int32_t type, std::uint32_t style)
    : ChildControl(parent), m_type(type), m_combo_style(style)
{
    construct_or_release([&] {
        const std::wstring self = Zelk::describe_object(this);
        if (style == 2)
            throw Zelk::ArgumentError(
                format(L"ComboBox style %i (control '%ls') is not supported by the current control implementation.",
                       static_cast<int>(style), self.c_str()));
        if (style > 2)
            throw Zelk::ArgumentError(
                format(L"Invalid ComboBox style %i for control %ls.", static_cast<int>(style), self.c_str()));
        if (type == 0)
            throw Zelk::ArgumentError(
                format(L"ComboBox type %i (control '%ls') is not supported by the current control implementation.",
                       type, self.c_str()));
        if (type != 1)
            throw Zelk::ArgumentError(format(L"Invalid ComboBox type %i for control %ls.", type, self.c_str()));
        attach_view(*this, new Zelk::NSPopUpButton_Wrapper({0, 0, 0, 0}));
    });
}

ComboBox::~ComboBox()
{
    prepare_destruction();
}

// Shared by release and dispose, which call it before the base class, so that an event raised
// during the base's teardown no longer reaches the owner's handlers.
void ComboBox::delete_combo_handlers()
{
    measure_item_event.delete_handler();
    draw_item_event.delete_handler();
    change_event.delete_handler();
    focus_event.delete_handler();
}

void ComboBox::release()
{
    delete_combo_handlers();
    ChildControl::release();
}

void ComboBox::dispose()
{
    delete_combo_handlers();
    ChildControl::dispose();
}

// The index is printed unsigned, so a -1 converted by a caller appears as 4294967295.
void ComboBox::raise_index(std::uint32_t index) const
{
    throw Zelk::ArgumentError(format(L"Invalid index %u for control %ls.", index, Zelk::describe_object(this).c_str()));
}

void ComboBox::add_item(const std::wstring& title)
{
    get_handle().get_view()->add_item(Zelk::Strings::to_utf16(title));
}

void ComboBox::insert_item(const std::wstring& title, std::uint32_t index)
{
    // The count itself is allowed here, unlike in the other index checks: with 3 items, index 3
    // passes and 4 throws.
    if (index > static_cast<std::uint32_t>(get_count()))
        raise_index(index);
    get_handle().get_view()->insert_item(Zelk::Strings::to_utf16(title), static_cast<std::int32_t>(index));
}

void ComboBox::remove_item(std::uint32_t index)
{
    if (index >= static_cast<std::uint32_t>(get_count()))
        raise_index(index);
    get_handle().get_view()->remove_item(static_cast<std::int32_t>(index));
}

// Takes the first item until none is left, asking for the count anew each time because the indices
// move down. It raises no change_event itself.
void ComboBox::clear()
{
    while (get_count() > 0)
        remove_item(0);
}

std::int32_t ComboBox::get_count() const
{
    return get_handle().get_view()->get_item_count();
}

std::int32_t ComboBox::get_selected_index() const
{
    return get_handle().get_view()->get_selected_index();
}

void ComboBox::set_selected_index(std::int32_t index)
{
    if (index < -1 || index >= get_count())
        throw Zelk::ArgumentError(
            format(L"Invalid index %i for control %ls.", index, Zelk::describe_object(this).c_str()));
    // The view is changed before the event is raised, so a handler that asks for the selected
    // index gets the new one. The old index is not compared, and a handler that sets the selection
    // again re-enters this method.
    get_handle().get_view()->select_item(index);
    ControlNotificationEventArgs arguments(this);
    change_event.raise(arguments);
}

std::wstring ComboBox::get_item_text(std::uint32_t index) const
{
    if (index >= static_cast<std::uint32_t>(get_count()))
        raise_index(index);
    // The cast is unchecked and relies on the constructor having attached exactly this wrapper
    // type.
    auto* popup = static_cast<Zelk::NSPopUpButton_Wrapper*>(get_handle().get_view());
    return Zelk::Strings::from_utf16(popup->get_item_title(static_cast<std::int32_t>(index)));
}

void ComboBox::set_item_text(std::uint32_t index, const std::wstring& title)
{
    if (index >= static_cast<std::uint32_t>(get_count()))
        raise_index(index);
    // If the native view is no QComboBox, the title stays unchanged without an error.
    if (auto* box = qobject_cast<QComboBox*>(get_handle().get_view()->get_native_view()))
        box->setItemText(static_cast<int>(index), Zelk::QtPlatform::to_qstring(Zelk::Strings::to_utf16(title)));
}

void ComboBox::set_item_image(std::uint32_t index, const Zelk::Graphics::BitmapRGBA_U8& image)
{
    if (index >= static_cast<std::uint32_t>(get_count()))
        raise_index(index);
    auto* box = qobject_cast<QComboBox*>(get_handle().get_view()->get_native_view());
    if (box == nullptr)
        return;
    // The QImage only refers to the caller's pixels, and the pitch is passed because rows may be
    // longer than width * 4. The copy below detaches the picture from that memory before it
    // becomes an icon.
    const QImage picture(image.get_data(), image.get_width(), image.get_height(),
                         static_cast<qsizetype>(image.get_pitch()), QImage::Format_RGBX8888);
    // The icon size belongs to the whole box, so the latest call decides it for all items. A later
    // set_item_height only stores its value, which takes effect with the next picture.
    const int side = std::max(1, static_cast<int>(std::lround(m_item_height)));
    box->setIconSize(QSize(side, side));
    box->setItemIcon(static_cast<int>(index), QIcon(QPixmap::fromImage(picture.copy())));
}

bool ComboBox::has_item_image(std::uint32_t index) const
{
    if (index >= static_cast<std::uint32_t>(get_count()))
        raise_index(index);
    auto* box = qobject_cast<QComboBox*>(get_handle().get_view()->get_native_view());
    return box != nullptr && !box->itemIcon(static_cast<int>(index)).isNull();
}

std::int32_t ComboBox::find_item(const std::wstring& title) const
{
    const std::int32_t count = get_count();
    for (std::int32_t i = 0; i < count; ++i)
        if (get_item_text(static_cast<std::uint32_t>(i)) == title)
            return i;
    return -1;
}

std::wstring ComboBox::get_text() const
{
    // Without a selection, -1 converts to the largest unsigned value, fails the index check and so
    // becomes the error.
    return get_item_text(static_cast<std::uint32_t>(get_selected_index()));
}

void ComboBox::set_text(const std::wstring& text)
{
    // An unknown title gives -1, which clears the selection and still raises change_event.
    set_selected_index(find_item(text));
}

void ComboBox::dispatch_event(MessageEvent& event)
{
    if (is_native_action(event))
    {
        // Focus is requested before change_event, so that the handler runs after the focus change.
        // The event is marked handled and still goes on to the base class.
        if (!is_focused())
            set_focus();
        ControlNotificationEventArgs arguments(this);
        change_event.raise(arguments);
        event.set_handled();
    }
    ChildControl::dispatch_event(event);
}

void ComboBox::on_key_down(KeyboardEvent& event)
{
    // Command and Option keep propagating, while other keys stop at the box; the base class sees
    // both kinds.
    if (!is_modifier_key(event.key))
        event.propagate = false;
    ChildControl::on_key_down(event);
}

void ComboBox::on_key_up(KeyboardEvent& event)
{
    if (!is_modifier_key(event.key))
        event.propagate = false;
    ChildControl::on_key_up(event);
}

void ComboBox::on_focus_changed(FocusEvent& event)
{
    // The owner's handler runs before the base class processes the focus change.
    FocusEventArgs arguments(this, event);
    focus_event.raise(arguments);
    ChildControl::on_focus_changed(event);
}

} // namespace Controls
