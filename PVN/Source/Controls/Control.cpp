#include "Controls/Control.h"

#include "Controls/ChildControl.h"
#include "Controls/ControlMap.h"
#include "Controls/DispatchHold.h"
#include "Controls/CursorWrapper.h"
#include "Controls/Form.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include <QWidget>
#include "Zelk_UI_Qt/NSCursor_Wrapper.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/NativeFont.h"
#include "Zelk_UI_Qt/TrackingArea.h"

#include <climits>
#include <cmath>
#include <exception>

namespace Controls
{

using Zelk::Strings::format;

// ---------------------------------------------------------------------------------------------
// Handles, rectangles, fonts

ControlRect normalized(const ControlRect& rect)
{
    ControlRect result = rect;
    // Written so that NaN sides are widened too.
    if (!(result.right >= result.left + 1.0))
        result.right = result.left + 1.0;
    if (!(result.bottom >= result.top + 1.0))
        result.bottom = result.top + 1.0;
    return result;
}

ControlRect rect_from_frame(const Zelk::NativeRect& frame)
{
    return {frame.x, frame.y, frame.x + frame.width, frame.y + frame.height};
}

const wchar_t* get_default_font_name()
{
    return L"Geneva";
}

FontInfo FontInfo::from_font(const Zelk::NativeFont* font)
{
    FontInfo info;
    if (font == nullptr)
        return info;
    info.face = Zelk::Strings::from_utf16(font->get_face_name());
    // Halves to even, as the framework rounds.
    info.size = std::nearbyint(font->get_size() * 96.0 / 72.0);
    info.style = font->get_style();
    return info;
}

Zelk::NativeFont* FontInfo::create_font() const
{
    return new Zelk::NativeFont(Zelk::Strings::to_utf16(face), style, size * 72.0 / 96.0);
}

void free_font(Zelk::NativeFont* font)
{
    delete font;
}

// ---------------------------------------------------------------------------------------------
// Construction and the tree

Control::Control(Control* parent) : m_parent(parent)
{
}

Control::Control(Control* parent, const NativeHandle& handle, bool owns_handle) : m_parent(parent)
{
    m_is_external = true;
    m_owns_handle = owns_handle;
    construct_or_release([&] {
        if (!handle.is_valid())
            throw Zelk::ArgumentError(L"Zero external window handle.");
        attach_handle(handle);
    });
}

Control::~Control()
{
    DispatchHold::forget(*this);
    prepare_destruction();
    if (m_owns_font)
        free_font(m_font);
}

NativeHandle Control::get_handle() const
{
    if (!m_handle.is_valid())
        throw Zelk::StateError(format(L"The control %ls has no window handle.", Zelk::describe_object(this).c_str()));
    return m_handle;
}

Control* Control::get_parent() const
{
    if (m_parent == nullptr)
        throw Zelk::StateError(format(L"The control %ls has no parent control.", Zelk::describe_object(this).c_str()));
    return m_parent;
}

ChildControl* Control::as_child_control()
{
    if (!is_child_control())
        throw Zelk::StateError(format(L"The control %ls is not a child control.", Zelk::describe_object(this).c_str()));
    return static_cast<ChildControl*>(this);
}

ChildControl* Control::as_child_control(Zelk::Mixins::TypeConvertible* object)
{
    auto* control = Zelk::checked_cast<Control>(object);
    return control ? control->as_child_control() : nullptr;
}

Control* Control::find_in_control_map(const NativeHandle& handle)
{
    ControlMap& map = ControlMap::instance();
    Zelk::Threading::RecursiveMutex::Guard guard(map.mutex);
    const auto found = map.controls.find(handle);
    return found == map.controls.end() ? nullptr : found->second;
}

Control* Control::from_handle(const NativeHandle& handle)
{
    Control* control = find_in_control_map(handle);
    if (control == nullptr)
        throw Zelk::ArgumentError(format(L"Cannot find %ls in control map.", handle.reference_text().c_str()));
    return control;
}

bool Control::is_in_control_map(const NativeHandle& handle)
{
    return find_in_control_map(handle) != nullptr;
}

bool Control::is_registered_child(const Control* control)
{
    ChildStore& store = ChildStore::instance();
    Zelk::Threading::RecursiveMutex::Guard guard(store.mutex);
    return store.controls.count(const_cast<Control*>(control)) != 0 && control->is_child_control();
}

ChildControl* Control::get_registered_child(Control* control)
{
    ChildStore& store = ChildStore::instance();
    {
        Zelk::Threading::RecursiveMutex::Guard guard(store.mutex);
        if (store.controls.count(control) != 0)
            return control->as_child_control();
    }
    throw Zelk::ArgumentError(format(L"Control %p not found in child control store.", static_cast<void*>(control)));
}

void Control::remove_child(ChildControl* child)
{
    std::erase(m_children, child);
}

void Control::notify_parent(Control* parent, Control* child, std::int32_t code)
{
    if (!child->is_child_control())
        throw Zelk::ArgumentError(format(L"Cannot notify control %ls of event in non-child control %ls.",
                                         Zelk::describe_object(parent).c_str(), Zelk::describe_object(child).c_str()));
    auto* typed = static_cast<ChildControl*>(child);
    auto& children = parent->m_children;
    const auto found = std::find(children.begin(), children.end(), typed);
    switch (code)
    {
    case CHILD_ADDED:
        if (found != children.end())
            throw ControlAlreadyPresent(format(L"Control %ls is already a child of %ls.",
                                               Zelk::describe_object(child).c_str(),
                                               Zelk::describe_object(parent).c_str()));
        children.push_back(typed);
        break;
    case CHILD_REMOVED:
        if (found == children.end())
            throw ControlNotFound(format(L"Control %ls is not a child of %ls.", Zelk::describe_object(child).c_str(),
                                         Zelk::describe_object(parent).c_str()));
        children.erase(found);
        if (child->m_handle.kind == HANDLE_VIEW && child->m_handle.native != nullptr)
            child->m_handle.get_view()->remove_from_superview();
        break;
    case CHILD_BOUNDS_CHANGED:
    case CHILD_VISIBILITY_CHANGED:
        break;
    default:
        throw Zelk::ArgumentError(format(L"Invalid parent control notification %i for control %ls.", code,
                                         Zelk::describe_object(parent).c_str()));
    }
    parent->on_child_notification(typed, code);
}

// ---------------------------------------------------------------------------------------------
// Attaching and detaching

namespace
{

// The tracking area of a child control's view: entering and leaving, moves, only in the active
// application, over the visible rectangle, also during a drag.
constexpr std::uint32_t control_tracking_options =
    Zelk::TRACKING_MOUSE_ENTERED_AND_EXITED | Zelk::TRACKING_MOUSE_MOVED | Zelk::TRACKING_ACTIVE_IN_ACTIVE_APP |
    Zelk::TRACKING_IN_VISIBLE_RECT | Zelk::TRACKING_ENABLED_DURING_MOUSE_DRAG;

} // namespace

void Control::detach_current_handle()
{
    const NativeHandle old = m_handle;
    ControlMap& map = ControlMap::instance();
    {
        Zelk::Threading::RecursiveMutex::Lock lock(map.mutex);
        const auto found = map.controls.find(old);
        if (found == map.controls.end())
        {
            lock.unlock();
            throw Zelk::StateError(format(L"Cannot find %ls in control map.", old.reference_text().c_str()));
        }
        if (is_child_control())
        {
            auto* child = static_cast<ChildControl*>(this);
            Zelk::NSView_Wrapper* capture = Form::get_capture_view();
            if (capture != nullptr && old.kind == HANDLE_VIEW && capture == old.native)
                child->end_capture(true);
        }
        if (m_owns_handle)
        {
            // Kept before the font is taken back: a control that draws its own text forgets its
            // font in apply_font, and an owned one must still be deleted.
            Zelk::NativeFont* font = m_font;
            const bool owned = m_owns_font;
            if (m_style.inherits_font)
                apply_font(nullptr, false);
            if (owned)
                free_font(font);
            m_font = nullptr;
            m_owns_font = false;
        }
        map.controls.erase(old);
    }
    if (old.kind == HANDLE_VIEW)
    {
        if (is_child_control() && m_parent != nullptr)
            notify_parent(m_parent, this, CHILD_REMOVED);
        ChildStore& store = ChildStore::instance();
        Zelk::Threading::RecursiveMutex::Guard guard(store.mutex);
        if (store.controls.erase(this) == 0)
            throw Zelk::StateError(format(L"Control %p not found in child control store.", static_cast<void*>(this)));
    }
}

void Control::attach_handle(const NativeHandle& handle)
{
    if (handle.native != nullptr)
    {
        const bool view_ok = handle.kind != HANDLE_VIEW || Zelk::NSView_Wrapper::is_view(handle.native);
        const bool window_ok = handle.kind != HANDLE_WINDOW || Zelk::NSWindow_Wrapper::is_window(handle.native);
        if (!view_ok || !window_ok)
            throw Zelk::ArgumentError(
                format(L"The %ls is not a valid window handle.", handle.reference_text().c_str()));
    }
    if (m_handle.is_valid())
    {
        detach_current_handle();
        // The wrapper no longer reaches this control.
        if (m_owns_handle && m_handle.native->get_user_data() == this)
            m_handle.native->set_callback(nullptr, nullptr);
        m_handle = NativeHandle();
    }
    m_tracking_area.reset();
    if (!handle.is_valid())
    {
        m_handle.kind = HANDLE_NONE;
        m_handle.native = nullptr;
        return;
    }

    m_is_child = is_child_control();
    if (m_is_child)
    {
        if (m_parent == nullptr)
            throw Zelk::StateError(
                format(L"The child control %ls does not have parent.", Zelk::describe_object(this).c_str()));
        {
            ChildStore& store = ChildStore::instance();
            Zelk::Threading::RecursiveMutex::Guard guard(store.mutex);
            if (!store.controls.insert(this).second)
                throw Zelk::ArgumentError(
                    format(L"Child control store already contains control %p.", static_cast<void*>(this)));
        }
        notify_parent(m_parent, this, CHILD_ADDED);
        if (get_style().accepts_first_responder)
            handle.get_view()->set_accepts_first_responder(true);
    }
    {
        ControlMap& map = ControlMap::instance();
        Zelk::Threading::RecursiveMutex::Guard guard(map.mutex);
        if (!map.controls.emplace(handle, this).second)
            throw Zelk::ArgumentError(format(L"Control map already contains %ls.", handle.reference_text().c_str()));
    }
    m_handle = handle;
    if ((handle.kind == HANDLE_VIEW) != m_is_child)
        throw Zelk::StateError(format(L"Invalid child state for control %ls.", Zelk::describe_object(this).c_str()));

    if (!m_owns_handle)
        return;
    handle.native->set_callback(&ControlHandler, this);
    if (m_is_child)
    {
        Zelk::NSView_Wrapper* view = handle.get_view();
        if (m_parent->is_child_control())
        {
            m_parent->get_handle().get_view()->add_subview(*view);
        }
        else
        {
            Zelk::ScopedViewWrapper content = m_parent->get_handle().get_window()->get_content_view();
            if (content.get() != nullptr)
                content->add_subview(*view);
        }
        // Kept, not installed: entering and leaving are tracked by the library itself.
        m_tracking_area = Zelk::create_tracking_area(control_tracking_options, *view, view->get_bounds());
    }
    m_style = get_style();
    set_font_object(nullptr, false);
}

// ---------------------------------------------------------------------------------------------
// Release, children, dispose

namespace
{

// Loops while the set is not empty, always on its first member, at most as many rounds as it
// had members at the start.
template <class Body>
void for_each_first_child(std::vector<ChildControl*>& children, Body&& body)
{
    const unsigned long long limit = children.size();
    unsigned long long rounds = 0;
    while (!children.empty())
    {
        if (rounds == limit)
            throw Zelk::RuntimeError(format(L"Related container <%hs>@%p has exceeded its iteraton limit of %llu.",
                                            Zelk::demangle_type_name(typeid(children).name()).c_str(),
                                            static_cast<void*>(&children), limit));
        ++rounds;
        body(children.front());
    }
}

} // namespace

void Control::release_children(bool delete_children)
{
    Zelk::DeferredException deferred;
    deferred.run([&] {
        for_each_first_child(m_children, [&](ChildControl* child) {
            try
            {
                child->release();
            }
            catch (const Zelk::Exception& error)
            {
                if (delete_children)
                {
                    try
                    {
                        child->Zelk::Object::release();
                    }
                    catch (...)
                    {
                    }
                }
                deferred.keep(error);
                // A child whose release failed still leaves the set when it is deleted.
            }
            if (delete_children)
            {
                delete child;
                // A deleted child never stays in the set, whatever its release did.
                std::erase(m_children, child);
            }
        });
    });
    deferred.raise_if_any();
}

void Control::destroy_children()
{
    for_each_first_child(m_children, [this](ChildControl* child) {
        delete child;
        std::erase(m_children, child);
    });
    m_children.clear();
}

void Control::release()
{
    Zelk::DeferredException deferred;
    m_drag_over_query_event.delete_handler();
    m_drop_event.delete_handler();
    m_enabled_changed_event.delete_handler();
    deferred.run([&] { release_children(true); });
    if (!m_is_external && m_handle.is_valid())
    {
        m_releasing = true;
        deferred.run([&] {
            if (m_handle.kind == HANDLE_VIEW)
            {
                Zelk::NSView_Wrapper* view = m_handle.get_view();
                if (m_drop_registered)
                {
                    view->unregister_drop();
                    m_drop_registered = false;
                }
                view->dispose();
            }
            else
            {
                Zelk::NSWindow_Wrapper* window = m_handle.get_window();
                if (m_drop_registered)
                {
                    window->unregister_drop();
                    m_drop_registered = false;
                }
                window->dispose();
            }
        });
    }
    deferred.run([&] { Zelk::Object::release(); });
    deferred.raise_if_any();
}

void Control::forget_registrations() noexcept
{
    {
        ChildStore& store = ChildStore::instance();
        Zelk::Threading::RecursiveMutex::Guard guard(store.mutex);
        store.controls.erase(this);
    }
    ControlMap& map = ControlMap::instance();
    Zelk::Threading::RecursiveMutex::Guard guard(map.mutex);
    std::erase_if(map.controls, [this](const auto& entry) { return entry.second == this; });
}

void Control::dispose()
{
    m_drag_over_query_event.delete_handler();
    m_drop_event.delete_handler();
    m_enabled_changed_event.delete_handler();
    if (m_handle.is_valid())
    {
        if (m_owns_handle)
        {
            m_releasing = true;
            try
            {
                if (m_handle.kind == HANDLE_WINDOW)
                    m_handle.get_window()->close();
                destroy_children();
                if (m_handle.is_valid())
                {
                    if (m_handle.kind == HANDLE_VIEW)
                    {
                        Zelk::NSView_Wrapper* view = m_handle.get_view();
                        if (m_drop_registered)
                            view->unregister_drop();
                        view->dispose();
                    }
                    else
                    {
                        Zelk::NSWindow_Wrapper* window = m_handle.get_window();
                        if (m_drop_registered)
                            window->unregister_drop();
                        window->dispose();
                    }
                    m_drop_registered = false;
                }
            }
            catch (...)
            {
            }
        }
        if (m_handle.is_valid())
        {
            try
            {
                attach_handle(NativeHandle());
            }
            catch (...)
            {
                forget_registrations();
                m_handle = NativeHandle();
            }
        }
    }
    // A control that goes never stays in its parent's set or a registry, also when a failed attach
    // left it registered without a handle.
    if (m_parent != nullptr && is_child_control())
        m_parent->remove_child(static_cast<ChildControl*>(this));
    forget_registrations();
    try
    {
        destroy_children();
    }
    catch (...)
    {
    }
}

} // namespace Controls
