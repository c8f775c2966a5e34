// The host's calls of the plug-in: the framework kernel started on the first call of a filter run and finished
// after its last, and each selector dispatched to the local application.
#pragma once

#include "Plugin/HostInterface.h"

#include <cstdint>

namespace PVN_Plugin
{

// One call of the host.
struct PluginHandlerData
{
    std::int16_t selector = 0;
    FilterHost::FilterRecord* record = nullptr;
    std::intptr_t* data = nullptr; // the host's word for the plug-in: kept, never read
    std::int16_t* result = nullptr;
};

// Dispatches the selector to the local application; the result is also written to the host's result.
std::int16_t handle_selector(PluginHandlerData& call);

// The whole of one host call: starts the kernel when it is not running, runs the selector in a guarded call
// (an exception is logged and answered with -1), and finishes the kernel after the finish selector or a result
// other than 0. Never lets an exception out to the host.
void run_host_call(std::int16_t selector, FilterHost::FilterRecord* record, std::intptr_t* data,
                   std::int16_t* result) noexcept;

} // namespace PVN_Plugin
