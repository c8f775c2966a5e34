// The load of one map control's image: the image storage reads the image in the background and reports its
// progress and the end of the request to the application's environment; the progress and then the finish run on
// the UI thread, the finish with whether every image loaded, or, when the user cancels, the cancellation. One load at a time; a new one or the destructor
// cancels a load that still runs. Each window has its own kind with its own named handlers (EditorMapImageLoad,
// BrowserMapImageLoad); they register and remove them, and the handlers run the steps every load shares here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Zelk::OS
{
class Environment;
}

namespace PVNLib
{
class DataExchangeStorage;
class FileProcessingCanceledEvent;
class FileProcessingCompleteEvent;
class FileProcessingProcessEvent;
}

namespace PVN
{

class MapImageLoad
{
public:
    using Finish = std::function<void(bool loaded)>;
    // Step done (zero-based) of the step count while the image of the id is read.
    using Progress = std::function<void(std::int32_t done, std::int32_t total, const std::wstring& image_id)>;
    // The user stopped the load: it ends without a finish.
    using Canceled = std::function<void()>;

    MapImageLoad(const MapImageLoad&) = delete;
    MapImageLoad& operator=(const MapImageLoad&) = delete;

    // Asks the storage for the image; reload reads its file again even when the storage holds it.
    void start(PVNLib::DataExchangeStorage& storage, const std::wstring& image_id, bool reload, Finish finish,
               Progress progress = {}, Canceled canceled = {});
    bool is_running() const { return m_storage != nullptr; }
    void cancel();

protected:
    explicit MapImageLoad(Zelk::OS::Environment& environment);
    // The progress and completion handlers leave the environment (each only when it is registered); the next
    // start registers them again.
    void remove_handlers();
    // Cancels a load that still runs; the kind's own destructor has removed its handlers.
    virtual ~MapImageLoad();

    // The kind's handlers, added to and removed from the environment (removal: each only when registered).
    virtual void add_handlers(Zelk::OS::Environment& environment) = 0;
    virtual void remove_registered_handlers(Zelk::OS::Environment& environment) = 0;
    // The steps every load's handlers share; both answer true.
    bool take_complete(const PVNLib::FileProcessingCompleteEvent& event);
    bool take_progress(const PVNLib::FileProcessingProcessEvent& event);
    // A cancellation ends the running load, if there is one (the event names no requester).
    bool take_canceled();

private:
    Zelk::OS::Environment& m_environment;
    PVNLib::DataExchangeStorage* m_storage = nullptr;
    std::wstring m_image_id;
    bool m_reload = false;
    std::int32_t m_serial = 0;
    bool m_registered = false;
    Finish m_finish;
    Progress m_progress;
    Canceled m_canceled;
};

} // namespace PVN
