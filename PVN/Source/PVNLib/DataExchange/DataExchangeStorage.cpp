/*
 * Loads image files into one data exchange per image id, one request at a time, on a loader
 * environment of its own. A request waits in a queue until its ids are converted to paths and
 * posted to the loader as a start event; a task there fills the items and posts a complete,
 * cancelled or exception event to the owner environment. The owner's handler for that event ends
 * the current request and starts the next, so without such an event the queue would stand still.
 * The queue, the current request, the cancel flag, the items and the gamma settings are shared
 * between both sides under m_lock, which is not held while a file is being read.
 */
#include "PVNLib/DataExchange/DataExchangeStorage.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/FileProcessingCanceledEvent.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <algorithm>

namespace PVNLib
{

using Zelk::Strings::format;
using Guard = Zelk::Threading::RecursiveMutex::Guard;

// One image: its data exchange and whether a file has been read into it.
class DataExchangeStorage::StorageItem : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    StorageItem(CacheStorage* cache_storage, bool gamma_correction, double gamma)
        : m_data_exchange(cache_storage, gamma_correction, gamma)
    {
    }
    ~StorageItem() override { prepare_destruction(); }

    // The base class is released even if the exchange fails to release, and the failure is
    // rethrown only afterwards.
    void release() override
    {
        Zelk::DeferredException deferred;
        deferred.run([this] { m_data_exchange.release(); });
        Zelk::Object::release();
        deferred.raise_if_any();
    }

    // The loader thread sets this flag while other threads ask for it through get_missing_images,
    // hence the lock.
    bool is_loaded()
    {
        Guard guard(m_lock);
        return m_loaded;
    }
    void set_loaded(bool loaded)
    {
        Guard guard(m_lock);
        m_loaded = loaded;
    }
    // Points into the item, so it is valid only as long as the item lives.
    DataExchange* get_data_exchange() { return &m_data_exchange; }

    // Shared ownership: the last holder releases an item that was not released yet, then deletes it.
    static std::shared_ptr<StorageItem> create(CacheStorage* cache_storage, bool gamma_correction, double gamma)
    {
        return std::shared_ptr<StorageItem>(
            new StorageItem(cache_storage, gamma_correction, gamma), [](StorageItem* item) {
                // The storage's own release() has normally released the item by now. This branch
                // serves an item whose last holder lets go without that.
                if (item->get_release_count() == 0)
                {
                    // A shared_ptr deleter must not throw, so a failure is logged here instead of
                    // being passed on.
                    Zelk::DeferredException deferred;
                    deferred.run([item] { item->release(); });
                    if (deferred.has_exception())
                        Zelk::Kernel::log_message(L"[PVNLib::DataExchangeStorage] " + deferred.get()->get_message());
                }
                delete item;
            });
    }

private:
    DataExchange m_data_exchange;
    // An item exists before its file has been read, so being in the map does not mean that it has
    // a picture.
    bool m_loaded = false;
    // Guards only m_loaded. It is taken while the storage's lock is held, and nothing under it
    // takes the storage's lock, so the two cannot block each other.
    Zelk::Threading::RecursiveMutex m_lock;
};

// Loads one whole request in a single step, then removes itself.
class DataExchangeStorage::LoadingTask : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    explicit LoadingTask(const LoadingStartEvent& event) : m_event(event) {}
    LoadingTask(const LoadingTask& other) : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_event(other.m_event) {}

    // Compares the type alone: two loading tasks are equal even when they carry different
    // requests.
    bool equals(const Zelk::OS::Task& other) const override
    {
        return dynamic_cast<const LoadingTask*>(&other) != nullptr;
    }
    LoadingTask* clone() const override { return new LoadingTask(*this); }

    bool process(Zelk::OS::Environment& environment) override
    {
        // guarded_call takes a plain function and one untyped argument, so the task travels in
        // this small structure.
        struct Call
        {
            LoadingTask* task;
            static void run(void* argument)
            {
                auto* call = static_cast<Call*>(argument);
                call->task->m_event.m_storage->run_loading(call->task->m_event);
            }
        } call{this};
        Zelk::Exception* error = nullptr;
        if (!Zelk::Kernel::guarded_call(&Call::run, &call, &error) && error != nullptr)
        {
            // Takes over the error and frees it at the end of the block. The event is what lets
            // the owner answer the requester and go on with the queue, since run_loading posts no
            // closing event when it throws.
            std::unique_ptr<Zelk::Exception> kept(error);
            m_event.m_owner_environment->post_event(LoadingExceptionEvent(&environment, m_event, *kept));
        }
        // The event was copied: removing the task (which frees this object) comes last.
        environment.remove_task(*this);
        return true;
    }

private:
    LoadingStartEvent m_event;
};

// Everything here points to arguments of load_image or to objects that outlive it, so the context
// is good only during the set_image call it is passed to.
struct DataExchangeStorage::ProgressContext
{
    DataExchangeStorage* storage;
    const LoadingStartEvent* event;
    const std::wstring* id;
    const std::wstring* path;
};

// Compares by value, so a caller can cancel or look up a request with its own copy. Two requests
// with equal fields cannot be told apart, and cancelling one removes both from the queue.
bool DataExchangeStorage::ImageRequest::operator==(const ImageRequest& other) const
{
    return this == &other ||
           (ids == other.ids && reload == other.reload && notification_environment == other.notification_environment &&
            requester == other.requester && serial == other.serial && tag == other.tag);
}

DataExchangeStorage::DataExchangeStorage(Zelk::OS::Environment* owner_environment, CacheStorage* cache_storage,
                                         ImageIDConverter* converter, bool gamma_correction, double gamma)
    : DataExchangeStorageBase(cache_storage, converter), m_owner_environment(owner_environment),
      m_gamma_correction(gamma_correction), m_gamma(gamma)
{
    try
    {
        owner_environment->add_handler(Zelk::OS::MethodEventHandler<LoadingExceptionEvent, DataExchangeStorage>(
            &DataExchangeStorage::on_loading_exception_event, this));
        owner_environment->add_handler(Zelk::OS::MethodEventHandler<LoadingCompleteEvent, DataExchangeStorage>(
            &DataExchangeStorage::on_loading_complete, this));
        owner_environment->add_handler(Zelk::OS::MethodEventHandler<LoadingCancelledEvent, DataExchangeStorage>(
            &DataExchangeStorage::on_loading_cancelled, this));
        // Registered before the loader environment starts, so its first start event already finds
        // a handler.
        m_loader_environment.add_handler(Zelk::OS::MethodEventHandler<LoadingStartEvent, DataExchangeStorage>(
            &DataExchangeStorage::on_loading_start, this));
        m_handlers_registered = true;
        m_loader_environment.start(2, format("DataExchangeStorage %p", static_cast<const void*>(this)));
    }
    catch (...)
    {
        Zelk::DeferredException deferred;
        // The destructor does not run for an object whose constructor throws, so the clean-up has
        // to happen here. A failure of the clean-up gives way to the first error.
        deferred.run([this] { release(); });
        throw;
    }
}

DataExchangeStorage::~DataExchangeStorage()
{
    prepare_destruction();
}

void DataExchangeStorage::dispose()
{
    on_loading_exception = nullptr;
}

// The order matters: the queue is emptied so that nothing new starts, the loader is stopped, the
// handlers that point to this object are removed, and only then are the items released, since the
// loader writes into them. Each step runs even if an earlier one failed; the failure is raised at
// the end.
void DataExchangeStorage::release()
{
    Zelk::DeferredException deferred;
    on_loading_exception = nullptr;
    {
        Guard guard(m_lock);
        m_current_request.reset();
        m_queue.clear();
    }
    // Called without m_lock: a running load takes that lock for every progress report, so waiting
    // for it here with the lock held would deadlock.
    deferred.run([this] { m_loader_environment.stop(); });
    if (m_handlers_registered)
    {
        // Cleared first, so that a repeated release does not try to remove the handlers again.
        m_handlers_registered = false;
        deferred.run([this] {
            m_owner_environment->remove_handler(
                Zelk::OS::MethodEventHandler<LoadingExceptionEvent, DataExchangeStorage>(
                    &DataExchangeStorage::on_loading_exception_event, this));
        });
        deferred.run([this] {
            m_owner_environment->remove_handler(Zelk::OS::MethodEventHandler<LoadingCompleteEvent, DataExchangeStorage>(
                &DataExchangeStorage::on_loading_complete, this));
        });
        deferred.run([this] {
            m_owner_environment->remove_handler(
                Zelk::OS::MethodEventHandler<LoadingCancelledEvent, DataExchangeStorage>(
                    &DataExchangeStorage::on_loading_cancelled, this));
        });
        deferred.run([this] {
            m_loader_environment.remove_handler(Zelk::OS::MethodEventHandler<LoadingStartEvent, DataExchangeStorage>(
                &DataExchangeStorage::on_loading_start, this));
        });
    }
    deferred.run([this] {
        Guard guard(m_lock);
        for (auto& entry : m_items)
            entry.second->release();
        m_items.clear();
        for (auto& item : m_retired_items)
            if (item->get_release_count() == 0)
                item->release();
        m_retired_items.clear();
    });
    Zelk::Object::release();
    deferred.raise_if_any();
}

// ---- Requests ----

void DataExchangeStorage::add_request(const ImageRequest& request)
{
    // All ids are checked before the queue is touched, so a rejected request leaves no trace.
    for (const auto& id : request.ids)
        if (id.empty())
            throw Zelk::ArgumentError(L"Image id cannot be empty");
    Guard guard(m_lock);
    // Has to be read before the push, after which the queue is never empty. A request added while
    // another is in progress just waits; finish_current_request picks it up. When idle, it starts
    // at once and a converter failure reaches the caller.
    const bool idle = !m_current_request && m_queue.empty();
    m_queue.push_back(request);
    if (idle)
        process_next_request(&m_loader_environment);
}

void DataExchangeStorage::process_next_request(Zelk::OS::Environment* target)
{
    Guard guard(m_lock);
    if (m_queue.empty())
        throw Zelk::StateError(format(L"Empty queue of image requests %ls.", Zelk::describe_object(this).c_str()));
    if (m_current_request)
        throw Zelk::StateError(L"Unable to process next images request: current processing is in progress");
    // The ids are converted before the request becomes current: a failing converter leaves the storage idle.
    const ImageRequest head = m_queue.front();
    LoadingStartEvent event;
    try
    {
        for (const auto& id : head.ids)
            event.m_images[id] = m_converter->convert(id);
    }
    catch (...)
    {
        // The failing request leaves the queue, so it cannot block those behind it; the loop in
        // finish_current_request relies on this to come to an end.
        m_queue.pop_front();
        throw;
    }
    m_current_request = std::make_unique<ImageRequest>(head);
    // A cancellation belongs to one request; left set, it would also end this new one at its first
    // check.
    m_cancel_requested = false;
    m_queue.pop_front();
    event.m_owner_environment = m_owner_environment;
    event.m_storage = this;
    event.m_reload = head.reload;
    event.m_notification_environment = head.notification_environment;
    event.m_requester = head.requester;
    event.m_serial = head.serial;
    event.m_tag = head.tag;
    // Posted last, when the request is already current and the cancel flag reset, as the loader
    // may take the event up at once.
    target->post_event(event);
}

// A queued request is dropped here without any event to its requester. The current one is only
// flagged: the loader notices at the start of the request or at its next progress report, so a
// cancellation that comes after the last report no longer stops it.
void DataExchangeStorage::cancel_request(const ImageRequest& request)
{
    Guard guard(m_lock);
    const bool is_current = m_current_request && *m_current_request == request;
    bool queued = false;
    for (const auto& entry : m_queue)
        queued = queued || entry == request;
    if (!is_current && !queued)
        throw Zelk::ArgumentError(L"The image request is not preseted in DataExchangeStorage");
    // Only ever set here: cancelling a queued request keeps a pending cancellation of the current one.
    if (is_current)
        m_cancel_requested = true;
    m_queue.remove_if([&](const ImageRequest& entry) { return entry == request; });
}

bool DataExchangeStorage::has_request(const ImageRequest& request)
{
    Guard guard(m_lock);
    if (m_current_request && *m_current_request == request)
        return true;
    for (const auto& entry : m_queue)
        if (entry == request)
            return true;
    return false;
}

bool DataExchangeStorage::is_busy()
{
    Guard guard(m_lock);
    return m_current_request || !m_queue.empty();
}

// Stays true after a cancelled request has ended, until the next one starts.
bool DataExchangeStorage::is_cancel_requested()
{
    Guard guard(m_lock);
    return m_cancel_requested;
}

// ---- Handlers ----

bool DataExchangeStorage::on_loading_start(Zelk::OS::Environment& environment, const LoadingStartEvent& event)
{
    environment.add_task(LoadingTask(event), L"loading images");
    // The new task runs before any further event is dispatched.
    return false;
}

// Starts the first queued request that can be started. With A, B and C queued and a failing
// conversion for A, A is reported and answered as not completed, B starts and C keeps waiting. The
// lock is held throughout, also during the callback, which may call back into the storage only
// because the mutex is recursive.
void DataExchangeStorage::finish_current_request(Zelk::OS::Environment* loader_environment)
{
    Guard guard(m_lock);
    m_current_request.reset();
    while (!m_queue.empty())
    {
        const ImageRequest head = m_queue.front();
        try
        {
            process_next_request(loader_environment);
            return;
        }
        catch (const Zelk::Exception& error)
        {
            // The failed request is gone; its error reaches the owner like a failed loading.
            if (on_loading_exception && !on_loading_exception_suppressed)
                on_loading_exception({&error, nullptr, false, nullptr, nullptr, 0, 0});
            else
                Zelk::Kernel::log_message(L"[PVNLib::DataExchangeStorage] " + error.get_message());
            answer_unfinished_request(head.notification_environment, head.requester, head.serial, head.tag, {});
        }
    }
}

void DataExchangeStorage::answer_unfinished_request(Zelk::OS::Environment* notification_environment,
                                                    const void* requester, std::int32_t serial, std::uint64_t tag,
                                                    const std::set<std::wstring>& failed_paths,
                                                    const std::map<std::wstring, std::wstring>& files)
{
    // A requester waiting for its images (a rendering manager's parked items) hears of every request that ends,
    // also of one an unexpected error ended: it is told the request did not complete.
    if (notification_environment != nullptr)
        notification_environment->post_event(
            FileProcessingCompleteEvent(requester, serial, tag, false, failed_paths, files));
}

bool DataExchangeStorage::on_loading_complete(Zelk::OS::Environment&, const LoadingCompleteEvent& event)
{
    finish_current_request(event.m_loader_environment);
    return true;
}

bool DataExchangeStorage::on_loading_cancelled(Zelk::OS::Environment&, const LoadingCancelledEvent& event)
{
    finish_current_request(event.m_loader_environment);
    return true;
}

bool DataExchangeStorage::on_loading_exception_event(Zelk::OS::Environment&, const LoadingExceptionEvent& event)
{
    // The error goes to the callback first, then the requester gets its answer, and only then does
    // the next request start.
    if (on_loading_exception && !on_loading_exception_suppressed)
    {
        const LoadingStartEvent& start = event.m_start;
        on_loading_exception({event.m_exception.get(), &start.m_images, start.m_reload,
                              start.m_notification_environment, start.m_requester, start.m_serial, start.m_tag});
    }
    {
        const LoadingStartEvent& start = event.m_start;
        std::set<std::wstring> ids;
        for (const auto& image : start.m_images)
            ids.insert(image.first);
        // An unexpected error ends the request midway, so the failed files are worked out from
        // what is loaded now. If a, b and c are new and b throws, a is loaded, b has been removed
        // and c was not reached: the paths of b and c are reported. A reloaded image that was
        // there before counts as loaded again and is left out.
        const std::set<std::wstring> missing = get_missing_images(ids);
        std::set<std::wstring> failed;
        for (const auto& image : start.m_images)
            if (missing.count(image.first) != 0)
                failed.insert(image.second);
        answer_unfinished_request(start.m_notification_environment, start.m_requester, start.m_serial, start.m_tag,
                                  failed, start.m_images);
    }
    finish_current_request(event.m_loader_environment);
    return true;
}

// ---- Loading (loader thread) ----

void DataExchangeStorage::run_loading(const LoadingStartEvent& event)
{
    Zelk::OS::set_fpu_double_precision();
    // A cancelled request tells its requester so, then lets the next request start.
    const auto cancelled = [&] {
        if (event.m_notification_environment != nullptr)
            event.m_notification_environment->post_event(FileProcessingCanceledEvent());
        // Posted after the requester's notice, because it lets the owner start the next request.
        event.m_owner_environment->post_event(LoadingCancelledEvent(&m_loader_environment, event));
    };
    if (is_cancel_requested())
    {
        cancelled();
        return;
    }
    std::set<std::wstring> failed;
    for (const auto& image : event.m_images)
    {
        try
        {
            load_image(image.first, image.second, event);
        }
        catch (const Zelk::FileProcessingCanceled&)
        {
            cancelled();
            return;
        }
        catch (const Zelk::Exception& error)
        {
            // These errors concern one file only: the image is noted as failed and the loop goes
            // on. Other errors end the whole request.
            const bool per_file = dynamic_cast<const Zelk::IO::FileNotFound*>(&error) != nullptr ||
                                  dynamic_cast<const Zelk::IO::IOError*>(&error) != nullptr ||
                                  dynamic_cast<const Zelk::Graphics::UnknownBitmapStorageFormat*>(&error) != nullptr ||
                                  dynamic_cast<const Zelk::Graphics::InvalidBitmapDimensions*>(&error) != nullptr;
            if (!per_file)
                throw;
            failed.insert(image.second);
            if (event.m_notification_environment != nullptr)
                event.m_notification_environment->post_event(FileProcessingErrorEvent(
                    event.m_requester, event.m_serial, event.m_tag, error, image.first, image.second));
        }
    }
    // True means that the request ran to its end, not that every image was loaded. With three
    // images and one file not found, the requester gets one error event and then this one with a
    // single failed path.
    if (event.m_notification_environment != nullptr)
        event.m_notification_environment->post_event(
            FileProcessingCompleteEvent(event.m_requester, event.m_serial, event.m_tag, true, failed, event.m_images));
    event.m_owner_environment->post_event(LoadingCompleteEvent(&m_loader_environment, event));
}

// Leaves the item either marked as loaded or, if it was new and failed, taken out of the map.
void DataExchangeStorage::load_image(const std::wstring& id, const std::wstring& path, const LoadingStartEvent& event)
{
    const bool existed = has_image(id);
    std::shared_ptr<StorageItem> item;
    {
        Guard guard(m_lock);
        // An image that is already present is kept without opening its file, unless the request
        // asks for a reload.
        if (existed && !event.m_reload)
            return;
        item = get_or_create_item(id);
        // From here until the file has been read, get_missing_images lists the image as missing,
        // also during a reload.
        item->set_loaded(false);
    }
    try
    {
        Zelk::IO::File file(path, 0);
        ProgressContext context{this, &event, &id, &path};
        try
        {
            item->get_data_exchange()->set_image(file, &DataExchangeStorage::report_progress, &context);
        }
        catch (...)
        {
            // The file is released on this path too, but a second failure must not replace the
            // loading error.
            Zelk::DeferredException deferred;
            deferred.run([&] { file.release(); });
            throw;
        }
        // Comes before the item is marked as loaded, so a failing release of the file is treated
        // like a failed load.
        file.release();
        item->set_loaded(true);
    }
    catch (...)
    {
        // A new item has to go, because has_image would otherwise find it and a later request
        // without reload would skip the file.
        if (existed)
            item->set_loaded(true);
        else
            remove_item(id);
        throw;
    }
}

void DataExchangeStorage::report_progress(void* context, std::int32_t done, std::int32_t total)
{
    const auto& progress = *static_cast<ProgressContext*>(context);
    DataExchangeStorage& self = *progress.storage;
    Guard guard(self.m_lock);
    // Throwing is how a cancellation gets out of set_image: load_image restores or removes the
    // item on the way, and run_loading posts the cancelled events.
    if (self.m_cancel_requested)
        throw Zelk::FileProcessingCanceled(L"Loading has been cancelled");
    const LoadingStartEvent& event = *progress.event;
    if (event.m_notification_environment != nullptr)
        event.m_notification_environment->post_event(FileProcessingProcessEvent(
            event.m_requester, event.m_serial, event.m_tag, static_cast<std::uint32_t>(std::max(done, 0)),
            static_cast<std::uint32_t>(std::max(total, 0)), *progress.id, *progress.path));
}

// ---- Items ----

std::shared_ptr<DataExchangeStorage::StorageItem> DataExchangeStorage::find_item(const std::wstring& id)
{
    Guard guard(m_lock);
    const auto found = m_items.find(id);
    // The shared pointer keeps the item alive after the lock is gone, even if the item is removed
    // meanwhile.
    return found == m_items.end() ? nullptr : found->second;
}

std::shared_ptr<DataExchangeStorage::StorageItem> DataExchangeStorage::get_or_create_item(const std::wstring& id)
{
    Guard guard(m_lock);
    const auto found = m_items.find(id);
    if (found != m_items.end())
    {
        // An existing item takes over the current settings before it is reloaded, just as a new
        // one gets them at construction.
        found->second->get_data_exchange()->set_gamma(m_gamma);
        found->second->get_data_exchange()->set_gamma_correction(m_gamma_correction);
        return found->second;
    }
    auto item = StorageItem::create(m_cache_storage, m_gamma_correction, m_gamma);
    m_items[id] = item;
    return item;
}

void DataExchangeStorage::remove_item(const std::wstring& id)
{
    Guard guard(m_lock);
    const auto found = m_items.find(id);
    if (found == m_items.end())
        return;
    // Kept rather than released, because get_data_exchange hands out plain pointers into items;
    // they stay valid until the storage itself is released.
    m_retired_items.push_back(found->second);
    m_items.erase(found);
}

bool DataExchangeStorage::has_image(const std::wstring& id)
{
    return find_item(id) != nullptr;
}

std::set<std::wstring> DataExchangeStorage::get_missing_images(const std::set<std::wstring>& ids)
{
    Guard guard(m_lock);
    std::set<std::wstring> missing;
    for (const auto& id : ids)
    {
        const auto found = m_items.find(id);
        // An unknown id and an item whose file is still being read are both missing.
        if (found == m_items.end() || !found->second->is_loaded())
            missing.insert(id);
    }
    return missing;
}

// The pointer stays owned by the storage. The loaded state is not checked, so the exchange may
// belong to an image that is still being read.
DataExchange* DataExchangeStorage::get_data_exchange(const std::wstring& id)
{
    if (id.empty())
        throw Zelk::ArgumentError(L"Item id cannot be empty");
    Guard guard(m_lock);
    const auto found = m_items.find(id);
    if (found == m_items.end())
        throw Zelk::ArgumentError(format(L"No storage item with id = %ls in DataExchangeStorage %p", id.c_str(),
                                         static_cast<const void*>(this)));
    return found->second->get_data_exchange();
}

bool DataExchangeStorage::get_gamma_correction()
{
    Guard guard(m_lock);
    return m_gamma_correction;
}

// Existing items keep their setting until they are reloaded; the same goes for set_gamma.
void DataExchangeStorage::set_gamma_correction(bool gamma_correction)
{
    Guard guard(m_lock);
    m_gamma_correction = gamma_correction;
}

double DataExchangeStorage::get_gamma()
{
    Guard guard(m_lock);
    return m_gamma;
}

void DataExchangeStorage::set_gamma(double gamma)
{
    Guard guard(m_lock);
    m_gamma = gamma;
}

} // namespace PVNLib
