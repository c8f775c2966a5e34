// The native object of a control: a window wrapper, a view wrapper, or none. A plain value that
// other modules pass around (for example as the owner of a message) without knowing the toolkit.
#pragma once

#include <cstdint>
#include <string>

namespace Zelk
{
class NSResponder_Wrapper;
class NSView_Wrapper;
class NSWindow_Wrapper;
} // namespace Zelk

namespace Controls
{

enum NativeHandleKind : std::uint32_t
{
    HANDLE_NONE = 1,
    HANDLE_WINDOW = 2,
    HANDLE_VIEW = 4,
};

// The native object of a control: a window wrapper or a view wrapper, or none.
struct NativeHandle
{
    Zelk::NSResponder_Wrapper* native = nullptr;
    std::uint32_t kind = HANDLE_NONE;

    NativeHandle() = default;
    NativeHandle(Zelk::NSResponder_Wrapper* native_object, std::uint32_t handle_kind)
        : native(native_object), kind(handle_kind)
    {
    }
    static NativeHandle of_view(Zelk::NSView_Wrapper* view);
    static NativeHandle of_window(Zelk::NSWindow_Wrapper* window);
    // A window handle over another program's window given by its native id, or a handle of kind window
    // without a value when the platform cannot wrap one. The caller frees it with release_foreign_window.
    static NativeHandle of_foreign_window(std::uint64_t window_id);
    // Frees the wrapper of_foreign_window made (never the other program's window); the handle becomes empty.
    static void release_foreign_window(NativeHandle& handle);

    bool is_valid() const { return (kind == HANDLE_WINDOW || kind == HANDLE_VIEW) && native != nullptr; }
    // The expected kind when the handle's kind holds every expected bit; InvalidHandleOperation otherwise.
    std::uint32_t check_type(std::uint32_t expected) const;
    // Typed access after the kind check.
    Zelk::NSView_Wrapper* get_view() const;
    Zelk::NSWindow_Wrapper* get_window() const;
    // "control reference %p", "window reference %p" or "unknown handle type".
    std::wstring reference_text() const;
    // The platform view or window the wrapper holds (what the control map compares).
    const void* platform_object() const;
};

} // namespace Controls
