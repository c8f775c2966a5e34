// The work list of one kind of render job: the queue of items to render, the items handed to workers, those
// waiting for input images and those completed, together with the render targets the items render into.
// Subclasses build the queue, own the blocks and answer for the targets.
//
// All queue operations run on the rendering manager's own environment thread. Worker threads reach a storage
// only through get_mutable_render_target, the start and end pass queries, the export channels and cleanup;
// those overrides must therefore be safe to call from several worker threads at once, and the manager changes
// no target while an item is in progress.
#pragma once

#include "PVNLib/Graph/RenderTarget.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <set>
#include <utility>
#include <vector>

namespace PVNLib
{

class ComponentManager;
class FilterInfo;
class Preset;
class RenderableComponent;

// What the manager asks of the storage with the next item it takes: nothing, a resume after a change of the
// queue's content, or a start over that rebuilds the queue from scratch; the numbers are those the rebuild is
// handed.
enum class RestartMode : int32_t
{
    none = 0,
    resume = 1,
    restart = 2,
};

class RenderingStorage : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    // Flags of get_rendering_flags.
    static constexpr uint32_t FLAG_PROGRESSIVE = 0x1;
    static constexpr uint32_t FLAG_PARALLEL_ITEMS = 0x100;
    static constexpr uint32_t FLAG_UNLOAD_BEFORE_ITEM = 0x10000;

    // One unit of render work, handed from storage to manager to task.
    struct QueueItem
    {
        int32_t origin_x = 0;
        int32_t origin_y = 0;
        // A filter the context loads before the item renders; null: the loaded filter.
        FilterInfo* filter = nullptr;
        // The component whose samplable source renders; null: the filter's root map.
        RenderableComponent* source = nullptr;
        int32_t pass = 0;
        bool jump_ahead = false;
        bool ignore_invalid_pass = false;
        bool reset_progressive_info = false;
        // The missing input images were requested already; render with what is there.
        bool images_requested = false;
        // Set on items skipped during a queue order check.
        bool order_check_mark = false;
        Preset* preset = nullptr;
        uint64_t tag = 0;
        bool prepare_components = false;

        // Full equality: every field but the four renderer flags.
        bool operator==(const QueueItem& other) const;
        // Same output location, filter, source, preset and tag (the in-progress conflict test).
        bool is_identical(const QueueItem& other) const;
    };

    // Orders items consistently with full equality.
    struct QueueItemOrder
    {
        bool operator()(const QueueItem& a, const QueueItem& b) const;
    };

    using Queue = std::list<QueueItem>;
    using ItemSet = std::set<QueueItem, QueueItemOrder>;

    // The kinds: one filter whose items may render in parallel (0); items that name their own filters and
    // render one at a time (1).
    static constexpr int32_t KIND_ONE_FILTER = 0;
    static constexpr int32_t KIND_OWN_FILTERS = 1;

    RenderingStorage(int32_t kind, bool prepare_every_item);
    ~RenderingStorage() override;

    // Runs cleanup; its failure is raised again after the object release.
    void release() override;
    void dispose() override;

    // Flags for the manager; the value is handed on to get_next_item. RuntimeError
    // "Unexpected rendering storage kind %i." for a kind other than 0 and 1.
    virtual uint32_t get_rendering_flags(uint64_t& value) const;
    virtual void set_export_channels(uint64_t channels);
    // One (channel, block) pair per channel to render, ordered by channel bit, lowest first. The mutable form
    // and the pass queries are called on worker threads.
    virtual RenderTarget get_render_target(const QueueItem& item) const = 0;
    virtual RenderTarget get_mutable_render_target(const QueueItem& item) = 0;
    // Called on the manager's thread just before the item goes to a worker.
    virtual void item_starting(const QueueItem& item) = 0;
    virtual int32_t get_start_pass() const = 0;
    virtual int32_t get_end_pass() const = 0;
    // Releases what the storage holds for a running render; called after every render of an item (on the
    // worker's thread), by aborts and terminations and by release.
    virtual void cleanup() = 0;
    virtual void filter_created(ComponentManager* manager) {}
    // Whether the exception of a failed render counts as the item's result.
    virtual bool is_result_exception(const Zelk::Exception& exception) const { return false; }
    // A render that ended with a payload (the exception accepted as the item's result).
    virtual void item_ended_with_payload(const QueueItem& item, const Zelk::Exception* payload) {}
    virtual void do_rebuild_queue(int32_t mode, uint64_t value) = 0;
    // StateError while items are in progress; subclasses rebuild their queue after calling the base.
    virtual void rebuild_queue();

    int32_t get_kind() const { return m_kind; }
    uint64_t get_export_channels() const { return m_export_channels.load(std::memory_order_acquire); }
    bool get_prepare_every_item() const { return m_prepare_every_item; }

    // The in-progress copy of the next item, or null when an order check holds back every queued item.
    const QueueItem* get_next_item(RestartMode restart_mode, uint64_t value);
    void complete_queue_item(const QueueItem& item);
    // Position 0 appends; n above 0 makes the item the one at index n (appended when the queue is shorter).
    void return_queue_item(const QueueItem& item, uint32_t position);
    // Moves the item from in progress to the waiting set: (the stored item, inserted).
    std::pair<const QueueItem*, bool> wait_for_input_images(const QueueItem& item);
    // Moves the item from the waiting set to the end of the queue with images requested set.
    void input_images_ready(const QueueItem& item);
    void queue_order_check_begin();
    void queue_order_check_end();
    bool is_order_check_active() const { return m_order_check_active; }

    bool is_queue_empty() const;
    void clear_queue();
    // Forgets the items in progress: their renders were stopped and their results will not come back here.
    void drop_in_progress();
    // (completed fraction, completed count).
    std::pair<double, uint64_t> get_progress() const;
    void set_queue(const std::vector<QueueItem>& items);
    bool add_queue_item(int32_t origin_x, int32_t origin_y, FilterInfo* filter, RenderableComponent* source,
                        int32_t pass, Preset* preset, uint64_t tag);
    void remove_queue_item(const QueueItem& item);
    bool is_completed(const QueueItem& item) const;
    void clear_completed();

    const Queue& get_queue() const { return m_queue; }
    const ItemSet& get_in_progress() const { return m_in_progress; }
    const ItemSet& get_waiting_for_images() const { return m_waiting_for_images; }
    const ItemSet& get_completed() const { return m_completed; }
    const Queue& get_requests() const { return m_requests; }

private:
    [[noreturn]] void raise_in_progress() const;
    void require_kind() const;
    void check_not_in_progress() const;
    ItemSet::iterator find_in_progress(const QueueItem& item);
    const QueueItem* hand_out(Queue::iterator position);

    int32_t m_kind;
    Queue m_queue;
    ItemSet m_in_progress;
    ItemSet m_waiting_for_images;
    ItemSet m_completed;
    Queue m_requests;
    bool m_order_check_active = false;
    // Read by worker threads while an item renders.
    std::atomic<uint64_t> m_export_channels{1};
    bool m_prepare_every_item;
};

} // namespace PVNLib
