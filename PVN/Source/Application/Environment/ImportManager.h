// The import of a high-dynamic-range panorama as a new user environment of the environment storage. The
// conversion runs on the manager's own worker ("ImportMgr <address>"), level by level and row by row, and
// reports through events posted to the application environment, whose handlers raise the manager's
// three events on the user-interface thread. The constructor, start, abort and release belong to the
// user-interface thread; release waits for a running import to end, so the owner aborts it first.
#pragma once

#include "Application/Environment/ImportEvents.h"

#include "Controls/Control.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/Bitmap.h"

#include <memory>
#include <string>

namespace PVNLib
{
class MainEnvironmentStorage;
}

namespace PVN
{

class ImportManager : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    // Starts the worker; the imported environments join the storage (the application's, given by the owner).
    ImportManager(Zelk::OS::Environment* application_environment, PVNLib::MainEnvironmentStorage& storage);
    ~ImportManager() override;

    // Cancels a running import, stops the worker and waits for it, and removes the handlers.
    void release() override;
    void dispose() override;

    // Starts converting the picture, which the caller keeps unchanged and alive until release; once only.
    void start(const Zelk::Graphics::BitmapRGB_F32* source, const Zelk::LocalizedString& names);
    // Cancels the import; the completion then reports it cancelled. Nothing after the import ended.
    void abort() { m_execution_context.abort(); }
    Zelk::Threading::ExecutionContext& get_execution_context() { return m_execution_context; }

    const Zelk::Graphics::BitmapRGB_F32& get_source_bitmap() const;
    Zelk::Graphics::BitmapRGB_F32& get_target_bitmap();
    // The identifier the storage gave the new environment; empty until an import completed.
    const std::wstring& get_environment_id() const { return m_environment_id; }

    // Worker thread: the whole import, reporting to the environment.
    void run_import(const ImportStartEvent& start);

    Controls::ControlEvent m_on_complete;
    Controls::ControlEvent m_on_exception;
    Controls::ControlEvent m_on_progress;

private:
    void finish_import();
    bool on_progress_event(Zelk::OS::Environment& environment, const ImportProgressEvent& event);
    bool on_complete_event(Zelk::OS::Environment& environment, const ImportCompleteEvent& event);
    bool on_exception_event(Zelk::OS::Environment& environment, const ImportExceptionEvent& event);
    bool on_start_event(Zelk::OS::Environment& environment, const ImportStartEvent& event);
    bool on_terminate_event(Zelk::OS::Environment& environment, const ImportTerminateEvent& event);
    void remove_application_handlers();

    Zelk::OS::Environment* m_application_environment;
    PVNLib::MainEnvironmentStorage* m_storage;
    const Zelk::Graphics::BitmapRGB_F32* m_source = nullptr;
    std::unique_ptr<Zelk::Graphics::BitmapRGB_F32> m_target;
    Zelk::LocalizedString m_names;
    Zelk::Threading::ExecutionContext m_execution_context;
    std::wstring m_environment_id;
    bool m_worker_stopped = false;
    Zelk::Threading::ThreadHandle m_worker_thread{};
    // Last: destroyed first, which joins the worker while what it uses is still there.
    Zelk::OS::Environment m_worker_environment;
};

} // namespace PVN
