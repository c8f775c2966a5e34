// The work queue behind the preview of one document: the blocks of the document's result caches at every
// progressive pass, the visible part of the image first and coarse passes first, rendered straight into the
// cells the preview reads.
#pragma once

#include "PVNLib/Rendering/RenderingStorage.h"

#include <cstdint>

namespace PVNLib
{
class ResultBitmapCache;
}

namespace PVN
{

class Document;
class IGetVisibleRectGetter;

class PreviewRenderingStorage : public PVNLib::RenderingStorage
{
public:
    PreviewRenderingStorage(Document* document, IGetVisibleRectGetter* getter, PVNLib::RenderableComponent* root,
                            std::int32_t passes);
    ~PreviewRenderingStorage() override;

    // Stores the mask and gives it to the document, which keeps one result cache per channel.
    void set_export_channels(std::uint64_t channels) override;
    PVNLib::RenderTarget get_render_target(const QueueItem& item) const override;
    PVNLib::RenderTarget get_mutable_render_target(const QueueItem& item) override;
    void item_starting(const QueueItem& item) override {}
    std::int32_t get_start_pass() const override { return m_passes; }
    std::int32_t get_end_pass() const override { return 0; }
    void cleanup() override;
    // A full restart: the completed items are forgotten and the caches emptied (unless the results are kept).
    void do_rebuild_queue(std::int32_t mode, std::uint64_t value) override;
    // A resume: the unfinished items in the order of the new visible area.
    void rebuild_queue() override;

    void build_queue_internal();
    bool is_pass_complete(std::int32_t pass) const;
    std::int32_t get_first_pass() const { return m_passes; }
    // Refused while an item renders; the next build uses it.
    void set_pass_count(std::int32_t passes);
    // The next full restart keeps the rendered results.
    void set_keep_results(bool keep) { m_keep_results = keep; }
    PVNLib::RenderableComponent* get_root() const { return m_root; }

private:
    PVNLib::ResultBitmapCache* cache_of(std::uint64_t channel) const;

    Document* m_document;
    IGetVisibleRectGetter* m_getter;
    PVNLib::RenderableComponent* m_root;
    std::int32_t m_passes;
    bool m_keep_results = false;
    bool m_results_reset = true;
};

} // namespace PVN
