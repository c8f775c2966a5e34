/*
 * Makes, checks and takes apart the tagged pointer that stands for a control's window or view. The
 * factories pair a wrapper with its kind, and the typed getters test that kind before they cast
 * the stored base pointer down. A handle frees nothing when it goes out of scope; a wrapper from
 * of_foreign_window has to be given back through release_foreign_window.
 */
#include "Controls/NativeHandle.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <QWidget>
#include <QWindow>
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

namespace Controls
{

using Zelk::Strings::format;

NativeHandle NativeHandle::of_view(Zelk::NSView_Wrapper* view)
{
    return NativeHandle(view, HANDLE_VIEW);
}

NativeHandle NativeHandle::of_window(Zelk::NSWindow_Wrapper* window)
{
    return NativeHandle(window, HANDLE_WINDOW);
}

NativeHandle NativeHandle::of_foreign_window(std::uint64_t window_id)
{
    return NativeHandle(Zelk::NSWindow_Wrapper::wrap_foreign(static_cast<std::uintptr_t>(window_id)), HANDLE_WINDOW);
}

void NativeHandle::release_foreign_window(NativeHandle& handle)
{
    // Only this handle is emptied, so a second call on it disposes nothing, while copies of it
    // still hold the old pointer.
    if (handle.kind == HANDLE_WINDOW && handle.native != nullptr)
        handle.native->dispose();
    handle = NativeHandle(nullptr, HANDLE_WINDOW);
}

std::uint32_t NativeHandle::check_type(std::uint32_t expected) const
{
    // Only the kind is tested: a view handle with a null pointer passes, and get_view then returns
    // null.
    if ((kind & expected) != expected)
        throw Zelk::InvalidHandleOperation(
            format(L"Mismatch handle type %i (%i expected).", static_cast<int>(kind), static_cast<int>(expected)));
    return expected;
}

Zelk::NSView_Wrapper* NativeHandle::get_view() const
{
    check_type(HANDLE_VIEW);
    return static_cast<Zelk::NSView_Wrapper*>(native);
}

Zelk::NSWindow_Wrapper* NativeHandle::get_window() const
{
    check_type(HANDLE_WINDOW);
    return static_cast<Zelk::NSWindow_Wrapper*>(native);
}

std::wstring NativeHandle::reference_text() const
{
    if (kind == HANDLE_VIEW)
        return format(L"control reference %p", static_cast<void*>(native));
    if (kind == HANDLE_WINDOW)
        return format(L"window reference %p", static_cast<void*>(native));
    return L"unknown handle type";
}

const void* NativeHandle::platform_object() const
{
    if (native == nullptr)
        return nullptr;
    if (kind == HANDLE_VIEW)
        return static_cast<const Zelk::NSView_Wrapper*>(native)->get_native_view();
    if (kind == HANDLE_WINDOW)
    {
        const auto* window = static_cast<const Zelk::NSWindow_Wrapper*>(native);
        // A wrapper without a native window of its own answers with the foreign window it stands
        // for.
        if (window->get_native_window() == nullptr)
            return window->get_foreign_window();
        return window->get_native_window();
    }
    return nullptr;
}

} // namespace Controls
