// The process-wide registries of the control library: the control map (native handle to control)
// and the child control store, each guarded by its own recursive mutex, and the last modifier
// flags seen by the event dispatch. No operation holds two of these mutexes at once.
#pragma once

#include "Controls/Control.h"
#include "Zelk_Core/Threading.h"

#include <cstdint>
#include <map>
#include <set>

namespace Controls
{

// Orders handles by kind, then (for windows and views) by the platform object their wrapper
// holds, so that any wrapper of a control's view or window finds that control.
struct NativeHandleLess
{
    bool operator()(const NativeHandle& a, const NativeHandle& b) const
    {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        if (a.kind != HANDLE_WINDOW && a.kind != HANDLE_VIEW)
            return false;
        return std::less<const void*>()(a.platform_object(), b.platform_object());
    }
};

struct ControlMap
{
    static ControlMap& instance();
    Zelk::Threading::RecursiveMutex mutex;
    std::map<NativeHandle, Control*, NativeHandleLess> controls;
};

struct ChildStore
{
    static ChildStore& instance();
    Zelk::Threading::RecursiveMutex mutex;
    std::set<Control*> controls;
};

struct LastModifierFlags
{
    static LastModifierFlags& instance();
    Zelk::Threading::RecursiveMutex mutex;
    std::uint64_t flags = 0;
};

} // namespace Controls
