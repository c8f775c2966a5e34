// Replaces the image or mask of one data exchange by a picture read from a file or the clipboard on a thread of
// the loader's own; results come back to the owner thread through a reply environment as UI events.
#pragma once

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace PVNLib
{

class DataExchange;
class DataExchangeLoadingTask;

class DataExchangeLoader : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    struct LoadingData
    {
        DataExchange* target = nullptr;
        std::wstring path;
        bool as_mask = false;
        std::int32_t clipboard_format = 0;
        bool from_clipboard = false;
    };

    struct ProgressEventArgs
    {
        DataExchangeLoader* loader;
        std::wstring path;
        std::int32_t done;
        std::int32_t total;
    };
    struct ExceptionEventArgs
    {
        const Zelk::Exception* exception;
        // The source's name for a per-source error (empty when opening failed).
        std::wstring source;
    };
    struct EventArgs
    {
        DataExchangeLoader* loader;
        std::wstring text;
    };

    explicit DataExchangeLoader(Zelk::OS::Environment* owner_environment);
    ~DataExchangeLoader() override;

    void release() override;
    void dispose() override;

    // With `error_ends` a per-source error ends the loading; without it the completion follows the error.
    void start_loading(const LoadingData& data, bool error_ends);
    bool is_loading();
    const LoadingData& get_current_loading();
    void cancel_loading();
    // Blocks until the current loading has ended and its results were raised as UI events.
    void wait_loading();
    bool is_cancel_requested();

    // UI events, raised on the owner thread.
    std::function<void(const ProgressEventArgs&)> on_progress;
    std::function<void(const ExceptionEventArgs&)> on_exception;
    std::function<void(const EventArgs&)> on_complete;
    std::function<void(const ExceptionEventArgs&)> on_error;
    std::function<void(const EventArgs&)> on_cancelled;
    // While set, the matching event is not raised.
    bool on_progress_suppressed = false;
    bool on_exception_suppressed = false;
    bool on_complete_suppressed = false;
    bool on_error_suppressed = false;
    bool on_cancelled_suppressed = false;

    class LoadingStartEvent;
    class WaitLoadingEvent;
    class LoadingProcessEvent;
    class LoadingCompleteEvent;
    class LoadingCancelledEvent;
    class LoadingErrorEvent;
    class LoadingExceptionEvent;

private:
    // The task that reads one loading on the loader's thread.
    friend class DataExchangeLoadingTask;

    struct CurrentLoading
    {
        LoadingData data;
        Zelk::OS::Environment* reply_environment;
        bool error_ends;
    };

    void clear_current_loading();
    void run_loading(const LoadingStartEvent& event);
    static void report_progress(void* loader, std::int32_t done, std::int32_t total);

    bool on_start(Zelk::OS::Environment& environment, const LoadingStartEvent& event);
    bool on_wait(Zelk::OS::Environment& environment, const WaitLoadingEvent& event);
    bool on_process(Zelk::OS::Environment& environment, const LoadingProcessEvent& event);
    bool on_loading_complete(Zelk::OS::Environment& environment, const LoadingCompleteEvent& event);
    bool on_loading_cancelled(Zelk::OS::Environment& environment, const LoadingCancelledEvent& event);
    bool on_loading_error(Zelk::OS::Environment& environment, const LoadingErrorEvent& event);
    bool on_loading_exception(Zelk::OS::Environment& environment, const LoadingExceptionEvent& event);

    Zelk::OS::Environment* m_owner_environment;
    Zelk::OS::Environment m_reply_environment;
    Zelk::OS::Environment m_loader_environment;
    std::unique_ptr<CurrentLoading> m_current_loading;
    bool m_cancel_requested = false;
    Zelk::Threading::RecursiveMutex m_lock;
};

} // namespace PVNLib
