// The filter editor's refreshes and preview: the refreshes the update lock holds back and runs on its release, the
// thumbnails' requests, the preview's and the thumbnails' rendering (their completions drawn, their failures in the
// message log), and the side area and preview as they follow the workspace selection. The form owns one, reached
// as preview_area(), and gives it what it works on at construction. Its bodies are
// EditorPreviewArea.cpp (rendering and the deferred refreshes) and FilterEditorPreviewPanel.cpp (the side area and
// preview following the selection). UI thread only.
#pragma once

#include "Application/Editor/EditorPreviewRestart.h"
#include "Application/Editor/EditorSelectionView.h"
#include "Application/Editor/EditorUpdateLock.h"

#include "Controls/Workspace/FilterEditor.h"

#include "PVNLib/Graph/RenderTarget.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PVNLib
{
class ControlComponent;
class FilterComponent;
class FilterItem;
class RenderCompleteEventArgs;
class RenderExceptionEventArgs;
struct RenderStartEventArgs;
struct RenderStopEventArgs;
} // namespace PVNLib

namespace Zelk
{
class Exception;
}

namespace PVN
{

struct EditorControls;
class EditorImageProgress;
class EditorMirrorSet;
class EditorPreviewCommands;
class EditorPreviewSession;
struct EditorWindowParts;
class FilterEditorOperations;
class DocumentServices;
class ServicesHost;

class EditorPreviewArea : public EditorPreviewRestart,
                          public EditorSelectionView,
                          public virtual Zelk::Features::NonCopyable
{
public:
    // Given the window's operations, what else the preview asks of it (EditorPreviewSession), the update lock, the
    // copies, the controls and window parts, the services, and what the images and the editing offer it.
    EditorPreviewArea(FilterEditorOperations& operations, EditorPreviewSession& session, EditorUpdateLock& update_lock,
                      EditorMirrorSet& mirror, const EditorControls& controls, const EditorWindowParts& parts,
                      ServicesHost& services, DocumentServices& documents, EditorImageProgress& images,
                      EditorPreviewCommands& preview_commands)
        : m_operations(operations), m_session(session), m_update_lock(update_lock), m_mirror(mirror),
          m_controls(controls), m_parts(parts), m_services(services), m_document_services(documents), m_images(images),
          m_preview_commands(preview_commands)
    {
    }

    // ---- Refreshes ----
    void refresh_thumbnails(std::uint32_t mode) override;
    void reapply_rendering_settings();
    void run_deferred(EditorUpdateLock::Refresh refresh, std::uint32_t mode);

    // ---- Preview ----
    void bind_preview_manager();
    void start_preview() override;
    void report_render_failure(const Zelk::Exception& error, const PVNLib::FilterComponent* source, bool thumbnails);
    // The preview repeats whole seamless regions of a seamless filter with discrete components, else its image.
    void update_preview_tiling();
    // Bound by the form on its workspace.
    void on_thumbnail_request(const Controls::FilterEditor::ComponentThumbnailRequestEventArgs& arguments);

    // ---- The side area and the preview following the selection ----
    // The side area and the preview for the workspace selection (held back while updates are locked).
    void update_properties_panel();
    // The preview set up for no item (several: more than one selected), a component or a connection point's area.
    void update_preview_panel(bool several, PVNLib::FilterItem* item, std::int32_t area);
    void show_control_info(PVNLib::ControlComponent& control);
    // The named component of the preview copy becomes the preview's source (while the preview is locked, the
    // one it shows once unlocked); it renders again when unchanged but interrupted. Rendering starts unless
    // suspended.
    void set_preview_component(const std::wstring& name);
    void update_group_commands();
    // The side area shows the filter panel (show) or the component settings panel; "Select Filter Controls" is
    // enabled while the filter panel is hidden.
    void show_filter_panel(bool show);
    bool has_groupable_selection() const override;
    bool can_ungroup() const override;
    using SelectedItem = EditorSelectedItem;
    std::vector<SelectedItem> get_selected_items() const override;
    // The help link's text for the selected item and area; empty where none is set.
    static std::wstring properties_help_text(PVNLib::FilterItem& item, std::int32_t area, std::uint32_t type);

private:
    // The curve plot's ground: white.
    static constexpr std::uint32_t CURVE_GROUND = 0xFFFFFFFFu;

    void on_preview_start(const PVNLib::RenderStartEventArgs& arguments);
    void on_preview_stop(const PVNLib::RenderStopEventArgs& arguments);
    void on_preview_complete(const PVNLib::RenderCompleteEventArgs& arguments);
    // A finished block of a curve: drawn into the preview's plot.
    void show_curve_block(const PVNLib::RenderCompleteEventArgs& arguments);
    // The colour inspector shows the pixel under the pointer when the finished block holds it.
    void inspect_finished_block(const PVNLib::RenderCompleteEventArgs& arguments, const PVNLib::RenderTarget& target);
    void on_preview_exception(const PVNLib::RenderExceptionEventArgs& arguments);
    void on_thumbnail_complete(const PVNLib::RenderCompleteEventArgs& arguments);
    void on_thumbnail_exception(const PVNLib::RenderExceptionEventArgs& arguments);

    FilterEditorOperations& m_operations;
    EditorPreviewSession& m_session;
    EditorUpdateLock& m_update_lock;
    EditorMirrorSet& m_mirror;
    const EditorControls& m_controls;
    const EditorWindowParts& m_parts;
    ServicesHost& m_services;
    DocumentServices& m_document_services;
    EditorImageProgress& m_images;
    EditorPreviewCommands& m_preview_commands;
    // When the preview's last render started (seconds of the system clock).
    double m_render_start_time = 0;
    // The progressive pass whose end the preview waits for: the storage's first at each start, counting down to
    // 0; -1 once the last has finished.
    std::int32_t m_progressive_pass = -1;
    // The selection stopped a preview before it finished: the next source renders even when unchanged.
    bool m_preview_interrupted = false;
};

} // namespace PVN
