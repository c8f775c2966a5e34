// Images that renders refer to by image id, each in a data exchange of its own, loaded asynchronously request
// by request on a thread of the storage; progress, per-file errors and the end of each request are posted as
// events to the requester's environment, and the end of every loading to the owner's environment.
#pragma once

#include "PVNLib/DataExchange/DataExchangeStorageBase.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Threading.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace PVNLib
{

class DataExchange;

class DataExchangeStorage : public DataExchangeStorageBase, public virtual Zelk::Features::NonCopyable
{
public:
    struct ImageRequest
    {
        std::set<std::wstring> ids;
        bool reload = false;
        Zelk::OS::Environment* notification_environment = nullptr;
        const void* requester = nullptr;
        std::int32_t serial = 0;
        std::uint64_t tag = 0;

        bool operator==(const ImageRequest& other) const;
    };

    // The payload of a loading: the request with its ids converted to paths.
    class LoadingStartEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
    {
        ZELK_DECLARE_EVENT(LoadingStartEvent)
    public:
        LoadingStartEvent() = default;
        LoadingStartEvent(const LoadingStartEvent& other) = default;

        Zelk::OS::Environment* m_owner_environment = nullptr;
        DataExchangeStorage* m_storage = nullptr;
        std::map<std::wstring, std::wstring> m_images;
        bool m_reload = false;
        Zelk::OS::Environment* m_notification_environment = nullptr;
        const void* m_requester = nullptr;
        std::int32_t m_serial = 0;
        std::uint64_t m_tag = 0;
    };

    class LoadingEndEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
    {
    public:
        LoadingEndEvent(Zelk::OS::Environment* loader_environment, const LoadingStartEvent& start)
            : m_loader_environment(loader_environment), m_start(start)
        {
        }
        LoadingEndEvent(const LoadingEndEvent& other)
            : Zelk::OS::Event(), Zelk::Features::NonAssignable(), m_loader_environment(other.m_loader_environment),
              m_start(other.m_start)
        {
        }

        Zelk::OS::Environment* m_loader_environment;
        LoadingStartEvent m_start;
    };

    class LoadingCompleteEvent : public LoadingEndEvent
    {
        ZELK_DECLARE_EVENT(LoadingCompleteEvent)
    public:
        using LoadingEndEvent::LoadingEndEvent;
    };

    class LoadingCancelledEvent : public LoadingEndEvent
    {
        ZELK_DECLARE_EVENT(LoadingCancelledEvent)
    public:
        using LoadingEndEvent::LoadingEndEvent;
    };

    class LoadingExceptionEvent : public LoadingEndEvent
    {
        ZELK_DECLARE_EVENT(LoadingExceptionEvent)
    public:
        LoadingExceptionEvent(Zelk::OS::Environment* loader_environment, const LoadingStartEvent& start,
                              const Zelk::Exception& exception)
            : LoadingEndEvent(loader_environment, start), m_exception(exception.clone())
        {
        }

        std::shared_ptr<Zelk::Exception> m_exception;
    };

    struct LoadingExceptionEventArgs
    {
        const Zelk::Exception* exception;
        const std::map<std::wstring, std::wstring>* images;
        bool reload;
        Zelk::OS::Environment* notification_environment;
        const void* requester;
        std::int32_t serial;
        std::uint64_t tag;
    };

    DataExchangeStorage(Zelk::OS::Environment* owner_environment, CacheStorage* cache_storage,
                        ImageIDConverter* converter, bool gamma_correction, double gamma);
    ~DataExchangeStorage() override;

    void release() override;
    void dispose() override;

    void add_request(const ImageRequest& request);
    void cancel_request(const ImageRequest& request);
    bool has_request(const ImageRequest& request);
    // True while a request is current or queued.
    bool is_busy();

    bool has_image(const std::wstring& id) override;
    std::set<std::wstring> get_missing_images(const std::set<std::wstring>& ids) override;
    DataExchange* get_data_exchange(const std::wstring& id) override;

    bool get_gamma_correction();
    void set_gamma_correction(bool gamma_correction);
    double get_gamma();
    void set_gamma(double gamma);

    // Raised on the owner thread when an error other than a per-file one ended a request.
    std::function<void(const LoadingExceptionEventArgs&)> on_loading_exception;
    bool on_loading_exception_suppressed = false;

private:
    class StorageItem;
    class LoadingTask;
    struct ProgressContext;

    void process_next_request(Zelk::OS::Environment* target);
    void finish_current_request(Zelk::OS::Environment* loader_environment);
    static void answer_unfinished_request(Zelk::OS::Environment* notification_environment, const void* requester,
                                          std::int32_t serial, std::uint64_t tag,
                                          const std::set<std::wstring>& failed_paths,
                                          const std::map<std::wstring, std::wstring>& files = {});
    bool on_loading_start(Zelk::OS::Environment& environment, const LoadingStartEvent& event);
    bool on_loading_complete(Zelk::OS::Environment& environment, const LoadingCompleteEvent& event);
    bool on_loading_cancelled(Zelk::OS::Environment& environment, const LoadingCancelledEvent& event);
    bool on_loading_exception_event(Zelk::OS::Environment& environment, const LoadingExceptionEvent& event);
    void run_loading(const LoadingStartEvent& event);
    void load_image(const std::wstring& id, const std::wstring& path, const LoadingStartEvent& event);
    std::shared_ptr<StorageItem> get_or_create_item(const std::wstring& id);
    std::shared_ptr<StorageItem> find_item(const std::wstring& id);
    void remove_item(const std::wstring& id);
    bool is_cancel_requested();
    static void report_progress(void* context, std::int32_t done, std::int32_t total);

    Zelk::OS::Environment* m_owner_environment;
    std::map<std::wstring, std::shared_ptr<StorageItem>> m_items;
    // Items taken out after a failed first load; other threads may still read their exchanges.
    std::vector<std::shared_ptr<StorageItem>> m_retired_items;
    bool m_gamma_correction;
    double m_gamma;
    std::list<ImageRequest> m_queue;
    Zelk::OS::Environment m_loader_environment;
    std::unique_ptr<ImageRequest> m_current_request;
    bool m_cancel_requested = false;
    Zelk::Threading::RecursiveMutex m_lock;
    bool m_handlers_registered = false;
};

} // namespace PVNLib
