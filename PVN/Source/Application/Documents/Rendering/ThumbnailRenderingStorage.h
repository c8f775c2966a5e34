// The family of storages that render small pictures one at a time into a reused block: items are requests
// added by the owner, each may name its own filter, preset or component, and before every next item what is
// left is reordered so that the thumbnails the user sees come first.
#pragma once

#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Rendering/RenderingStorage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PVN
{

class ThumbnailRenderingStorage : public PVNLib::RenderingStorage
{
public:
    ~ThumbnailRenderingStorage() override;

    std::uint32_t get_rendering_flags(std::uint64_t& value) const override { return m_flags; }
    PVNLib::RenderTarget get_render_target(const QueueItem& item) const override;
    PVNLib::RenderTarget get_mutable_render_target(const QueueItem& item) override;
    // Every thumbnail starts from an empty block.
    void item_starting(const QueueItem& item) override;
    std::int32_t get_start_pass() const override { return 0; }
    std::int32_t get_end_pass() const override { return 0; }
    void cleanup() override {}
    // A failure of the filter's content (a render workflow exception) ends only that thumbnail ...
    bool is_result_exception(const Zelk::Exception& exception) const override;
    // ... which is then dropped, not retried.
    void item_ended_with_payload(const QueueItem& item, const Zelk::Exception* payload) override;
    void do_rebuild_queue(std::int32_t mode, std::uint64_t value) override;
    void rebuild_queue() override;

    // Empties the queue and the requests (refused while an item renders).
    void clear();
    const PVNLib::RenderingBlock* get_block() const { return m_block.get(); }

protected:
    // `kind_name` names the storage in the mismatched-origin messages; a block size of 0 makes no block.
    ThumbnailRenderingStorage(const wchar_t* kind_name, std::int32_t block_width, std::int32_t block_height,
                              std::uint32_t flags, bool item_exceptions);

    // The new queue: the current one reordered (the visible thumbnails first).
    virtual std::vector<QueueItem> reorder(const std::vector<QueueItem>& items) { return items; }
    // The (channel, block) pair of an item.
    virtual PVNLib::RenderTarget make_target(const QueueItem& item, bool writing) const;
    // The channel an item renders: the one of its preset's settings, else the colour channel.
    virtual std::uint64_t get_channel(const QueueItem& item) const;
    void reorder_queue();
    void check_not_rendering();
    // Splits items into (visible, other) by the predicate, keeping their order.
    template <class Predicate>
    static std::pair<std::vector<QueueItem>, std::vector<QueueItem>> split(const std::vector<QueueItem>& items,
                                                                           Predicate&& visible);

private:
    const wchar_t* m_kind_name;
    std::unique_ptr<PVNLib::RenderingBlock> m_block;
    std::uint32_t m_flags;
    bool m_item_exceptions;
};

template <class Predicate>
std::pair<std::vector<PVNLib::RenderingStorage::QueueItem>, std::vector<PVNLib::RenderingStorage::QueueItem>>
ThumbnailRenderingStorage::split(const std::vector<QueueItem>& items, Predicate&& visible)
{
    std::pair<std::vector<QueueItem>, std::vector<QueueItem>> parts;
    for (const QueueItem& item : items)
        (visible(item) ? parts.first : parts.second).push_back(item);
    return parts;
}

} // namespace PVN
