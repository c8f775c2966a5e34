#include "PVNLib/Rendering/RenderingStorage.h"

#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/CheckAtCaller.h"
#include "Zelk_Core/Strings.h"

#include <iterator>
#include <memory>
#include <tuple>

namespace PVNLib
{

namespace
{

// Checks of the queue invariants name this source as the place of the failure.
constexpr const char* SOURCE_FILE = "PVN/Source/PVNLib/RenderingManager";

const void* address(const void* pointer)
{
    return pointer;
}

} // namespace

bool RenderingStorage::QueueItem::operator==(const QueueItem& other) const
{
    return origin_x == other.origin_x && origin_y == other.origin_y && filter == other.filter &&
           source == other.source && pass == other.pass && order_check_mark == other.order_check_mark &&
           preset == other.preset && tag == other.tag && prepare_components == other.prepare_components;
}

bool RenderingStorage::QueueItem::is_identical(const QueueItem& other) const
{
    return this == &other || (origin_x == other.origin_x && origin_y == other.origin_y && filter == other.filter &&
                              source == other.source && preset == other.preset && tag == other.tag);
}

bool RenderingStorage::QueueItemOrder::operator()(const QueueItem& a, const QueueItem& b) const
{
    // Pointers compare through std::less so that the order is total.
    auto key = [](const QueueItem& item) {
        return std::make_tuple(item.origin_x, item.origin_y, reinterpret_cast<uintptr_t>(item.filter),
                               reinterpret_cast<uintptr_t>(item.source), item.pass, item.order_check_mark,
                               reinterpret_cast<uintptr_t>(item.preset), item.tag, item.prepare_components);
    };
    return key(a) < key(b);
}

RenderingStorage::RenderingStorage(int32_t kind, bool prepare_every_item)
    : m_kind(kind), m_prepare_every_item(prepare_every_item)
{
}

RenderingStorage::~RenderingStorage()
{
    prepare_destruction();
}

void RenderingStorage::release()
{
    std::unique_ptr<Zelk::Exception> held;
    try
    {
        cleanup();
    }
    catch (const Zelk::Exception& error)
    {
        held.reset(error.clone());
    }
    Zelk::Object::release();
    if (held)
        Zelk::raise_deferred_exception(*held);
}

void RenderingStorage::dispose()
{
}

uint32_t RenderingStorage::get_rendering_flags(uint64_t& value) const
{
    require_kind();
    return m_kind == KIND_ONE_FILTER ? (FLAG_PROGRESSIVE | FLAG_PARALLEL_ITEMS) : 0;
}

void RenderingStorage::set_export_channels(uint64_t channels)
{
    m_export_channels.store(channels, std::memory_order_release);
}

void RenderingStorage::rebuild_queue()
{
    check_not_in_progress();
}

void RenderingStorage::require_kind() const
{
    if (m_kind != KIND_ONE_FILTER && m_kind != KIND_OWN_FILTERS)
        throw Zelk::RuntimeError(Zelk::Strings::format(L"Unexpected rendering storage kind %i.", m_kind));
}

void RenderingStorage::raise_in_progress() const
{
    throw Zelk::StateError(Zelk::Strings::format(
        L"The operation could not be performed while the rendering is still in progress (rendering storage %p('%ls')).",
        address(this), Zelk::describe_object(this).c_str()));
}

void RenderingStorage::check_not_in_progress() const
{
    if (!m_in_progress.empty())
        raise_in_progress();
}

RenderingStorage::ItemSet::iterator RenderingStorage::find_in_progress(const QueueItem& item)
{
    auto found = m_in_progress.find(item);
    if (found == m_in_progress.end())
        throw Zelk::StateError(Zelk::Strings::format(
            L"Missing queue item in in-progress queue (rendering storage %ls).", Zelk::describe_object(this).c_str()));
    return found;
}

const RenderingStorage::QueueItem* RenderingStorage::hand_out(Queue::iterator position)
{
    auto result = m_in_progress.insert(*position);
    if (!result.second)
        Zelk::Helpers::raise_check_failed_at("result.second", L"damaged in-progress queue", "get_next_item",
                                             SOURCE_FILE);
    m_queue.erase(position);
    return &*result.first;
}

const RenderingStorage::QueueItem* RenderingStorage::get_next_item(RestartMode restart_mode, uint64_t value)
{
    if (m_kind == KIND_OWN_FILTERS)
    {
        m_queue.splice(m_queue.end(), m_requests);
        rebuild_queue();
    }
    else if (m_kind == KIND_ONE_FILTER)
    {
        if (restart_mode == RestartMode::restart)
        {
            check_not_in_progress();
            do_rebuild_queue(static_cast<int32_t>(RestartMode::restart), value);
            bool first = true;
            for (QueueItem& item : m_queue)
            {
                item.prepare_components = first || m_prepare_every_item;
                first = false;
            }
        }
        else if (restart_mode == RestartMode::resume)
            rebuild_queue();
    }

    if (m_queue.empty())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Empty rendering queue %ls.", Zelk::describe_object(this).c_str()));

    if (!m_order_check_active)
        return hand_out(m_queue.begin());

    for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
    {
        if (!it->order_check_mark)
        {
            bool conflict = false;
            for (const QueueItem& running : m_in_progress)
                if (running.is_identical(*it))
                {
                    conflict = true;
                    break;
                }
            if (!conflict)
                return hand_out(it);
        }
        it->order_check_mark = true;
    }
    return nullptr;
}

void RenderingStorage::complete_queue_item(const QueueItem& item)
{
    auto found = find_in_progress(item);
    QueueItem copy = *found;
    auto result = m_completed.insert(copy);
    if (!result.second)
        Zelk::Helpers::raise_check_failed_at("result.second", L"damaged completed queue", "complete_queue_item",
                                             SOURCE_FILE);
    m_in_progress.erase(found);
}

void RenderingStorage::return_queue_item(const QueueItem& item, uint32_t position)
{
    auto found = find_in_progress(item);
    Queue::iterator where = m_queue.end();
    if (position > 0 && position < m_queue.size())
        where = std::next(m_queue.begin(), static_cast<std::ptrdiff_t>(position));
    m_queue.insert(where, *found);
    m_in_progress.erase(found);
}

std::pair<const RenderingStorage::QueueItem*, bool> RenderingStorage::wait_for_input_images(const QueueItem& item)
{
    auto found = find_in_progress(item);
    if (found->images_requested)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Queue item has already been checked for missing images (rendering storage %ls).",
                                  Zelk::describe_object(this).c_str()));
    auto result = m_waiting_for_images.insert(*found);
    m_in_progress.erase(found);
    return {&*result.first, result.second};
}

void RenderingStorage::input_images_ready(const QueueItem& item)
{
    auto found = m_waiting_for_images.find(item);
    if (found == m_waiting_for_images.end())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Missing item in waiting-for-input-images queue (rendering storage %ls).",
                                  Zelk::describe_object(this).c_str()));
    QueueItem ready = *found;
    ready.images_requested = true;
    m_queue.push_back(ready);
    m_waiting_for_images.erase(found);
}

void RenderingStorage::queue_order_check_begin()
{
    if (m_order_check_active)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Previous queue order checking hasn't been finished for the rendering storage %p", address(this)));
    m_order_check_active = true;
}

void RenderingStorage::queue_order_check_end()
{
    if (!m_order_check_active)
        throw Zelk::StateError(Zelk::Strings::format(
            L"queue_order_check_begin() wasn't called before queue_order_check_end() call in the rendering storage %p",
            address(this)));
    m_order_check_active = false;
    for (QueueItem& item : m_queue)
        item.order_check_mark = false;
}

bool RenderingStorage::is_queue_empty() const
{
    require_kind();
    return m_queue.empty() && (m_kind == KIND_ONE_FILTER || m_requests.empty());
}

void RenderingStorage::clear_queue()
{
    if (!m_in_progress.empty())
        throw Zelk::StateError(Zelk::Strings::format(
            L"Cannot clear the rendering queue while the rendering is still in progress (rendering storage %p('%ls')).",
            address(this), Zelk::describe_object(this).c_str()));
    if (m_kind == KIND_OWN_FILTERS)
        m_requests.splice(m_requests.end(), m_queue);
    m_queue.clear();
}

void RenderingStorage::drop_in_progress()
{
    m_in_progress.clear();
}

std::pair<double, uint64_t> RenderingStorage::get_progress() const
{
    const uint64_t completed = m_completed.size();
    uint64_t total = completed + m_in_progress.size() + m_queue.size();
    if (m_kind == KIND_OWN_FILTERS)
        total += m_requests.size();
    if (total == 0)
        return {0.0, 0};
    return {static_cast<double>(completed) / static_cast<double>(total), completed};
}

void RenderingStorage::set_queue(const std::vector<QueueItem>& items)
{
    for (const QueueItem& item : items)
    {
        if (m_kind == KIND_ONE_FILTER && item.filter != nullptr)
            throw Zelk::ArgumentError(L"Preview rendering storage must render single filter.");
        if (m_kind == KIND_OWN_FILTERS && item.filter != nullptr && item.source != nullptr)
            throw Zelk::ArgumentError(
                L"Root component must be zero because of filter will be reloaded before rendering.");
    }
    m_queue.assign(items.begin(), items.end());
}

bool RenderingStorage::add_queue_item(int32_t origin_x, int32_t origin_y, FilterInfo* filter,
                                      RenderableComponent* source, int32_t pass, Preset* preset, uint64_t tag)
{
    if (m_kind == KIND_ONE_FILTER)
        throw Zelk::StateError(L"Invalid rendering storage kind.");
    if (source != nullptr && !source->has_samplable_source())
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Root component %ls(%ls) does not have samplable source.",
                                                        source->get_name().c_str(),
                                                        Zelk::describe_object(source).c_str()));
    QueueItem item;
    item.origin_x = origin_x;
    item.origin_y = origin_y;
    item.filter = filter;
    item.source = source;
    item.pass = pass;
    item.preset = preset;
    item.tag = tag;
    item.prepare_components = true;

    auto in_list = [&item](const Queue& list) {
        for (const QueueItem& queued : list)
            if (queued == item)
                return true;
        return false;
    };
    if (in_list(m_queue) || in_list(m_requests) || m_in_progress.count(item) != 0 ||
        m_waiting_for_images.count(item) != 0)
        return false;
    m_completed.erase(item);
    m_queue.push_back(item);
    return true;
}

void RenderingStorage::remove_queue_item(const QueueItem& item)
{
    check_not_in_progress();
    for (Queue* list : {&m_queue, &m_requests})
        for (auto it = list->begin(); it != list->end(); ++it)
            if (*it == item)
            {
                list->erase(it);
                return;
            }
    if (m_completed.erase(item) != 0)
        return;
    throw Zelk::StateError(
        Zelk::Strings::format(L"Specified queue item could not be found in rendering storage %p(%ls)", address(this),
                              Zelk::describe_object(this).c_str()));
}

bool RenderingStorage::is_completed(const QueueItem& item) const
{
    return m_completed.count(item) != 0;
}

void RenderingStorage::clear_completed()
{
    check_not_in_progress();
    m_completed.clear();
}

} // namespace PVNLib
