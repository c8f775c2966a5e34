// One native event on its way from the window layer to the control library: event class, event
// id, the platform event that caused it (when there is one) and named, typed parameters. Built on
// the producer's stack, handed to a wrapper's callback, then read for answers.
#pragma once

#include "Zelk_Core/CFStringHolder.h"
#include "Zelk_UI/Geometry.h"
#include "Zelk_UI/PlatformEvent.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace Zelk
{

enum NativeEventClass : std::int32_t
{
    EC_EVENT_CLASS_FORM = 0,
    EC_EVENT_CLASS_APPLICATION = 1,
    EC_EVENT_CLASS_WINDOW = 2,
    EC_EVENT_CLASS_CONTROL = 3,
    EC_EVENT_CLASS_MOUSE = 4,
    EC_EVENT_CLASS_GESTURE = 5,
    EC_EVENT_CLASS_KEYBOARD = 6,
    EC_EVENT_CLASS_SEGMENTED = 7,
    EC_EVENT_CLASS_SCROLL = 8,
    EC_EVENT_CLASS_MENU = 9,
    EC_EVENT_CLASS_TEXT = 10,
};

// Event ids: one numbering across all classes.
enum NativeEventId : std::int32_t
{
    EC_EVENT_FORM_QUIT_MODAL = 1,
    EC_EVENT_FORM_CLOSE_QUERY = 2,
    EC_EVENT_FORM_SHOWN = 3,
    EC_EVENT_FORM_ACTIVATED = 4,
    EC_EVENT_FORM_DEACTIVATED = 5,
    EC_EVENT_APPLICATION_ACTIVATED = 6,
    EC_EVENT_APPLICATION_DEACTIVATED = 7,
    EC_EVENT_APPLICATION_HIDDEN = 8,
    EC_EVENT_APPLICATION_ACTIVE_WINDOW_CHANGED = 9,
    EC_EVENT_APPLICATION_MENU_ACTION = 10,
    EC_EVENT_APPLICATION_TERMINATE_QUERY = 11,
    EC_EVENT_APPLICATION_OPEN_DOCUMENTS = 12,
    EC_EVENT_APPLICATION_OPEN_URL = 13,
    EC_EVENT_CONTROL_DRAW = 14,
    EC_EVENT_CONTROL_FRAME_CHANGED = 15,
    EC_EVENT_CONTROL_FOCUS_CHANGED = 16,
    EC_EVENT_CONTROL_HIT = 17,
    EC_EVENT_CONTROL_DISPOSE = 18,
    EC_EVENT_CONTROL_VISIBILITY_CHANGED = 19,
    EC_EVENT_CONTROL_ENABLED_CHANGED = 20,
    EC_EVENT_CONTROL_QUERY_SIZE_LIMITS = 21,
    EC_EVENT_CONTROL_RESERVED_22 = 22,
    EC_EVENT_WINDOW_RESIZED = 23,
    EC_EVENT_WINDOW_FRAME_CHANGED = 24,
    EC_EVENT_WINDOW_DISPOSE = 25,
    EC_EVENT_WINDOW_OPENING = 26,
    EC_EVENT_WINDOW_CLOSING = 27,
    EC_EVENT_WINDOW_SHOWING = 28,
    EC_EVENT_WINDOW_HIDING = 29,
    EC_EVENT_WINDOW_ACTIVATED = 30,
    EC_EVENT_WINDOW_DEACTIVATED = 31,
    EC_EVENT_WINDOW_QUERY_MIN_SIZE = 32,
    EC_EVENT_WINDOW_QUERY_MAX_SIZE = 33,
    EC_EVENT_WINDOW_SELECT_KEY_VIEW = 34,
    EC_EVENT_WINDOW_BACKING_CHANGED = 35,
    EC_EVENT_KEYBOARD_KEY_DOWN = 36,
    EC_EVENT_KEYBOARD_KEY_REPEAT = 37,
    EC_EVENT_KEYBOARD_KEY_UP = 38,
    EC_EVENT_KEYBOARD_FLAGS_CHANGED = 39,
    EC_EVENT_MOUSE_DOWN = 40,
    EC_EVENT_MOUSE_UP = 41,
    EC_EVENT_MOUSE_MOVED = 42,
    EC_EVENT_MOUSE_DRAGGED = 43,
    EC_EVENT_MOUSE_WHEEL = 44,
    EC_EVENT_GESTURE_MAGNIFY = 45,
    EC_EVENT_SEGMENTED_ACTION = 46,
    EC_EVENT_TEXT_CHANGED = 47,
    EC_EVENT_TEXT_VALIDATE = 48,
    EC_EVENT_SCROLL_TO_POINT = 49,
    EC_EVENT_MENU_NEEDS_UPDATE = 50,
    EC_EVENT_WINDOW_APPEARANCE_CHANGED = 51,
    EC_EVENT_WINDOW_DROP_FILES = 52,
    EC_EVENT_CONTROL_DROP_FILES = 53,
};

// Parameter names; each kind of value owns one range of names (see NativeEvent).
enum NativeEventParameter : std::int32_t
{
    EC_PARAM_SOURCE = 1,
    EC_PARAM_CONTEXT = 2,
    EC_PARAM_UPDATE_REGION = 3,
    EC_PARAM_WINDOW = 6,
    EC_PARAM_VIEW = 7,
    EC_PARAM_FRAME = 10,
    EC_PARAM_MIN_SIZE = 16,
    EC_PARAM_MAX_SIZE = 17,
    EC_PARAM_SIZE = 18,
    EC_PARAM_POINT = 21,
    EC_PARAM_CHANGE_FLAGS = 24,
    EC_PARAM_FIRST_GESTURE = 27,
    EC_PARAM_FOCUSED = 28,
    EC_PARAM_FORWARD = 29,
    EC_PARAM_WHEEL_KIND = 30,
    EC_PARAM_KEY_CODE = 33,
    EC_PARAM_BUTTON = 34,
    EC_PARAM_ITEM_ID = 36,
    EC_PARAM_PRESSED_BUTTONS = 39,
    EC_PARAM_MODIFIERS = 40,
    EC_PARAM_CHARACTER = 43,
    EC_PARAM_TEXT = 46,
    EC_PARAM_CORRECTED_TEXT = 47,
    EC_PARAM_URL = 48,
    EC_PARAM_FILES = 51,
};

// An immutable list of texts (file paths), shared by the records that hold it.
using NativeStringArray = std::vector<std::u16string>;
using NativeStringArrayRef = std::shared_ptr<const NativeStringArray>;

class NativeEvent
{
public:
    NativeEvent(std::int32_t event_class, std::int32_t event_id, PlatformEventRef native_event = {});
    NativeEvent(NativeEvent&& other) noexcept;
    NativeEvent& operator=(NativeEvent&& other) noexcept;
    NativeEvent(const NativeEvent&) = delete;
    NativeEvent& operator=(const NativeEvent&) = delete;
    ~NativeEvent();

    std::int32_t get_event_class() const { return m_event_class; }
    std::int32_t get_event_id() const { return m_event_id; }
    const PlatformEvent* get_native_event() const { return m_native_event.get(); }
    const PlatformEventRef& get_native_event_ref() const { return m_native_event; }

    // Each setter and getter refuses a name outside its kind's range with CocoaRuntimeError;
    // getters of absent names fail too, except the string and array getters, which give null.
    void set_pointer(std::int32_t name, void* value);
    void set_rect(std::int32_t name, const NativeRect& value);
    void set_size(std::int32_t name, const NativeSize& value);
    void set_point(std::int32_t name, const NativePoint& value);
    void set_long(std::int32_t name, std::int64_t value);
    void set_unsigned(std::int32_t name, std::uint32_t value);
    void set_unsigned_long(std::int32_t name, std::uint64_t value);
    // A UTF-16 code unit; wider values keep their low 16 bits.
    void set_char(std::int32_t name, std::uint32_t value);
    // The record retains the string (null stores nothing readable: the getter gives null).
    void set_string(std::int32_t name, Platform::NativeString* value);
    void set_string(std::int32_t name, const std::u16string& value);
    void set_array(std::int32_t name, NativeStringArrayRef value);

    void* get_pointer(std::int32_t name) const;
    NativeRect get_rect(std::int32_t name) const;
    NativeSize get_size(std::int32_t name) const;
    NativePoint get_point(std::int32_t name) const;
    std::int64_t get_long(std::int32_t name) const;
    std::uint32_t get_unsigned(std::int32_t name) const;
    std::uint64_t get_unsigned_long(std::int32_t name) const;
    std::uint16_t get_char(std::int32_t name) const;
    // Borrowed: valid while the record holds it.
    Platform::NativeString* get_string(std::int32_t name) const;
    NativeStringArrayRef get_array(std::int32_t name) const;

    bool has_parameter(std::int32_t name) const;

    // Readers of the platform event; zeros without one.
    NativePoint get_location_in_window() const;
    // The location rounded to whole numbers (halves away from zero), on the screen; (0, 0) when
    // the event has no window.
    NativePoint get_screen_location() const;
    static NativePoint get_mouse_location();
    double get_scrolling_delta_x() const;
    double get_scrolling_delta_y() const;
    std::int64_t get_click_count() const;
    double get_magnification() const;

    // "(EC_EVENT_CLASS_MOUSE, 40)" and the like, for logs.
    std::string describe() const;

private:
    struct StringRef
    {
        Platform::NativeString* string = nullptr;
    };
    using Value = std::variant<void*, NativeRect, NativeSize, NativePoint, std::int64_t, std::uint32_t, std::uint64_t,
                               std::uint16_t, StringRef, NativeStringArrayRef>;
    using Parameters = std::map<std::int32_t, Value>;

    void store(std::int32_t name, Value value);
    const Value& find(std::int32_t name) const;
    void release_parameters() noexcept;

    std::int32_t m_event_class;
    std::int32_t m_event_id;
    PlatformEventRef m_native_event;
    std::unique_ptr<Parameters> m_parameters;
};

} // namespace Zelk
