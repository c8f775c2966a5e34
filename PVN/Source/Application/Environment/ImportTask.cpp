#include "Application/Environment/ImportTask.h"

#include "Application/Environment/ImportManager.h"

#include "Zelk_Core/Kernel.h"

#include <memory>

namespace PVN
{

bool ImportTask::equals(const Zelk::OS::Task& other) const
{
    return dynamic_cast<const ImportTask*>(&other) != nullptr;
}

bool ImportTask::process(Zelk::OS::Environment& environment)
{
    const ImportStartEvent start = m_start;
    Zelk::Exception* failure = nullptr;
    const bool done = Zelk::Kernel::guarded_call(
        [](void* argument) {
            const auto& event = *static_cast<const ImportStartEvent*>(argument);
            event.m_manager->run_import(event);
        },
        const_cast<ImportStartEvent*>(&start), &failure, [](Zelk::Exception*&) { return false; });
    std::unique_ptr<Zelk::Exception> owned(failure);
    if (!done)
        // A failed guarded call always leaves the exception it made in the slot.
        start.m_application_environment->post_event(ImportExceptionEvent(*owned, &environment));
    // Removing the task frees this object: nothing of it is used afterwards.
    environment.remove_task(*this);
    return true;
}

} // namespace PVN
