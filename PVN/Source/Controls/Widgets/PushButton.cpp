#include "Controls/Widgets/PushButton.h"

#include "Controls/Private/BitmapImages.h"
#include "Controls/BitmapWrapper.h"
#include "Controls/Form.h"
#include "Controls/Private/ScaledImages.h"
#include "Controls/TextDrawing.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/File.h"

#include <QImage>
#include <QWidget>
#include "Zelk_UI_Qt/NSButton_Wrapper.h"

#include <cmath>
#include <exception>
#include <optional>
#include <vector>

namespace Controls
{

namespace
{

// Native button states and the wrapper's push-on push-off type.
constexpr std::int32_t STATE_OFF = 0;
constexpr std::int32_t STATE_ON = 1;
constexpr std::int32_t TYPE_PUSH_ON_PUSH_OFF = 4;

bool is_native_action(const MessageEvent& event)
{
    return event.event_class == Zelk::EC_EVENT_CLASS_CONTROL && event.event_id == Zelk::EC_EVENT_CONTROL_HIT;
}

// Takes the focus for a clicked control that does not hold it.
void focus_on_action(ChildControl& control)
{
    if (!control.is_focused())
        control.set_focus();
}

// The buttons whose action handlers run now, each marked when its handler deletes it (a click may rebuild the
// panel that holds the button): the dispatch then touches the button no more.
struct RunningAction
{
    const ChildControl* button;
    bool deleted;
};

std::vector<RunningAction*>& running_actions()
{
    thread_local std::vector<RunningAction*> running;
    return running;
}

class RunningActionScope
{
public:
    explicit RunningActionScope(const ChildControl& button) : m_action{&button, false}
    {
        running_actions().push_back(&m_action);
    }
    ~RunningActionScope() { running_actions().pop_back(); }
    RunningActionScope(const RunningActionScope&) = delete;
    RunningActionScope& operator=(const RunningActionScope&) = delete;
    bool button_deleted() const { return m_action.deleted; }

private:
    RunningAction m_action;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// PushButton

PushButton::PushButton(Control* parent, bool image_button) : CustomControl(parent, 1), m_image_button(image_button)
{
    construct_or_release([&] {
        Zelk::NSButton_Wrapper* view = image_button ? Zelk::NSButton_Wrapper::create_circular_button({0, 0, 0, 0})
                                                    : Zelk::NSButton_Wrapper::create_push_button({0, 0, 0, 0});
        attach_handle(NativeHandle::of_view(view));
    });
}

PushButton::~PushButton()
{
    for (RunningAction* action : running_actions())
        if (action->button == this)
            action->deleted = true;
    prepare_destruction();
}

Zelk::NSButton_Wrapper* PushButton::button_view() const
{
    return static_cast<Zelk::NSButton_Wrapper*>(get_handle().get_view());
}

void PushButton::delete_button_handlers()
{
    click_event.delete_handler();
    mouse_down_event.delete_handler();
    double_click_event.delete_handler();
    focus_event.delete_handler();
}

void PushButton::leave_default_button()
{
    Form* form = get_form();
    if (form != nullptr && form->get_default_button() == this)
        form->set_default_button(nullptr);
}

void PushButton::release()
{
    delete_button_handlers();
    std::exception_ptr first;
    try
    {
        leave_default_button();
    }
    catch (...)
    {
        first = std::current_exception();
    }
    try
    {
        CustomControl::release();
    }
    catch (...)
    {
        if (!first)
            first = std::current_exception();
    }
    if (first)
        std::rethrow_exception(first);
}

void PushButton::dispose()
{
    delete_button_handlers();
    try
    {
        leave_default_button();
    }
    catch (...)
    {
        // The native objects are going: a failure to clear the default changes nothing.
    }
    CustomControl::dispose();
}

void PushButton::set_bounds(const ControlRect& rect)
{
    ControlRect placed = rect;
    const double height = rect.height();
    if (height > BUTTON_HEIGHT)
    {
        // Centred at the button's own height: the truncated difference halved with integer division (towards
        // zero), kept in doubles so that no height overflows a conversion.
        placed.top = rect.top + std::trunc(std::trunc(height - BUTTON_HEIGHT) / 2);
        placed.bottom = placed.top + BUTTON_HEIGHT;
    }
    CustomControl::set_bounds(placed);
}

void PushButton::dispatch_event(MessageEvent& event)
{
    if (is_native_action(event))
    {
        focus_on_action(*this);
        const RunningActionScope running(*this);
        if (mouse_down_event.get_handler() != nullptr)
        {
            // A bound press handler takes the action's place of the click.
            MouseEvent mouse(event, this);
            MouseEventArgs arguments(this, mouse);
            mouse_down_event.raise(arguments);
            // The handler took the action: the record carries its answer, also when the button is gone.
            mouse.processed = true;
            event.processed = true;
            event.handled = mouse.handled;
            event.result = 0;
            if (running.button_deleted())
                return;
            Control::on_mouse_down(mouse);
        }
        else
        {
            ControlNotificationEventArgs arguments(this);
            click_event.raise(arguments);
            event.processed = true;
            event.set_handled();
            if (running.button_deleted())
                return;
        }
    }
    CustomControl::dispatch_event(event);
}

void PushButton::on_mouse_down(MouseEvent& event)
{
    MouseEventArgs arguments(this, event);
    mouse_down_event.raise(arguments);
    CustomControl::on_mouse_down(event);
}

void PushButton::on_double_click(MouseEvent& event)
{
    MouseEventArgs arguments(this, event);
    double_click_event.raise(arguments);
    CustomControl::on_double_click(event);
}

ControlStyle PushButton::get_style() const
{
    // A picture takes no font from the parent.
    return m_image_button ? ControlStyle() : CustomControl::get_style();
}

void PushButton::on_focus_changed(FocusEvent& event)
{
    FocusEventArgs arguments(this, event);
    focus_event.raise(arguments);
    CustomControl::on_focus_changed(event);
}

void PushButton::set_mode(std::int32_t mode)
{
    switch (mode)
    {
    case BUTTON_MODE_LATCH:
        set_text(L" ");
        break;
    case BUTTON_MODE_TOGGLE:
        button_view()->set_button_type(TYPE_PUSH_ON_PUSH_OFF);
        break;
    case BUTTON_MODE_PUSH:
        set_down(false);
        break;
    default:
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid mode %i for button %ls.", mode, Zelk::describe_object(this).c_str()));
    }
    m_mode = mode;
    invalidate();
}

void PushButton::set_down(bool down)
{
    if (m_mode != BUTTON_MODE_TOGGLE)
        return;
    button_view()->set_state(down ? STATE_ON : STATE_OFF);
    m_down = down;
    invalidate();
}

bool PushButton::is_down() const
{
    return m_down && is_enabled();
}

void PushButton::perform_click()
{
    if (!is_enabled())
        return;
    if (m_mode == BUTTON_MODE_TOGGLE)
        m_down = !m_down;
    else if (m_mode == BUTTON_MODE_LATCH)
        m_down = true;
    const RunningActionScope running(*this);
    ControlNotificationEventArgs arguments(this);
    click_event.raise(arguments);
    // A handler may delete the button (a panel rebuilding its rows): then nothing is left to invalidate.
    if (!running.button_deleted())
        invalidate();
}

void PushButton::load_image(const std::wstring& path)
{
    if (!m_image_button)
        throw Zelk::StateError(Zelk::Strings::format(L"Loading images is not supported by control %ls.",
                                                     Zelk::describe_object(this).c_str()));
    const ScaledImages images = read_scaled_images(path);
    button_view()->set_image(images.single, images.twice ? &*images.twice : nullptr);
}

// ---------------------------------------------------------------------------------------------
// CheckBox

CheckBox::CheckBox(Control* parent) : ChildControl(parent)
{
    construct_or_release([&] {
        attach_handle(NativeHandle::of_view(Zelk::NSButton_Wrapper::create_check_box({0, 0, 0, 0})));
    });
}

CheckBox::~CheckBox()
{
    prepare_destruction();
}

Zelk::NSButton_Wrapper* CheckBox::button_view() const
{
    return static_cast<Zelk::NSButton_Wrapper*>(get_handle().get_view());
}

void CheckBox::release()
{
    click_event.delete_handler();
    focus_event.delete_handler();
    ChildControl::release();
}

void CheckBox::dispose()
{
    click_event.delete_handler();
    focus_event.delete_handler();
    ChildControl::dispose();
}

void CheckBox::set_text(const std::wstring& text)
{
    ChildControl::set_text(text);
    if (m_auto_size)
    {
        m_auto_size = false;
        set_auto_size(true);
    }
}

void CheckBox::dispatch_event(MessageEvent& event)
{
    if (is_native_action(event))
    {
        // The action has ticked or cleared the box already. Taking the focus ends the input of the control that
        // held it, and what its window shows then may set this box too: the user's choice is put back before it is
        // reported.
        const bool checked = is_checked();
        focus_on_action(*this);
        if (is_checked() != checked)
            set_checked(checked);
        ControlNotificationEventArgs arguments(this);
        click_event.raise(arguments);
        event.processed = true;
        event.set_handled();
    }
    ChildControl::dispatch_event(event);
}

void CheckBox::on_focus_changed(FocusEvent& event)
{
    FocusEventArgs arguments(this, event);
    focus_event.raise(arguments);
    ChildControl::on_focus_changed(event);
}

bool CheckBox::is_checked() const
{
    return button_view()->get_state() != STATE_OFF;
}

void CheckBox::set_checked(bool checked)
{
    button_view()->set_state(checked ? STATE_ON : STATE_OFF);
}

void CheckBox::set_auto_size(bool auto_size)
{
    if (auto_size == m_auto_size)
        return;
    m_auto_size = auto_size;
    if (!auto_size)
        return;
    Zelk::NativeFont* font = get_font();
    if (font == nullptr)
        return;
    const ControlRect bounds = get_bounds();
    const std::wstring title = get_text();
    // The box is as wide as the control is high; the title follows after a space.
    double right = bounds.left + bounds.height();
    if (!title.empty())
    {
        const Utils::WindowDrawContext draw_context(get_handle());
        right += Utils::get_text_width(L" " + title, draw_context.get_context(), *font).get_value() + 2.0;
    }
    const ControlRect fitted{bounds.left, bounds.top, right, bounds.bottom};
    if (!(fitted == bounds))
        set_bounds(fitted);
}

} // namespace Controls
