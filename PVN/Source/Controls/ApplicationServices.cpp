/*
 * Keeps one process-wide pointer to the application's services in an atomic, so installing swaps
 * it and hands back the old one in a single step.
 */
#include "Controls/ApplicationServices.h"

#include <atomic>
#include <utility>

namespace Controls
{

namespace
{

std::atomic<ApplicationServices*>& installed()
{
    static std::atomic<ApplicationServices*> services{nullptr};
    return services;
}

} // namespace

ApplicationServices* install_application_services(ApplicationServices* services)
{
    return installed().exchange(services);
}

ApplicationServices* get_application_services()
{
    return installed().load();
}

} // namespace Controls
