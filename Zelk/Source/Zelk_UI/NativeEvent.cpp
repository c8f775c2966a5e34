#include "Zelk_UI/NativeEvent.h"

#include "Zelk_UI/CocoaRuntimeError.h"

#include <cmath>
#include <cstdio>

namespace Zelk
{

namespace
{

struct NameRange
{
    std::int32_t first;
    std::int32_t last;
    const char* message;
};

constexpr NameRange pointer_names{0, 8, "Incorrect Parameter name for pointer value."};
constexpr NameRange rect_names{9, 11, "Incorrect Parameter name for rect value."};
constexpr NameRange size_names{12, 19, "Incorrect Parameter name for size value."};
constexpr NameRange point_names{20, 22, "Incorrect Parameter name for point value."};
constexpr NameRange long_names{23, 31, "Incorrect Parameter name for long value."};
constexpr NameRange unsigned_names{32, 37, "Incorrect Parameter name for unsigned value."};
constexpr NameRange unsigned_long_names{38, 41, "Incorrect Parameter name for unsigned long value."};
constexpr NameRange char_names{42, 44, "Incorrect Parameter name for char value."};
constexpr NameRange string_names{45, 49, "Incorrect Parameter name for string value."};
constexpr NameRange array_names{50, 52, "Incorrect Parameter name for array value."};

void check_name(const NameRange& range, std::int32_t name)
{
    if (name < range.first || name > range.last)
        throw CocoaRuntimeError(range.message);
}

// Rounds to the nearest whole number, halves away from zero.
double round_half_away(double value)
{
    return std::round(value);
}

} // namespace

NativeEvent::NativeEvent(std::int32_t event_class, std::int32_t event_id, PlatformEventRef native_event)
    : m_event_class(event_class), m_event_id(event_id), m_native_event(std::move(native_event))
{
}

NativeEvent::NativeEvent(NativeEvent&& other) noexcept
    : m_event_class(other.m_event_class), m_event_id(other.m_event_id), m_native_event(std::move(other.m_native_event)),
      m_parameters(std::move(other.m_parameters))
{
    other.m_native_event.reset();
}

NativeEvent& NativeEvent::operator=(NativeEvent&& other) noexcept
{
    if (this != &other)
    {
        release_parameters();
        m_event_class = other.m_event_class;
        m_event_id = other.m_event_id;
        m_native_event = std::move(other.m_native_event);
        other.m_native_event.reset();
        m_parameters = std::move(other.m_parameters);
    }
    return *this;
}

NativeEvent::~NativeEvent()
{
    release_parameters();
}

void NativeEvent::release_parameters() noexcept
{
    if (!m_parameters)
        return;
    for (auto& [name, value] : *m_parameters)
        if (auto* s = std::get_if<StringRef>(&value); s && s->string)
            s->string->release();
    m_parameters.reset();
}

void NativeEvent::store(std::int32_t name, Value value)
{
    if (!m_parameters)
        m_parameters = std::make_unique<Parameters>();
    auto [it, inserted] = m_parameters->try_emplace(name, value);
    if (!inserted)
    {
        if (auto* s = std::get_if<StringRef>(&it->second); s && s->string)
            s->string->release();
        it->second = std::move(value);
    }
}

const NativeEvent::Value& NativeEvent::find(std::int32_t name) const
{
    if (m_parameters)
    {
        auto it = m_parameters->find(name);
        if (it != m_parameters->end())
            return it->second;
    }
    throw CocoaRuntimeError("No parameter for paramater name found.");
}

void NativeEvent::set_pointer(std::int32_t name, void* value)
{
    check_name(pointer_names, name);
    store(name, value);
}

void NativeEvent::set_rect(std::int32_t name, const NativeRect& value)
{
    check_name(rect_names, name);
    store(name, value);
}

void NativeEvent::set_size(std::int32_t name, const NativeSize& value)
{
    check_name(size_names, name);
    store(name, value);
}

void NativeEvent::set_point(std::int32_t name, const NativePoint& value)
{
    check_name(point_names, name);
    store(name, value);
}

void NativeEvent::set_long(std::int32_t name, std::int64_t value)
{
    check_name(long_names, name);
    store(name, value);
}

void NativeEvent::set_unsigned(std::int32_t name, std::uint32_t value)
{
    check_name(unsigned_names, name);
    store(name, value);
}

void NativeEvent::set_unsigned_long(std::int32_t name, std::uint64_t value)
{
    check_name(unsigned_long_names, name);
    store(name, value);
}

void NativeEvent::set_char(std::int32_t name, std::uint32_t value)
{
    check_name(char_names, name);
    store(name, static_cast<std::uint16_t>(value & 0xFFFFu));
}

void NativeEvent::set_string(std::int32_t name, Platform::NativeString* value)
{
    check_name(string_names, name);
    if (value)
        value->retain();
    store(name, StringRef{value});
}

void NativeEvent::set_string(std::int32_t name, const std::u16string& value)
{
    check_name(string_names, name);
    Platform::NativeString* string = Platform::NativeString::create_with_characters(value.data(), value.size());
    if (!string)
        throw CocoaRuntimeError("Cannot create a string parameter.");
    store(name, StringRef{string});
}

void NativeEvent::set_array(std::int32_t name, NativeStringArrayRef value)
{
    check_name(array_names, name);
    store(name, std::move(value));
}

void* NativeEvent::get_pointer(std::int32_t name) const
{
    check_name(pointer_names, name);
    return std::get<void*>(find(name));
}

NativeRect NativeEvent::get_rect(std::int32_t name) const
{
    check_name(rect_names, name);
    return std::get<NativeRect>(find(name));
}

NativeSize NativeEvent::get_size(std::int32_t name) const
{
    check_name(size_names, name);
    return std::get<NativeSize>(find(name));
}

NativePoint NativeEvent::get_point(std::int32_t name) const
{
    check_name(point_names, name);
    return std::get<NativePoint>(find(name));
}

std::int64_t NativeEvent::get_long(std::int32_t name) const
{
    check_name(long_names, name);
    return std::get<std::int64_t>(find(name));
}

std::uint32_t NativeEvent::get_unsigned(std::int32_t name) const
{
    check_name(unsigned_names, name);
    return std::get<std::uint32_t>(find(name));
}

std::uint64_t NativeEvent::get_unsigned_long(std::int32_t name) const
{
    check_name(unsigned_long_names, name);
    return std::get<std::uint64_t>(find(name));
}

std::uint16_t NativeEvent::get_char(std::int32_t name) const
{
    check_name(char_names, name);
    return std::get<std::uint16_t>(find(name));
}

Platform::NativeString* NativeEvent::get_string(std::int32_t name) const
{
    check_name(string_names, name);
    if (!m_parameters)
        return nullptr;
    auto it = m_parameters->find(name);
    return it == m_parameters->end() ? nullptr : std::get<StringRef>(it->second).string;
}

NativeStringArrayRef NativeEvent::get_array(std::int32_t name) const
{
    check_name(array_names, name);
    if (!m_parameters)
        return nullptr;
    auto it = m_parameters->find(name);
    return it == m_parameters->end() ? nullptr : std::get<NativeStringArrayRef>(it->second);
}

bool NativeEvent::has_parameter(std::int32_t name) const
{
    return m_parameters && m_parameters->count(name) != 0;
}

NativePoint NativeEvent::get_location_in_window() const
{
    return m_native_event ? m_native_event->location_in_window : NativePoint{};
}

NativePoint NativeEvent::get_screen_location() const
{
    if (!m_native_event || m_native_event->window_number == 0)
        return {};
    const NativePoint& location = m_native_event->location_in_window;
    const NativePoint& origin = m_native_event->window_origin_on_screen;
    return {origin.x + round_half_away(location.x), origin.y + round_half_away(location.y)};
}

NativePoint NativeEvent::get_mouse_location()
{
    return get_platform_input_state().mouse_location();
}

double NativeEvent::get_scrolling_delta_x() const
{
    return m_native_event ? m_native_event->scrolling_delta_x : 0.0;
}

double NativeEvent::get_scrolling_delta_y() const
{
    return m_native_event ? m_native_event->scrolling_delta_y : 0.0;
}

std::int64_t NativeEvent::get_click_count() const
{
    return m_native_event ? m_native_event->click_count : 0;
}

double NativeEvent::get_magnification() const
{
    return m_native_event ? m_native_event->magnification : 0.0;
}

std::string NativeEvent::describe() const
{
    const char* class_name = nullptr;
    switch (m_event_class)
    {
    case EC_EVENT_CLASS_APPLICATION:
        class_name = "EC_EVENT_CLASS_APPLICATION";
        break;
    case EC_EVENT_CLASS_WINDOW:
        class_name = "EC_EVENT_CLASS_WINDOW";
        break;
    case EC_EVENT_CLASS_CONTROL:
        class_name = "EC_EVENT_CLASS_CONTROL";
        break;
    case EC_EVENT_CLASS_MOUSE:
        class_name = "EC_EVENT_CLASS_MOUSE";
        break;
    case EC_EVENT_CLASS_KEYBOARD:
        class_name = "EC_EVENT_CLASS_KEYBOARD";
        break;
    default:
        break;
    }
    char text[64];
    if (class_name)
        std::snprintf(text, sizeof text, "(%s, %u)", class_name, static_cast<unsigned>(m_event_id));
    else
        std::snprintf(text, sizeof text, "(%u, %u)", static_cast<unsigned>(m_event_class),
                      static_cast<unsigned>(m_event_id));
    return text;
}

} // namespace Zelk
