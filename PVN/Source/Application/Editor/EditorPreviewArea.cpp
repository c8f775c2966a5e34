// The editor's preview and the workspace's thumbnails: the rendering managers' completions are drawn, their
// failures go to the message log; and the refreshes the update lock holds back, run on its release.
#include "Application/Editor/EditorPreviewArea.h"

#include "Application/Editor/EditorImageProgress.h"
#include "Application/Actions/UndoRedoList.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorImageProgress.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorImages.h"
#include "Application/Editor/EditorMirrorSet.h"
#include "Application/Editor/EditorPreviewCommands.h"
#include "Application/Editor/EditorPreviewSession.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Editor/MessageLog.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "Controls/Form.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/GeneralComponentInfo.h"

#include "Application/Browser/BrowserFormParts.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Controls/Preview/RenderedBlocks.h"
#include "Application/Dialogs/ColorInspectorForm.h"

#include "Controls/Preview/FilterPreview.h"
#include "Controls/SystemServices.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/Loop.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Imaging/RenderPasses.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLibComponents/Scripts/ScriptErrors.h"

#include "PVNCommon/Preferences/Options.h"

#include "Application/Services/ServicesHost.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <cmath>

namespace PVN
{

// Connects both rendering managers to the handlers below. Both must already exist, since the
// pointers are dereferenced unchecked. Only the preview manager reports start and stop, because
// window progress and timing follow the preview alone; thumbnails need just completion and
// failure.
void EditorPreviewArea::bind_preview_manager()
{
    using Zelk::Events::make_invoke_adapter;
    m_session.get_preview_manager()->m_render_start_event.subscribe(
        make_invoke_adapter(this, &EditorPreviewArea::on_preview_start));
    m_session.get_preview_manager()->m_render_stop_event.subscribe(
        make_invoke_adapter(this, &EditorPreviewArea::on_preview_stop));
    m_session.get_preview_manager()->m_render_complete_event.subscribe(
        make_invoke_adapter(this, &EditorPreviewArea::on_preview_complete));
    m_session.get_preview_manager()->m_render_exception_event.subscribe(
        make_invoke_adapter(this, &EditorPreviewArea::on_preview_exception));
    m_session.get_thumbnails_manager()->m_render_complete_event.subscribe(
        make_invoke_adapter(this, &EditorPreviewArea::on_thumbnail_complete));
    m_session.get_thumbnails_manager()->m_render_exception_event.subscribe(
        make_invoke_adapter(this, &EditorPreviewArea::on_thumbnail_exception));
}

// Does nothing, without an error, unless rendering is allowed and the manager has both a storage
// and a filter. The null test comes before the two calls on the manager and protects them.
void EditorPreviewArea::start_preview()
{
    if (m_session.is_rendering_suspended() || !m_session.get_preview_manager() ||
        !m_session.get_preview_manager()->has_rendering_storage() || !m_session.get_preview_manager()->has_filter())
        return;
    m_session.get_preview_manager()->start_rendering();
}

namespace
{

// Asked separately at the start and at the end of a render; the answer is not remembered in
// between.
bool rendering_complete_notice_on(ServicesHost& services)
{
    return services.get_options().get_show_rendering_complete_notice();
}

} // namespace

// Resets what the completion handler reads for this render: the pass awaited next and the start
// time from which the elapsed time is told.
void EditorPreviewArea::on_preview_start(const PVNLib::RenderStartEventArgs&)
{
    // Without a storage the value is -1, which means that no pass is awaited and turns off the
    // intermediate refreshes in on_preview_complete.
    m_progressive_pass = m_session.get_preview_storage() ? m_session.get_preview_storage()->get_first_pass() : -1;
    m_render_start_time = Zelk::OS::get_time();
    m_images.note_preview_start();
    // Takes away the notice of the previous render, which on_preview_complete shows under the same
    // id, so that an old elapsed time does not stand beside a running render.
    if (rendering_complete_notice_on(m_services))
        m_images.state().remove_notice(L"TimingMessageID");
    // A curve's plot starts on a clean ground; its blocks draw into it as they finish.
    if (m_session.get_preview_storage() && m_session.get_preview_storage()->get_active_root() != nullptr &&
        m_session.get_preview_storage()->get_mode() == EditorPreviewRenderingStorage::MODE_CURVE)
        m_controls.preview->init_curve_storage(
            {double(EditorPreviewRenderingStorage::CURVE_SIZE), double(EditorPreviewRenderingStorage::CURVE_SIZE)},
            CURVE_GROUND, 0);
    // The second argument tells whether the render is over: false here and after each unfinished
    // block, true on completion, stop and failure.
    m_images.report_window_progress(0, false);
}

void EditorPreviewArea::on_preview_stop(const PVNLib::RenderStopEventArgs&)
{
    m_images.report_window_progress(0, true);
    // A save that waits for a stopped render waits no more: what the picture lacks is told then.
    m_images.update_rendering_wait();
}

// Handles one finished block of the preview. The samplable source behind the component picks the
// path: a curve goes to show_curve_block, a map is drawn here, and anything else is raised as an
// error. The colour inspector, the progress and the notices are served first, then the pixels are
// fetched.
void EditorPreviewArea::on_preview_complete(const PVNLib::RenderCompleteEventArgs& arguments)
{
    // The storage resolves the item to its render target further down, so a completion without one
    // is dropped.
    if (!m_session.get_preview_storage())
        return;
    if (arguments.item.source == nullptr)
        throw Zelk::ArgumentError(L"Missing root component in the rendering complete event notification.");
    const PVNLib::RenderableComponent* source = arguments.item.source->get_samplable_source();
    if (dynamic_cast<const PVNLib::Curve*>(source) != nullptr)
    {
        show_curve_block(arguments);
        return;
    }
    if (dynamic_cast<const PVNLib::Map*>(source) == nullptr)
        throw Zelk::RuntimeError(
            Zelk::Strings::format(L"Unexpected samplable source type %ls in rendering complete event notification.",
                                  Zelk::describe_object(source).c_str()));
    // Partial results of a map are dropped here. Curves left above because some of them are drawn
    // from partial results too.
    if (arguments.result != PVNLib::RenderResult::done)
        return;
    const PVNLib::RenderTarget target = m_session.get_preview_storage()->get_render_target(arguments.item);
    inspect_finished_block(arguments, target);

    const double fraction = m_session.get_preview_storage()->get_progress().first;
    // The fraction is cut, not rounded: 0.999 gives 99, so 100 does not appear early through
    // rounding. A fraction that is not finite counts as 0, because it has no integer value to
    // convert to.
    const std::int32_t percent = std::isfinite(fraction) ? Zelk::Math::truncate_to_int(fraction * 100) : 0;
    bool refresh = false;
    // An export that waits for the preview follows its blocks and ends its wait with the last one.
    const bool export_waits = m_images.is_waiting_for_rendering();
    // This call can end the wait, so the flag above has to be read before it. Read afterwards, it
    // would be false for the last block and the notice would pop up during an export.
    m_images.update_rendering_wait();
    if (m_session.get_preview_manager()->is_rendering_complete())
    {
        m_images.report_window_progress(percent, true);
        // The notice is for a render the user watches.
        const std::wstring elapsed = EditorImages::format_elapsed_time(m_render_start_time);
        if (!export_waits && rendering_complete_notice_on(m_services))
            m_images.state().show_notice(*m_controls.workspace_holder,
                                         L"<b>Rendering complete.</b><br>Elapsed time: " + elapsed, L"TimingMessageID",
                                         -1);
        // The log line is written for each completed render, also when the notice is switched off
        // or an export was waiting.
        m_session.add_log_message(Zelk::Strings::format(L"Rendering successfully completed (%ls).", elapsed.c_str()),
                                  MessageLog::NOTICE, std::wstring(), -1);
        // The last block always asks for a refresh, whatever pass is awaited.
        refresh = true;
        BrowserFormParts::say(L"editor preview rendered");
    }
    else
    {
        // Still running: the bar moves on, and the picture is refreshed only when the awaited pass
        // has just been finished.
        m_images.report_window_progress(percent, false);
        // The passes count down to 0: each finished one shows the picture as far as it got.
        if (m_progressive_pass >= 0 && m_session.get_preview_storage()->is_pass_complete(m_progressive_pass))
        {
            // Moves on by one pass per finished block at most. After pass 0 the value becomes -1,
            // which stops these checks until the next render start sets a first pass again.
            m_progressive_pass = m_progressive_pass > 0 ? PVNLib::get_next_pass(m_progressive_pass) : -1;
            refresh = true;
        }
    }
    // The block is fetched whether or not a refresh is due, and before the tiled view is shown, so
    // that the tiles include it.
    m_controls.preview->fetch_rendered_blocks(target, arguments.item.pass);
    if (refresh && m_session.get_preview_manager()->get_settings(true).seamless)
        m_controls.preview->show_tiled_view();
}

// Draws a curve's finished block into the plot that on_preview_start prepared. Unlike a map, a
// curve that does not depend on a map is drawn from partial results as well.
void EditorPreviewArea::show_curve_block(const PVNLib::RenderCompleteEventArgs& arguments)
{
    // A curve that follows a map renders in strips, each meaningful only once done; any other renders whole.
    if (EditorPreviewRenderingStorage::depends_on_map(*arguments.item.source) &&
        arguments.result != PVNLib::RenderResult::done)
        return;
    const PVNLib::RenderTarget target = m_session.get_preview_storage()->get_render_target(arguments.item);
    Controls::FilterPreview& preview = *m_controls.preview;
    // A target may describe several blocks; only those of channel 1 that carry low precision data
    // can be drawn as a curve, the others are passed over.
    for (const Controls::RenderedBlock& block : Controls::RenderedBlocks::describe(target, arguments.item.pass))
        if (block.channel == 1 && block.low_precision != nullptr)
        {
            preview.draw_curve_region(*block.low_precision, block.rect);
            preview.layout_curve_rect();
        }
    // For a curve the end of the render is an empty queue. It is told in the log only: no notice
    // is shown and the window progress is not touched here.
    if (m_session.get_preview_storage()->is_queue_empty())
    {
        const std::wstring elapsed = EditorImages::format_elapsed_time(m_render_start_time);
        m_session.add_log_message(Zelk::Strings::format(L"Rendering successfully completed (%ls).", elapsed.c_str()),
                                  MessageLog::NOTICE, std::wstring(), -1);
        BrowserFormParts::say(L"editor preview rendered");
    }
}

// Refreshes the colour inspector when the block just rendered lies under the pointer. The pointer
// may be resting, so the new colour has to come from the render and not from a mouse move. Applies
// only while the preview has the focus and is in its inspecting state.
void EditorPreviewArea::inspect_finished_block(const PVNLib::RenderCompleteEventArgs& arguments,
                                               const PVNLib::RenderTarget& target)
{
    Controls::FilterPreview& preview = *m_controls.preview;
    if (!m_session.color_inspector() || !preview.is_focused() ||
        preview.get_mouse_state() != Controls::FilterPreview::STATE_INSPECTING)
        return;
    Zelk::NativePoint pointer;
    // Without a pointer position there is no pixel to look up, and the inspector keeps its colour.
    if (!Controls::Utils::get_cursor_position(pointer))
        return;
    // Two conversions are needed: from the screen to the preview's client area, then from the view
    // to the image pixel, the coordinates the block rectangles are compared in.
    const Zelk::Graphics::IntPoint pixel = preview.view_to_image_pixel(preview.screen_to_client(pointer));
    // The root shows the channel chosen for it, any other component its first.
    const std::uint64_t channel = dynamic_cast<const PVNLib::RootComponent*>(arguments.item.source) != nullptr
                                      ? m_session.current_channels().shown
                                      : 1;
    // Looks for the block of the shown channel that holds the pixel. Rectangles include their
    // first edge and exclude their last: with x0 = 0 and x1 = 64, pixel 63 is inside and pixel 64
    // belongs to the neighbour, so adjoining blocks do not both match.
    for (const auto& [block_channel, block] : target)
    {
        const PVNLib::RenderingBlock::Rectangle& rect = block->get_rectangle();
        if (block_channel != channel || pixel.x < rect.x0 || pixel.x >= rect.x1 || pixel.y < rect.y0 ||
            pixel.y >= rect.y1)
            continue;
        // Left unset until get_block_color fills it, so it may be passed on only when that call
        // returns true.
        double colour[4];
        if (m_document_services.get_block_color(*block, pixel.x, pixel.y, colour))
            m_session.color_inspector()->set_color(colour);
    }
}

// Tells the preview how to repeat the picture. Needs a manager with a filter, since both the
// settings and the component manager are read from it.
void EditorPreviewArea::update_preview_tiling()
{
    if (!m_session.get_preview_manager() || !m_session.get_preview_manager()->has_filter() ||
        m_controls.preview == nullptr)
        return;
    // A seamless filter with discrete components repeats whole seamless regions; any other fills its image.
    const PVNLib::RenderingSettings settings = m_session.get_preview_manager()->get_settings(true);
    const bool discrete =
        settings.seamless && m_session.get_preview_manager()->get_component_manager().has_discrete_components();
    // The tile size is the image size divided by the sampling rate: a size of 600 at a rate of 2
    // gives 300. It is 0 when no discrete region applies.
    m_controls.preview->set_tile_geometry(discrete, discrete ? settings.size / settings.sampling_rate : 0);
}

// The message log's line of a workflow failure of the engine (empty for one that tells nothing) and its script
// line (-1 for none).
static std::wstring workflow_error_text(const Zelk::Exception& error, std::int32_t& line)
{
    // Set first so that each return below leaves a valid value; only a script error replaces it.
    line = -1;
    if (const auto* overflow = dynamic_cast<const PVNLib::MetadataStackOverflow*>(&error))
        return Zelk::Strings::format(L"The number of nested loops has exceeded the limit of %d.",
                                     overflow->get_capacity());
    if (const auto* loop = dynamic_cast<const PVNLib::LoopRuntimeError*>(&error))
        return Zelk::Strings::format(L"A nested loop iteration count has exceeded the limit of %d iterations.",
                                     static_cast<int>(loop->get_limit()));
    if (dynamic_cast<const PVNLib::LoopsUnsupportedError*>(&error) != nullptr)
        return L"An incompatible component has been found inside the Loop.";
    if (dynamic_cast<const PVNLib::IncorrectLoopOrderError*>(&error) != nullptr)
        return L"Incorrect loop nesting order detected.";
    if (dynamic_cast<const PVNLib::IncorrectInitialLoopError*>(&error) != nullptr)
        return L"Incorrect connection detected: a slave component of a Loop is connected to the Initial input.";
    if (const auto* script = dynamic_cast<const PVNLib::LuaRuntimeError*>(&error))
    {
        // A script error brings its own text and line; the other kinds have fixed wording, filled
        // in with their limit where they have one.
        line = script->get_line();
        return script->get_message();
    }
    // An unrecognised workflow error gives an empty text, which report_render_failure takes as
    // nothing to log.
    return std::wstring();
}

// A failure of a render: a workflow error is one error line of the message log (the log opens for it), any
// other failure goes to the program's handler. thumbnails tells which manager failed: its log takes script
// errors only.
void EditorPreviewArea::report_render_failure(const Zelk::Exception& error, const PVNLib::FilterComponent* source,
                                              bool thumbnails)
{
    // The type of the error decides where it goes. The cast also gives access to the component
    // name that a workflow error carries.
    const auto* workflow = dynamic_cast<const PVNLib::RenderWorkflowException*>(&error);
    if (workflow == nullptr)
    {
        // Errors from outside the rendering workflow take this way for the preview and the
        // thumbnails alike; the thumbnail filter below does not apply to them.
        Zelk::Kernel::handle_caught_exception(error);
        return;
    }
    // For example, an exceeded loop limit is logged when the preview raises it and dropped when a
    // thumbnail does, while a script error is logged from both.
    if (thumbnails && dynamic_cast<const PVNLib::LuaRuntimeError*>(&error) == nullptr)
        return;
    std::int32_t line = -1;
    const std::wstring text = workflow_error_text(error, line);
    if (text.empty())
        return;
    // The name in the error comes first, as it can differ from the component whose render was
    // asked for. The render's source is the fallback, and with neither the line is logged without
    // a component name.
    std::wstring component = workflow->get_component_name();
    if (component.empty() && source != nullptr)
        component = source->get_name();
    m_session.add_log_message(text, MessageLog::ERROR, component, line);
}

// Progress and waiting are settled before the failure is reported, so they are done even if the
// report raises.
void EditorPreviewArea::on_preview_exception(const PVNLib::RenderExceptionEventArgs& arguments)
{
    m_images.report_window_progress(0, true);
    // The failed block stays empty: a save that waits for the render waits no more.
    m_images.note_preview_failure();
    report_render_failure(arguments.exception, arguments.item.source, false);
}

// Queues the requested components and starts the thumbnail rendering if it may run. While
// rendering is suspended the components are still queued, so no request is lost.
void EditorPreviewArea::on_thumbnail_request(
    const Controls::FilterEditor::ComponentThumbnailRequestEventArgs& arguments)
{
    if (!m_session.thumbnails_storage() || !m_session.get_thumbnails_manager())
        return;
    for (PVNLib::RenderableComponent* component : arguments.components)
        m_session.thumbnails_storage()->add_component(component);
    // Thumbnails asked for while rendering was suspended wait in the queue: the first request after the
    // suspension starts them, even when it adds none of its own.
    if (!m_session.thumbnails_storage()->is_queue_empty() && !m_session.is_rendering_suspended() &&
        m_session.get_thumbnails_manager()->has_rendering_storage())
        m_session.get_thumbnails_manager()->update_rendering();
}

// Draws a finished thumbnail into its box in the workspace. The component may have lost its box
// since the request, so the box is looked up by name before anything else is asked of it.
void EditorPreviewArea::on_thumbnail_complete(const PVNLib::RenderCompleteEventArgs& arguments)
{
    // Only a finished thumbnail is drawn: a partial result comes again until it is done.
    if (arguments.result != PVNLib::RenderResult::done || arguments.item.source == nullptr ||
        m_controls.workspace == nullptr || !m_controls.workspace->has_item_info(arguments.item.source->get_name()))
        return;
    // A box made anew while its thumbnail rendered has a block of its own that this render never wrote: it
    // asks for its thumbnail again instead of showing an empty one (a box made without a thumbnail shows none).
    EditorThumbnailsRenderingStorage* storage = m_session.thumbnails_storage();
    const PVNLib::FilterComponent& component = *arguments.item.source;
    // The two checks below compare against the storage; without one the thumbnail is drawn
    // directly.
    if (storage != nullptr)
    {
        if (!m_controls.workspace->find_item_info(component.get_name()).can_have_thumbnail())
            return;
        // Compares the block this render wrote with the block the box holds now. They differ when
        // the box was replaced in the meantime.
        if (!storage->rendered_into(arguments.item, m_controls.workspace->get_preview_block(component)))
        {
            // Queued again for the new block, and the drawing below is skipped; the completion of
            // that second render comes back through this handler.
            storage->add_component(arguments.item.source);
            return;
        }
    }
    m_controls.workspace->update_thumbnail(*arguments.item.source);
}

void EditorPreviewArea::on_thumbnail_exception(const PVNLib::RenderExceptionEventArgs& arguments)
{
    report_render_failure(arguments.exception, arguments.item.source, true);
}

// Runs one refresh that the update lock held back. The mode is the value kept with the request:
// most kinds ignore it, some read bit 0 as a yes or no, and the controls' order and the thumbnails
// take it whole.
void EditorPreviewArea::run_deferred(EditorUpdateLock::Refresh refresh, std::uint32_t mode)
{
    switch (refresh)
    {
    case EditorUpdateLock::REFRESH_ALL:
        m_operations.refresh_all();
        break;
    case EditorUpdateLock::RELAYOUT:
        m_operations.relayout_workspace(false);
        break;
    case EditorUpdateLock::PROPERTIES:
        update_properties_panel();
        break;
    case EditorUpdateLock::COMPONENT_SETTINGS:
        // Only bit 0 counts: modes 1 and 3 give true, 0 and 2 give false.
        m_session.refresh_component_settings((mode & 1) != 0);
        break;
    case EditorUpdateLock::THUMBNAILS:
        // Goes through the public path, which asks the lock again, so it takes effect only if the
        // lock grants the request by now.
        refresh_thumbnails(mode);
        break;
    case EditorUpdateLock::RENDERING:
        m_operations.resume_rendering();
        break;
    case EditorUpdateLock::RANDOMIZE:
        m_session.refresh_randomize((mode & 1) != 0);
        break;
    case EditorUpdateLock::FILTER_CONTROLS:
        m_session.rebuild_filter_controls();
        break;
    case EditorUpdateLock::CONTROLS_ORDER:
        m_session.apply_controls_order(mode);
        break;
    case EditorUpdateLock::PRESETS:
        m_session.refresh_presets_panel();
        break;
    case EditorUpdateLock::SETTINGS_CONTROLS:
        m_session.refresh_settings_controls();
        break;
    default:
        break;
    }
}

// Writes each copy's own settings back to it through set_settings. Copies without a manager or a
// filter are skipped, and no settings pass from one copy to another.
void EditorPreviewArea::reapply_rendering_settings()
{
    for (std::size_t copy = 0; copy < EditorMirrorSet::COPY_COUNT; ++copy)
        if (PVNLib::RenderingManager* manager = m_mirror.get_copy(static_cast<EditorMirrorSet::Copy>(copy)))
            if (manager->has_filter())
                manager->set_settings(manager->get_settings(false));
}

// Asks the workspace to request its thumbnails, either at once or later. The requests come back
// through on_thumbnail_request.
void EditorPreviewArea::refresh_thumbnails(std::uint32_t mode)
{
    // A refusal means the lock holds the refresh back; run_deferred then calls this method again
    // with the mode.
    if (!m_update_lock.request(EditorUpdateLock::THUMBNAILS, mode))
        return;
    // A workspace without a component manager has no components to ask for, so the request ends
    // here.
    if (m_controls.workspace != nullptr && m_controls.workspace->get_component_manager() != nullptr)
        m_controls.workspace->request_thumbnails((mode & 1) != 0);
}

} // namespace PVN
