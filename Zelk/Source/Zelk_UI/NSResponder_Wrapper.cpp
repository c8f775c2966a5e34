/*
 * Turns platform input and control actions into NativeEvent records and hands them to the callback
 * registered on a wrapper. Control actions arrive through a shared target that points back to its
 * wrapper, a link which construction, move and destruction keep up to date. The builders that take
 * a platform event by value move it into the record, so whatever they need from it is read first.
 */
#include "Zelk_UI/NSResponder_Wrapper.h"

#include "Zelk_UI/CocoaRuntimeError.h"

namespace Zelk
{

void ZelkControlTarget::on_control_hit()
{
    // The target is shared and can outlive its wrapper; the delegate is then null and the action
    // is dropped.
    if (m_delegate)
        send_control_hit_event(*m_delegate);
}

void ZelkControlTarget::on_text_field_did_end_editing()
{
    if (m_delegate)
        send_text_end_editing_event(*m_delegate);
}

void ZelkControlTarget::on_segmented_control()
{
    if (m_delegate)
        send_segmented_event(*m_delegate);
}

NSResponder_Wrapper::NSResponder_Wrapper(NativeEventCallback callback, void* user_data)
    : m_callback(callback), m_user_data(user_data)
{
}

// Takes over the callback, the user data and the control target. The target still points at the
// source, so its delegate is set to the new wrapper; otherwise actions would go to an object that
// has lost its callback. The source can be used further: its send_event() answers false, and it
// makes a new target if asked.
NSResponder_Wrapper::NSResponder_Wrapper(NSResponder_Wrapper&& other) noexcept
    : m_callback(other.m_callback), m_user_data(other.m_user_data), m_control_target(std::move(other.m_control_target))
{
    other.m_callback = nullptr;
    other.m_user_data = nullptr;
    other.m_control_target.reset();
    if (m_control_target)
        m_control_target->set_delegate(this);
}

NSResponder_Wrapper::~NSResponder_Wrapper()
{
    // The delegate may have been set to another wrapper meanwhile, so only a link to this one is
    // cleared.
    if (m_control_target && m_control_target->get_delegate() == this)
        m_control_target->set_delegate(nullptr);
}

void NSResponder_Wrapper::set_callback(NativeEventCallback callback, void* user_data)
{
    m_callback = callback;
    m_user_data = user_data;
}

bool NSResponder_Wrapper::send_event(NativeEvent& event)
{
    return m_callback ? m_callback(&event, m_user_data) : false;
}

// The reference is to the member itself, so a holder that may outlive the wrapper must copy the
// shared pointer.
const std::shared_ptr<ZelkControlTarget>& NSResponder_Wrapper::get_control_target()
{
    if (!m_control_target)
    {
        m_control_target = std::make_shared<ZelkControlTarget>();
        m_control_target->set_delegate(this);
    }
    return m_control_target;
}

void NSResponder_Wrapper::dispose()
{
    // The flag lives in this frame because the object is already deleted when the chain returns
    // normally. No member may be touched after the call.
    bool done = false;
    dispose_internal(&done);
    if (!done)
        throw CocoaRuntimeError("Super implementation must be called from all dispose_internal() methods.");
}

void NSResponder_Wrapper::dispose_internal(bool* done)
{
    *done = true;
    // The object must have been created with new, and an override must not use it after calling
    // this base version.
    delete this;
}

namespace
{

bool send_mouse_button_event(NSResponder_Wrapper& wrapper, std::int32_t id, PlatformEventRef event,
                             std::uint32_t button)
{
    if (!wrapper.has_callback())
        return false;
    // Read before the event is moved into the record; a missing event counts as no modifiers.
    const std::uint64_t modifiers = event ? event->modifier_flags : 0;
    NativeEvent record(EC_EVENT_CLASS_MOUSE, id, std::move(event));
    record.set_pointer(EC_PARAM_SOURCE, &wrapper);
    record.set_unsigned(EC_PARAM_BUTTON, button);
    // The pressed buttons come from the input state at the time of sending, not from the event.
    record.set_unsigned_long(EC_PARAM_PRESSED_BUTTONS, get_platform_input_state().pressed_mouse_buttons());
    // Only the bits of the mask are passed on, whereas send_key_event() passes the flags unmasked.
    record.set_unsigned_long(EC_PARAM_MODIFIERS, modifiers & PMF_DEVICE_INDEPENDENT_MASK);
    return wrapper.send_event(record);
}

} // namespace

bool send_mouse_down_event(NSResponder_Wrapper& wrapper, PlatformEventRef event, std::uint32_t button)
{
    return send_mouse_button_event(wrapper, EC_EVENT_MOUSE_DOWN, std::move(event), button);
}

bool send_mouse_up_event(NSResponder_Wrapper& wrapper, PlatformEventRef event, std::uint32_t button)
{
    return send_mouse_button_event(wrapper, EC_EVENT_MOUSE_UP, std::move(event), button);
}

bool send_mouse_dragged_event(NSResponder_Wrapper& wrapper, PlatformEventRef event, std::uint32_t button)
{
    return send_mouse_button_event(wrapper, EC_EVENT_MOUSE_DRAGGED, std::move(event), button);
}

// The record carries no parameters of its own, only the platform event.
bool send_mouse_moved_event(NSResponder_Wrapper& wrapper, PlatformEventRef event)
{
    if (!wrapper.has_callback())
        return false;
    NativeEvent record(EC_EVENT_CLASS_MOUSE, EC_EVENT_MOUSE_MOVED, std::move(event));
    return wrapper.send_event(record);
}

bool send_scroll_wheel_event(NSResponder_Wrapper& wrapper, PlatformEventRef event)
{
    if (!wrapper.has_callback())
        return false;
    // Decided before the move below. A missing event or subtype 0 reports wheel kind 1, any other
    // subtype kind 2.
    const bool plain_wheel = !event || event->subtype == 0;
    NativeEvent record(EC_EVENT_CLASS_MOUSE, EC_EVENT_MOUSE_WHEEL, std::move(event));
    record.set_long(EC_PARAM_WHEEL_KIND, plain_wheel ? 1 : 2);
    return wrapper.send_event(record);
}

bool send_magnify_event(NSResponder_Wrapper& wrapper, PlatformEventRef event, bool first)
{
    if (!wrapper.has_callback())
        return false;
    NativeEvent record(EC_EVENT_CLASS_GESTURE, EC_EVENT_GESTURE_MAGNIFY, std::move(event));
    record.set_long(EC_PARAM_FIRST_GESTURE, first ? 1 : 0);
    return wrapper.send_event(record);
}

// Takes the event by reference and copies the needed values into parameters; the platform event
// itself does not travel with the record.
bool send_key_event(NSResponder_Wrapper& wrapper, const PlatformEvent& event)
{
    std::int32_t id = 0;
    // Stays true for key down, repeat and key up. Only the first element of the characters is
    // sent, so "ab" reports 'a'.
    bool with_character = true;
    switch (event.type)
    {
    case PET_KEY_DOWN:
        id = event.is_repeat ? EC_EVENT_KEYBOARD_KEY_REPEAT : EC_EVENT_KEYBOARD_KEY_DOWN;
        break;
    case PET_KEY_UP:
        id = EC_EVENT_KEYBOARD_KEY_UP;
        break;
    case PET_FLAGS_CHANGED:
        id = EC_EVENT_KEYBOARD_FLAGS_CHANGED;
        // A modifier change leaves the character parameter out altogether, so a handler must not
        // expect it for this event.
        with_character = false;
        break;
    default:
        return false;
    }
    NativeEvent record(EC_EVENT_CLASS_KEYBOARD, id);
    record.set_unsigned_long(EC_PARAM_MODIFIERS, event.modifier_flags);
    record.set_unsigned(EC_PARAM_KEY_CODE, event.key_code);
    // A dead key has no characters; it carries character 0 so that readers of the character find
    // the parameter.
    if (with_character)
        record.set_char(EC_PARAM_CHARACTER, event.characters.empty() ? 0u : event.characters.front());
    return wrapper.send_event(record);
}

bool send_control_hit_event(NSResponder_Wrapper& wrapper)
{
    if (!wrapper.has_callback())
        return false;
    NativeEvent record(EC_EVENT_CLASS_CONTROL, EC_EVENT_CONTROL_HIT);
    record.set_pointer(EC_PARAM_SOURCE, &wrapper);
    return wrapper.send_event(record);
}

// The end of editing is reported as a focus change with the focused value 0, and the callback's
// answer is discarded.
void send_text_end_editing_event(NSResponder_Wrapper& wrapper)
{
    if (!wrapper.has_callback())
        return;
    NativeEvent record(EC_EVENT_CLASS_CONTROL, EC_EVENT_CONTROL_FOCUS_CHANGED);
    record.set_long(EC_PARAM_FOCUSED, 0);
    wrapper.send_event(record);
}

// Sets no source parameter, unlike the control hit, so the handler has to know the sender by its
// user data.
void send_segmented_event(NSResponder_Wrapper& wrapper)
{
    if (!wrapper.has_callback())
        return;
    NativeEvent record(EC_EVENT_CLASS_SEGMENTED, EC_EVENT_SEGMENTED_ACTION);
    wrapper.send_event(record);
}

} // namespace Zelk
