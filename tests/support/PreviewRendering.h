// A filter file rendered through the rendering manager into a filter preview, as a document's
// rendering storage feeds one: the storage splits the image into blocks, the manager renders them on
// its workers, and each finished target reaches the preview on the user-interface thread (the
// manager's completion event), where it is described as rendered blocks and fetched.
#pragma once

#include "Controls/Preview/FilterPreview.h"
#include "Controls/Preview/RenderedBlocks.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Imaging/RenderPasses.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Version.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/File.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Object.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <time.h>

namespace ParvaneTest
{

// A PNG picture read as 8-bit RGBA; StateError when it does not read.
inline Zelk::Graphics::BitmapRGBA_U8 read_png_picture(const std::wstring& path)
{
    Zelk::Graphics::BitmapRGBA_U8 bitmap;
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    const bool read = Zelk::Graphics::read_png(bitmap, file, false);
    file.release();
    if (!read)
        throw Zelk::StateError(L"The picture " + path + L" did not read.");
    return bitmap;
}

// The blocks of an image, each one queue item, optionally rendered in progressive passes.
class PreviewRenderingStorage : public PVNLib::RenderingStorage
{
public:
    PreviewRenderingStorage(std::int32_t width, std::int32_t height, std::int32_t block_side, std::uint64_t channels,
                            std::int32_t start_pass)
        : RenderingStorage(0, false), m_channels(channels), m_start_pass(start_pass)
    {
        for (std::int32_t y = 0; y < height; y += block_side)
            for (std::int32_t x = 0; x < width; x += block_side)
                m_blocks[{x, y}] = std::make_unique<PVNLib::RenderingBlock>(
                    PVNLib::RenderingBlock::Rectangle{x, y, std::min(x + block_side, width),
                                                      std::min(y + block_side, height)},
                    false, start_pass > 0);
        set_export_channels(channels);
    }
    ~PreviewRenderingStorage() override { prepare_destruction(); }

    std::uint32_t get_rendering_flags(std::uint64_t&) const override
    {
        return FLAG_PARALLEL_ITEMS | (m_start_pass > 0 ? FLAG_PROGRESSIVE : 0u);
    }
    PVNLib::RenderTarget get_render_target(const QueueItem& item) const override
    {
        PVNLib::RenderTarget target;
        target.add(m_channels, m_blocks.at({item.origin_x, item.origin_y}).get());
        return target;
    }
    PVNLib::RenderTarget get_mutable_render_target(const QueueItem& item) override { return get_render_target(item); }
    void item_starting(const QueueItem&) override {}
    std::int32_t get_start_pass() const override { return m_start_pass; }
    std::int32_t get_end_pass() const override { return 0; }
    void cleanup() override {}
    void do_rebuild_queue(std::int32_t, std::uint64_t) override
    {
        clear_completed();
        std::vector<QueueItem> items;
        for (auto& [origin, block] : m_blocks)
        {
            block->reset();
            QueueItem item;
            item.origin_x = origin.first;
            item.origin_y = origin.second;
            item.pass = m_start_pass;
            items.push_back(item);
        }
        set_queue(items);
    }

    // A progressive block renders one pass per item: after a finished pass that did not complete the
    // block, the item returns to the end of the queue for the next finer pass.
    void queue_next_pass(const QueueItem& item)
    {
        const PVNLib::RenderingBlock& block = *m_blocks.at({item.origin_x, item.origin_y});
        if (m_start_pass == 0 || block.is_complete() || item.pass <= get_end_pass())
            return;
        std::vector<QueueItem> items(get_queue().begin(), get_queue().end());
        QueueItem next = item;
        next.pass = item.pass - 1;
        items.push_back(next);
        set_queue(items);
    }

    // The finished target of an item as the preview takes it: a coarse pass fills squares of its
    // pixel step until the block is complete.
    std::vector<Controls::RenderedBlock> describe(const QueueItem& item) const
    {
        return Controls::RenderedBlocks::describe(get_render_target(item), item.pass);
    }

private:
    std::uint64_t m_channels;
    std::int32_t m_start_pass;
    std::map<std::pair<std::int32_t, std::int32_t>, std::unique_ptr<PVNLib::RenderingBlock>> m_blocks;
};

// One filter file rendered over a white image of the given size into a preview, on the given
// number of workers, from the user-interface environment, with the curve presets of a resources
// folder.
class PreviewRender : public Zelk::Features::NonCopyable
{
public:
    PreviewRender(Zelk::OS::Environment& ui, PVNLib::CacheStorage& storage, Controls::FilterPreview& preview,
                  const std::wstring& resources, const std::wstring& filter_path, std::int32_t width,
                  std::int32_t height, std::uint32_t workers, std::int32_t block_side = 64, std::int32_t start_pass = 0)
        : m_ui(ui), m_preview(preview)
    {
        PVNLib::ComponentDefaults::install_instance(
            std::make_unique<PVNLib::ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        m_curve_presets = std::make_unique<PVNLib::CurvePresetsCache>(resources);
        m_exchange = Zelk::SharedObjectRef<PVNLib::DataExchange>(new PVNLib::DataExchange(&storage, true, 2.2));
        const double white[4] = {1.0, 1.0, 1.0, 1.0};
        m_exchange->create_image(width, height, white);
        PVNLib::Version version;
        if (m_filter.load(filter_path, version) != PVNLib::FILTER_READ_OK)
            throw Zelk::StateError(L"The example filter did not load.");
        m_manager = std::make_unique<PVNLib::RenderingManager>(&ui, &storage, nullptr, m_exchange.get(), nullptr,
                                                               &m_curve_presets->get_presets(), workers, false, true);
        PVNLib::RenderingSettings settings = m_manager->get_settings(false);
        settings.output_width = width;
        settings.output_height = height;
        settings.size = std::max(width, height);
        m_manager->set_settings(settings);
        m_manager->reload_filter(&m_filter);
        PVNLib::Preset& preset = m_filter.get_preset(0);
        m_manager->apply_preset(&preset);
        const std::uint64_t channels = PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_mask(
            static_cast<std::int32_t>(preset.get_settings().m_map_type));
        m_storage = std::make_unique<PreviewRenderingStorage>(width, height, block_side, channels, start_pass);
        m_manager->set_rendering_storage(m_storage.get());
        m_manager->m_render_complete_event.subscribe(
            Zelk::Events::make_invoke_adapter(this, &PreviewRender::on_complete));
        m_manager->m_render_exception_event.subscribe(
            Zelk::Events::make_invoke_adapter(this, &PreviewRender::on_exception));
        preview.set_channels(channels, channels, L"");
        preview.set_image_size(width, height);
    }

    ~PreviewRender()
    {
        m_manager->stop_rendering();
        m_manager->release();
        m_manager.reset();
        m_storage->release();
        m_storage.reset();
        m_exchange.reset();
        PVNLib::ComponentDefaults::remove_instance();
    }

    // Renders the whole image, fetching every finished target on the way; false on a failure.
    bool run()
    {
        m_failed = false;
        m_manager->start_rendering();
        m_ui.run();
        return !m_failed && m_manager->is_rendering_complete();
    }
    void stop() { m_manager->stop_rendering(); }

    // Called after each fetch with the item's finished blocks.
    std::function<void(const std::vector<Controls::RenderedBlock>&)> after_fetch;
    // Called after each fetch with its wall-clock time and the time the user-interface thread spent
    // running in it, in seconds.
    std::function<void(double wall, double running)> fetch_timed;

    // The time the calling thread has spent running.
    static double thread_seconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

private:
    void on_complete(const PVNLib::RenderCompleteEventArgs& arguments)
    {
        if (arguments.result == PVNLib::RenderResult::done)
            m_storage->queue_next_pass(arguments.item);
        if (arguments.result != PVNLib::RenderResult::aborted)
        {
            const PVNLib::RenderTarget target = m_storage->get_render_target(arguments.item);
            const auto start = std::chrono::steady_clock::now();
            const double running = thread_seconds();
            m_preview.fetch_rendered_blocks(target, arguments.item.pass);
            if (fetch_timed)
                fetch_timed(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                            thread_seconds() - running);
            if (after_fetch)
                after_fetch(m_storage->describe(arguments.item));
        }
        if (m_manager->is_rendering_complete())
            m_ui.stop();
    }
    void on_exception(const PVNLib::RenderExceptionEventArgs&)
    {
        m_failed = true;
        m_ui.stop();
    }

    Zelk::OS::Environment& m_ui;
    Controls::FilterPreview& m_preview;
    std::unique_ptr<PVNLib::CurvePresetsCache> m_curve_presets;
    Zelk::SharedObjectRef<PVNLib::DataExchange> m_exchange;
    PVNLib::FilterInfo m_filter;
    std::unique_ptr<PVNLib::RenderingManager> m_manager;
    std::unique_ptr<PreviewRenderingStorage> m_storage;
    bool m_failed = false;
};

} // namespace ParvaneTest
