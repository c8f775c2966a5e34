#include "Application/Browser/MigrateTask.h"

#include "Application/Browser/UserFolderPreferencesForm.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Graphics/ImageFile.h"

#include <memory>

namespace PVN
{

bool MigrateTask::equals(const Zelk::OS::Task& other) const
{
    return dynamic_cast<const MigrateTask*>(&other) != nullptr;
}

void MigrateTask::run(void* argument)
{
    const Run& task = *static_cast<const Run*>(argument);
    const MigrateStartEvent& start = *task.start;
    Zelk::OS::Environment& environment = *task.environment;
    Zelk::OS::Environment* reply = start.m_reply_environment;
    try
    {
        const bool done = start.m_dialog->migrate_storage();
        reply->post_event(MigrateCompleteEvent(start, done ? 0 : 1));
    }
    catch (const Zelk::FileProcessingCanceled&)
    {
        reply->post_event(MigrateCompleteEvent(start, 1));
    }
    catch (const Zelk::Exception& error)
    {
        reply->post_event(MigrateExceptionEvent(error, &environment));
    }
    catch (...)
    {
        // Any other failure of the migration is told as an unknown one.
        reply->post_event(MigrateExceptionEvent(Zelk::Exception(L"Unknown exception"), &environment));
    }
}

bool MigrateTask::process(Zelk::OS::Environment& environment)
{
    const MigrateStartEvent start = m_start;
    Run task{&start, &environment};
    Zelk::Exception* failure = nullptr;
    const bool done =
        Zelk::Kernel::guarded_call(&MigrateTask::run, &task, &failure, [](Zelk::Exception*&) { return false; });
    std::unique_ptr<Zelk::Exception> owned(failure);
    if (!done)
    {
        const Zelk::Exception unknown(L"Unknown exception");
        start.m_reply_environment->post_event(
            MigrateExceptionEvent(owned ? static_cast<const Zelk::Exception&>(*owned) : unknown, &environment));
    }
    // Removing the task frees this object: nothing of it is used afterwards.
    environment.remove_task(*this);
    return true;
}

} // namespace PVN
