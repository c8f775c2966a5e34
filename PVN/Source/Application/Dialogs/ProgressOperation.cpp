#include "Application/Dialogs/ProgressOperation.h"

#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Startup/LocalApplication.h"

#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/ImageFile.h"

namespace PVN
{

namespace
{

// One run: what the worker needs and what the handlers learn, on the stack of run().
struct Run
{
    const ProgressOperation::Work* work;
    std::wstring cancel_message;
    FileProcessingForm* form;
    Zelk::OS::Environment* environment;
    ProgressOperation::Outcome outcome;

    bool on_progress(Zelk::OS::Environment&, PVNLib::FileProcessingProcessEvent& event)
    {
        if (event.m_requester == this && event.m_done >= 0 && event.m_total >= 0)
            form->set_progress(static_cast<unsigned>(event.m_done), static_cast<unsigned>(event.m_total));
        return true;
    }
    bool on_error(Zelk::OS::Environment&, PVNLib::FileProcessingErrorEvent& event)
    {
        if (event.m_requester != this)
            return true;
        if (event.m_exception)
            outcome.error.reset(event.m_exception->clone());
        form->complete();
        return true;
    }
    bool on_complete(Zelk::OS::Environment&, PVNLib::FileProcessingCompleteEvent& event)
    {
        if (event.m_requester != this)
            return true;
        outcome.finished = event.m_completed;
        if (event.m_completed)
            form->complete();
        else
            form->cancel();
        return true;
    }

    static void worker(void* argument)
    {
        Run& run = *static_cast<Run*>(argument);
        try
        {
            (*run.work)([&run](unsigned done, unsigned total) {
                if (run.form->is_cancelled())
                    throw Zelk::FileProcessingCanceled(run.cancel_message);
                run.environment->post_event(PVNLib::FileProcessingProcessEvent(
                    &run, 0, 0, static_cast<std::int32_t>(done), static_cast<std::int32_t>(total), L"", L""));
            });
            run.environment->post_event(PVNLib::FileProcessingCompleteEvent(&run, 0, 0, true, {}));
        }
        catch (const Zelk::FileProcessingCanceled&)
        {
            run.environment->post_event(PVNLib::FileProcessingCompleteEvent(&run, 0, 0, false, {}));
        }
        catch (const Zelk::Exception& error)
        {
            run.environment->post_event(PVNLib::FileProcessingErrorEvent(&run, 0, 0, error, L"", L""));
        }
    }
};

} // namespace

ProgressOperation::Outcome ProgressOperation::run(Controls::Control* parent, const std::wstring& text,
                                                  const std::string& thread_name, const Work& work,
                                                  const std::wstring& cancel_message)
{
    Zelk::OS::Environment& environment = LocalApplication::get_instance().get_environment();
    FileProcessingForm form(parent);
    Zelk::ReleaseGuard form_guard(form);
    Run run{&work, cancel_message, &form, &environment, {}};
    const Zelk::OS::MethodEventHandler<PVNLib::FileProcessingProcessEvent, Run> progress(&Run::on_progress, &run);
    const Zelk::OS::MethodEventHandler<PVNLib::FileProcessingErrorEvent, Run> error(&Run::on_error, &run);
    const Zelk::OS::MethodEventHandler<PVNLib::FileProcessingCompleteEvent, Run> complete(&Run::on_complete, &run);
    environment.add_handler(progress);
    environment.add_handler(error);
    environment.add_handler(complete);
    struct Handlers
    {
        Zelk::OS::Environment& environment;
        const Zelk::OS::EventHandler& progress;
        const Zelk::OS::EventHandler& error;
        const Zelk::OS::EventHandler& complete;
        ~Handlers()
        {
            environment.remove_handler(progress);
            environment.remove_handler(error);
            environment.remove_handler(complete);
        }
    } handlers{environment, progress, error, complete};

    const Zelk::Threading::ThreadHandle thread = Zelk::Threading::create_thread(&Run::worker, &run, 2, thread_name);
    try
    {
        form.execute(text);
    }
    catch (...)
    {
        // The worker stops at its next report; it must be gone before the run's record is.
        form.cancel();
        Zelk::Threading::wait_thread(thread);
        throw;
    }
    // A cancel ends the worker at its next report; its last events are not waited for.
    Zelk::Threading::wait_thread(thread);
    run.outcome.cancelled = form.is_cancelled() && !run.outcome.error;
    run.outcome.finished = run.outcome.finished && !run.outcome.cancelled;
    form_guard.release();
    return std::move(run.outcome);
}

} // namespace PVN
