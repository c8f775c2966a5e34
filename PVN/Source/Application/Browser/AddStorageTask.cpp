/*
 * Runs the dialog's add_storage under Kernel::guarded_call and posts the outcome to the reply
 * environment named by the start event. run reports a normal end, a cancel or a Zelk exception
 * itself; process reports what guarded_call returns as not done, then removes the task.
 */
#include "Application/Browser/AddStorageTask.h"

#include "Application/Browser/UserFolderPreferencesForm.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Graphics/ImageFile.h"

#include <memory>

namespace PVN
{

// Tasks of this type are all equal, whatever their start events hold.
bool AddStorageTask::equals(const Zelk::OS::Task& other) const
{
    return dynamic_cast<const AddStorageTask*>(&other) != nullptr;
}

void AddStorageTask::run(void* argument)
{
    const Run& task = *static_cast<const Run*>(argument);
    const AddStorageStartEvent& start = *task.start;
    Zelk::OS::Environment& environment = *task.environment;
    Zelk::OS::Environment* reply = start.m_reply_environment;
    try
    {
        const bool done = start.m_dialog->add_storage();
        // The code is 0 when add_storage returns true and 1 when it returns false; a cancel also
        // gives 1.
        reply->post_event(AddStorageCompleteEvent(start, done ? 0 : 1));
    }
    catch (const Zelk::FileProcessingCanceled&)
    {
        reply->post_event(AddStorageCompleteEvent(start, 1));
    }
    catch (const Zelk::Exception& error)
    {
        reply->post_event(AddStorageExceptionEvent(error, &environment));
    }
}

bool AddStorageTask::process(Zelk::OS::Environment& environment)
{
    // A local copy, so the events posted below do not depend on the member.
    const AddStorageStartEvent start = m_start;
    Run task{&start, &environment};
    Zelk::Exception* failure = nullptr;
    const bool done =
        Zelk::Kernel::guarded_call(&AddStorageTask::run, &task, &failure, [](Zelk::Exception*&) { return false; });
    // Takes ownership of the exception, if there is one, so it is freed on every path.
    std::unique_ptr<Zelk::Exception> owned(failure);
    if (!done)
    {
        const Zelk::Exception unknown(L"Unknown exception");
        start.m_reply_environment->post_event(
            AddStorageExceptionEvent(owned ? static_cast<const Zelk::Exception&>(*owned) : unknown, &environment));
    }
    // Removing the task frees this object: nothing of it is used afterwards.
    environment.remove_task(*this);
    return true;
}

} // namespace PVN
