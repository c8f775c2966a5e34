// Thumbnails of a workspace's boxes rendered by a rendering manager through the application's editor
// thumbnail storage: the workspace's thumbnail request queues its components, the storage renders them
// one at a time into the blocks of their boxes, visible ones first, and each is drawn into its box when
// it completes.
#pragma once

#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Workspace/WorkspaceThumbnailView.h"

#include "Controls/Workspace/FilterEditor.h"

#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Environment.h"

#include <memory>
#include <string>
#include <vector>

namespace ParvaneTest
{

// Renders every thumbnail of the workspace on the manager's workers and runs the environment until
// all are drawn into their boxes.
class WorkspaceThumbnails : public Zelk::Features::NonCopyable
{
public:
    WorkspaceThumbnails(Zelk::OS::Environment& ui, PVNLib::RenderingManager& manager, Controls::FilterEditor& editor)
        : m_ui(ui), m_manager(manager), m_editor(editor), m_view(editor),
          m_storage(std::make_unique<PVN::EditorThumbnailsRenderingStorage>(&m_view))
    {
        m_manager.set_rendering_storage(m_storage.get());
        m_editor.m_on_component_thumbnail_request.set_handler(
            Zelk::Events::make_invoke_adapter(this, &WorkspaceThumbnails::on_request));
        m_manager.m_render_complete_event.subscribe(
            Zelk::Events::make_invoke_adapter(this, &WorkspaceThumbnails::on_complete));
        m_manager.m_render_exception_event.subscribe(
            Zelk::Events::make_invoke_adapter(this, &WorkspaceThumbnails::on_exception));
    }
    // Messages of the items that failed to render.
    std::vector<std::wstring> failures;
    ~WorkspaceThumbnails()
    {
        m_editor.m_on_component_thumbnail_request.set_handler(nullptr);
        m_manager.m_render_complete_event.subscribe(nullptr);
        m_manager.m_render_exception_event.subscribe(nullptr);
        m_manager.stop_rendering();
        m_manager.reset_rendering_storage();
        m_storage->release();
    }

    // Asks the workspace for the thumbnails it wants (all of them with force) and renders them.
    bool run(bool force = true)
    {
        m_done = 0;
        m_editor.request_thumbnails(force);
        m_manager.start_rendering();
        if (!m_manager.is_rendering_complete())
            m_ui.run();
        return m_manager.is_rendering_complete();
    }
    int get_done() const { return m_done; }

    const PVN::EditorThumbnailsRenderingStorage& get_storage() const { return *m_storage; }

private:
    void on_request(const Controls::FilterEditor::ComponentThumbnailRequestEventArgs& arguments)
    {
        for (PVNLib::RenderableComponent* component : arguments.components)
            m_storage->add_component(component);
    }

    void on_complete(const PVNLib::RenderCompleteEventArgs& arguments)
    {
        if (arguments.result != PVNLib::RenderResult::aborted && arguments.item.source != nullptr &&
            m_editor.has_item_info(arguments.item.source->get_name()))
        {
            m_editor.update_thumbnail(*arguments.item.source);
            ++m_done;
        }
        if (m_manager.is_rendering_complete())
            m_ui.stop();
    }

    void on_exception(const PVNLib::RenderExceptionEventArgs& arguments)
    {
        failures.push_back((arguments.item.source != nullptr ? arguments.item.source->get_name() : std::wstring()) +
                           L": " + arguments.exception.get_message());
        if (m_manager.is_rendering_complete())
            m_ui.stop();
    }

    Zelk::OS::Environment& m_ui;
    PVNLib::RenderingManager& m_manager;
    Controls::FilterEditor& m_editor;
    PVN::WorkspaceThumbnailView m_view;
    std::unique_ptr<PVN::EditorThumbnailsRenderingStorage> m_storage;
    int m_done = 0;
};

} // namespace ParvaneTest
