// Base of every wrapper of a platform window, view or the application object: the one road by
// which platform events reach the control library, as native event records handed to the
// callback registered on the wrapper. Also the builders of the shared input events.
#pragma once

#include "Zelk_UI/NativeEvent.h"
#include "Zelk_UI/PlatformEvent.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace Zelk
{

class NSResponder_Wrapper;

// Answers true when the event was handled; the platform's own handling runs otherwise.
using NativeEventCallback = bool (*)(NativeEvent* event, void* user_data);

// The action target of platform controls: forwards their actions to the owning wrapper. It does
// not keep the wrapper alive; the wrapper clears the link when it goes.
class ZelkControlTarget
{
public:
    NSResponder_Wrapper* get_delegate() const { return m_delegate; }
    void set_delegate(NSResponder_Wrapper* delegate) { m_delegate = delegate; }

    void on_control_hit();
    void on_text_field_did_end_editing();
    void on_segmented_control();

private:
    NSResponder_Wrapper* m_delegate = nullptr;
};

class NSResponder_Wrapper
{
public:
    explicit NSResponder_Wrapper(NativeEventCallback callback = nullptr, void* user_data = nullptr);
    NSResponder_Wrapper(NSResponder_Wrapper&& other) noexcept;
    NSResponder_Wrapper(const NSResponder_Wrapper&) = delete;
    NSResponder_Wrapper& operator=(const NSResponder_Wrapper&) = delete;

    void set_callback(NativeEventCallback callback, void* user_data);
    bool has_callback() const { return m_callback != nullptr; }
    NativeEventCallback get_callback() const { return m_callback; }
    void* get_user_data() const { return m_user_data; }

    // Calls the callback with the event and the user data; false without a callback.
    bool send_event(NativeEvent& event);

    // Created on first request.
    const std::shared_ptr<ZelkControlTarget>& get_control_target();

    // The only way a wrapper ends: runs the dispose_internal chain, which deletes the object.
    // Throws CocoaRuntimeError, leaving the object alive, when an override skipped the base.
    void dispose();

protected:
    virtual ~NSResponder_Wrapper();
    // Overrides send their own notification first, then call the base, which sets *done and
    // deletes the object.
    virtual void dispose_internal(bool* done);

private:
    NativeEventCallback m_callback;
    void* m_user_data;
    std::shared_ptr<ZelkControlTarget> m_control_target;
};

// A wrapper found for a platform window or view: the object's own long-lived wrapper (not owned)
// or a temporary one made for the lookup (owned: disposed with the holder). Movable, not copyable.
template <class Wrapper>
class ScopedWrapper
{
public:
    ScopedWrapper(Wrapper* wrapper, bool owned) : m_wrapper(wrapper), m_owned(owned ? 1 : 0) {}
    ScopedWrapper(ScopedWrapper&& other) noexcept
        : m_wrapper(std::exchange(other.m_wrapper, nullptr)), m_owned(std::exchange(other.m_owned, 0))
    {
    }
    ScopedWrapper& operator=(ScopedWrapper&& other) noexcept
    {
        if (this != &other)
        {
            release();
            m_wrapper = std::exchange(other.m_wrapper, nullptr);
            m_owned = std::exchange(other.m_owned, 0);
        }
        return *this;
    }
    ScopedWrapper(const ScopedWrapper&) = delete;
    ScopedWrapper& operator=(const ScopedWrapper&) = delete;
    ~ScopedWrapper() { release(); }

    Wrapper* get() const { return m_wrapper; }
    Wrapper* operator->() const { return m_wrapper; }
    bool is_owned() const { return m_owned != 0; }

private:
    void release() noexcept
    {
        if (m_owned && m_wrapper)
        {
            try
            {
                static_cast<NSResponder_Wrapper*>(m_wrapper)->dispose();
            }
            catch (...)
            {
                // A temporary wrapper's dispose chain is the base classes' own and completes.
            }
        }
    }

    Wrapper* m_wrapper;
    std::int32_t m_owned;
};

// Mouse buttons as the builders number them.
enum NativeMouseButton : std::uint32_t
{
    NMB_LEFT = 1,
    NMB_RIGHT = 2,
    NMB_OTHER = 4,
};

// Input event builders: each builds one record, sends it to the wrapper and returns the
// callback's answer (false, without building a record, when the wrapper has no callback).
bool send_mouse_down_event(NSResponder_Wrapper& wrapper, PlatformEventRef event, std::uint32_t button);
bool send_mouse_up_event(NSResponder_Wrapper& wrapper, PlatformEventRef event, std::uint32_t button);
bool send_mouse_dragged_event(NSResponder_Wrapper& wrapper, PlatformEventRef event, std::uint32_t button);
bool send_mouse_moved_event(NSResponder_Wrapper& wrapper, PlatformEventRef event);
bool send_scroll_wheel_event(NSResponder_Wrapper& wrapper, PlatformEventRef event);
bool send_magnify_event(NSResponder_Wrapper& wrapper, PlatformEventRef event, bool first);
// Key down (or repeat), key up and modifier changes; other event types send nothing (false).
bool send_key_event(NSResponder_Wrapper& wrapper, const PlatformEvent& event);
bool send_control_hit_event(NSResponder_Wrapper& wrapper);
void send_text_end_editing_event(NSResponder_Wrapper& wrapper);
void send_segmented_event(NSResponder_Wrapper& wrapper);

} // namespace Zelk
