/*
 * Keeps one indicator object for the process and leaves its progress and state operations empty.
 */
#include "Controls/WindowProgressIndicator.h"

#include <mutex>

namespace Controls::Utils
{

namespace
{

std::mutex instance_mutex;

} // namespace

WindowProgressIndicator& WindowProgressIndicator::get_instance()
{
    static WindowProgressIndicator* instance = nullptr;
    // Taken before the pointer is read, so two first calls cannot each create an object.
    std::lock_guard<std::mutex> lock(instance_mutex);
    if (!instance)
        instance = new WindowProgressIndicator();
    return *instance;
}

void WindowProgressIndicator::set_progress(const NativeHandle&, std::uint32_t)
{
}

void WindowProgressIndicator::set_state(const NativeHandle&, std::uint32_t)
{
}

} // namespace Controls::Utils
