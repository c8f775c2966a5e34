// Thumbnails of a workspace's boxes rendered by a rendering manager: one queue item per component with
// a thumbnail, rendered from that component's samplable source into the block of its box, and drawn
// into the box when it completes. Stands in, for the demo program and the tests, for the editor's
// thumbnail rendering storage of the application.
#pragma once

#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/GeneralComponentInfo.h"

#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Environment.h"

#include <memory>
#include <string>
#include <vector>

namespace ParvaneTest
{

class WorkspaceThumbnailStorage : public PVNLib::RenderingStorage
{
public:
    WorkspaceThumbnailStorage(Controls::FilterEditor& editor, std::uint64_t channels)
        : RenderingStorage(0, false), m_editor(editor), m_channels(channels)
    {
        set_export_channels(channels);
    }
    ~WorkspaceThumbnailStorage() override { prepare_destruction(); }

    // One item at a time: each item renders another source, and a run prepares the renderer for one.
    std::uint32_t get_rendering_flags(std::uint64_t&) const override { return 0; }
    PVNLib::RenderTarget get_render_target(const QueueItem& item) const override
    {
        PVNLib::RenderTarget target;
        target.add(m_channels, &m_editor.find_item_info(item.source->get_name()).get_target_rendering_block());
        return target;
    }
    PVNLib::RenderTarget get_mutable_render_target(const QueueItem& item) override { return get_render_target(item); }
    void item_starting(const QueueItem&) override {}
    std::int32_t get_start_pass() const override { return 0; }
    std::int32_t get_end_pass() const override { return 0; }
    void cleanup() override {}
    void do_rebuild_queue(std::int32_t, std::uint64_t) override
    {
        clear_completed();
        std::vector<QueueItem> items;
        for (const auto& [name, info] : m_editor.get_item_infos())
        {
            auto* component = dynamic_cast<PVNLib::RenderableComponent*>(&info->get_component());
            if (component == nullptr || !info->has_thumbnail() || !info->can_have_thumbnail())
                continue;
            info->get_target_rendering_block().reset();
            QueueItem item;
            item.source = component;
            items.push_back(item);
        }
        set_queue(items);
    }

private:
    Controls::FilterEditor& m_editor;
    std::uint64_t m_channels;
};

// Renders every thumbnail of the workspace on the manager's workers and runs the environment until
// all are drawn into their boxes.
class WorkspaceThumbnails : public Zelk::Features::NonCopyable
{
public:
    WorkspaceThumbnails(Zelk::OS::Environment& ui, PVNLib::RenderingManager& manager, Controls::FilterEditor& editor,
                        std::uint64_t channels)
        : m_ui(ui), m_manager(manager), m_editor(editor),
          m_storage(std::make_unique<WorkspaceThumbnailStorage>(editor, channels))
    {
        m_manager.set_rendering_storage(m_storage.get());
        m_manager.m_render_complete_event.subscribe(
            Zelk::Events::make_invoke_adapter(this, &WorkspaceThumbnails::on_complete));
        m_manager.m_render_exception_event.subscribe(
            Zelk::Events::make_invoke_adapter(this, &WorkspaceThumbnails::on_exception));
    }
    // Messages of the items that failed to render.
    std::vector<std::wstring> failures;
    ~WorkspaceThumbnails()
    {
        m_manager.m_render_complete_event.subscribe(nullptr);
        m_manager.m_render_exception_event.subscribe(nullptr);
        m_manager.stop_rendering();
        m_manager.reset_rendering_storage();
        m_storage->release();
    }

    bool run()
    {
        m_done = 0;
        m_manager.start_rendering();
        if (!m_manager.is_rendering_complete())
            m_ui.run();
        return m_manager.is_rendering_complete();
    }
    int get_done() const { return m_done; }

private:
    void on_complete(PVNLib::RenderCompleteEventArgs& arguments)
    {
        if (arguments.result != PVNLib::Renderer::RESULT_ABORTED && arguments.item.source != nullptr &&
            m_editor.has_item_info(arguments.item.source->get_name()))
        {
            m_editor.update_thumbnail(*arguments.item.source);
            ++m_done;
        }
        if (m_manager.is_rendering_complete())
            m_ui.stop();
    }

    void on_exception(PVNLib::RenderExceptionEventArgs& arguments)
    {
        failures.push_back((arguments.item.source != nullptr ? arguments.item.source->get_name() : std::wstring()) + L": " + arguments.exception.get_message());
        if (m_manager.is_rendering_complete())
            m_ui.stop();
    }

    Zelk::OS::Environment& m_ui;
    PVNLib::RenderingManager& m_manager;
    Controls::FilterEditor& m_editor;
    std::unique_ptr<WorkspaceThumbnailStorage> m_storage;
    int m_done = 0;
};

} // namespace ParvaneTest
