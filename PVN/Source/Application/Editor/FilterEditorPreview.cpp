// The editor's preview and the workspace's thumbnails: the rendering managers' completions are drawn, their
// failures go to the message log.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Browser/BrowserFormParts.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Documents/Rendering/RenderedBlocks.h"

#include "Controls/Preview/FilterPreview.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

// Dereferences both managers without a check, so they must exist before this runs. It ties four
// events to the handlers below: finished preview items are drawn and finished thumbnails go to the
// workspace, while exceptions from either manager are logged.
void FilterEditorForm::bind_preview_manager()
{
    using Zelk::Events::make_invoke_adapter;
    m_preview_manager->m_render_complete_event.subscribe(make_invoke_adapter(this, &FilterEditorForm::on_preview_complete));
    m_preview_manager->m_render_exception_event.subscribe(make_invoke_adapter(this, &FilterEditorForm::on_preview_exception));
    m_thumbnails_manager->m_render_complete_event.subscribe(
        make_invoke_adapter(this, &FilterEditorForm::on_thumbnail_complete));
    m_thumbnails_manager->m_render_exception_event.subscribe(
        make_invoke_adapter(this, &FilterEditorForm::on_thumbnail_exception));
}

// A call that fails one of these conditions is dropped, not remembered: nothing here starts the
// preview later, so whoever lifts a suspension has to ask again.
void FilterEditorForm::start_preview()
{
    if (m_rendering_suspended > 0 || !m_preview_manager || !m_preview_manager->has_rendering_storage() ||
        !m_preview_manager->has_filter())
        return;
    m_preview_manager->start_rendering();
}

void FilterEditorForm::on_preview_complete(PVNLib::RenderCompleteEventArgs& arguments)
{
    // Only a finished item is drawn. The storage is tested too, because the render target is
    // looked up in it by the item.
    if (arguments.result != PVNLib::Renderer::RESULT_DONE || !m_preview_storage)
        return;
    const PVNLib::RenderTarget target = m_preview_storage->get_render_target(arguments.item);
    m_controls.preview->fetch_rendered_blocks(RenderedBlocks::describe(target));
    // Completion arrives per item, so the blocks are fetched each time, but the wait ends only
    // once the manager reports the whole rendering complete.
    if (m_preview_manager->is_rendering_complete())
    {
        BrowserFormParts::say(L"editor preview rendered");
        end_rendering_wait();
    }
}

void FilterEditorForm::on_preview_exception(PVNLib::RenderExceptionEventArgs& arguments)
{
    // The source may be null; the log entry then carries an empty component name instead of
    // failing.
    const std::wstring component = arguments.item.source != nullptr ? arguments.item.source->get_name() : std::wstring();
    m_log.append(arguments.exception.get_message(), MessageLog::ERROR, component, -1);
}

void FilterEditorForm::on_thumbnail_request(Controls::FilterEditor::ComponentThumbnailRequestEventArgs& arguments)
{
    if (!m_thumbnails_storage || !m_thumbnails_manager)
        return;
    // Queuing comes before the suspension test, so a request made during a suspension keeps its
    // components.
    for (PVNLib::RenderableComponent* component : arguments.components)
        m_thumbnails_storage->add_component(component);
    // Thumbnails asked for while rendering was suspended wait in the queue: the first request after the
    // suspension starts them, even when it adds none of its own.
    if (!m_thumbnails_storage->is_queue_empty() && m_rendering_suspended == 0 &&
        m_thumbnails_manager->has_rendering_storage())
        m_thumbnails_manager->update_rendering();
}

void FilterEditorForm::on_thumbnail_complete(PVNLib::RenderCompleteEventArgs& arguments)
{
    // Looser than the preview's test: only an aborted result is refused. The name lookup drops
    // thumbnails whose component has no item in the workspace, for example one removed while it
    // was rendering.
    if (arguments.result == PVNLib::Renderer::RESULT_ABORTED || arguments.item.source == nullptr ||
        m_controls.workspace == nullptr || !m_controls.workspace->has_item_info(arguments.item.source->get_name()))
        return;
    m_controls.workspace->update_thumbnail(*arguments.item.source);
}

void FilterEditorForm::on_thumbnail_exception(PVNLib::RenderExceptionEventArgs& arguments)
{
    const std::wstring component = arguments.item.source != nullptr ? arguments.item.source->get_name() : std::wstring();
    m_log.append(arguments.exception.get_message(), MessageLog::ERROR, component, -1);
}

} // namespace PVN
