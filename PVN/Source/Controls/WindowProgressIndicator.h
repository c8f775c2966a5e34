// The process-wide indicator through which long operations report their progress for a window.
// The desktop shows no per-window progress here, so its operations do nothing.
#pragma once

#include "Controls/Control.h"

#include <cstdint>

namespace Controls::Utils
{

class WindowProgressIndicator
{
public:
    // Created on first use under a process-wide lock.
    static WindowProgressIndicator& get_instance();

    void set_progress(const NativeHandle& window_handle, std::uint32_t percent);
    void set_state(const NativeHandle& window_handle, std::uint32_t finished);

private:
    WindowProgressIndicator() = default;

    bool m_enabled = true;
    void* m_native = nullptr;
};

} // namespace Controls::Utils
