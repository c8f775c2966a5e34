// The panel of one preview tab of the browser: the document's filter preview, the notices over it (render
// errors, unsafe scripts, elapsed time, Draft Mode, loading of preset images), the colour inspector that
// follows the pointer, and the background copy of the document's source image into the preview. It listens to
// the document, its rendering manager and its preview, and reports to its owner through eight events.
#pragma once

#include "Application/Documents/Rendering/IGetVisibleRectGetter.h"
#include "Application/Documents/Views/DocumentViewEvents.h"

#include "Controls/Widgets/Panel.h"

#include "PVNLib/Rendering/RenderingManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class FilterPreview;
class TimerWrapper;
class TimerEventArgs;
class ControlNotificationEventArgs;
class MouseEventArgs;
class ContextMenuEventArgs;
class MessageEventArgs;
}

namespace PVNLib
{
class FilterCategory;
class FilterInfo;
class FilterStorageBase;
}

namespace PVN
{

class Document;
class DocumentNotifyEventArgs;
class DocumentServices;
class FetchingManager;
class FilterPreviewImageSink;
class IColorInspector;
class INotifyManager;
class INotifyMessage;
struct FetchCompleteEventArgs;
struct FetchExceptionEventArgs;
struct FetchStartEventArgs;

class DocumentView : public Controls::Panel, public IGetVisibleRectGetter
{
public:
    // The view takes the bounds and the browser's values of the view it replaces, else places itself in the
    // parent below the tab strip of the given height. The services stay the caller's and outlive the view.
    DocumentView(Controls::Control* parent, DocumentServices& services, Document* document, IColorInspector* inspector,
                 const double* header_height, DocumentView* replaced);
    ~DocumentView() override;

    void release() override;
    void dispose() override;

    Zelk::Graphics::IntRect get_visible_rect() override;

    // ---- Rendering objects ----
    // The document's preview storage with this view as visible-rectangle getter; the manager's events bound.
    void prepare_rendering(std::int32_t passes);
    void close_rendering();
    void reset_rendering_manager();
    // Looks the shown filter up again after the library changed.
    void refresh_filter(PVNLib::FilterStorageBase* storage);
    // The outcome of that lookup: the filter found under the view's filter id (null: gone) and its category.
    void apply_filter_lookup(PVNLib::FilterInfo* filter, PVNLib::FilterCategory* category);
    void check_filter_opened() const;
    void refresh_fetching();

    // ---- Notices ----
    void start_preset_images_loading();
    // Ends the preset-image notice by the images that failed to load.
    void finish_preset_images_loading(const PVNLib::PresetImagesLoadingCompleteEventArgs& arguments);
    void show_rendering_complete_notice();
    INotifyMessage* show_draft_mode_notice();
    void update_preview_tools();
    // The preview takes the options it shows (border, wheel, labels) and the dithering of its document's artboard,
    // else of the options.
    void apply_options();
    // The elapsed-time part of the notice: "1 hour ", "2 minutes ", "5 seconds." and the like.
    static std::wstring format_elapsed_time(double seconds);

    // ---- Parts ----
    Document* get_document() const { return m_document; }
    Controls::FilterPreview* get_preview() const { return m_preview; }
    FetchingManager* get_fetching_manager() const { return m_fetching_manager.get(); }
    INotifyManager* get_notify_manager() const { return m_notify_manager.get(); }
    std::int32_t get_current_pass() const { return m_current_pass; }
    void set_render_start_time(double time) { m_render_start_time = time; }

    // ---- Values the browser keeps per tab ----
    bool source_fetched = false;
    PVNLib::FilterCategory* filter_category = nullptr;
    std::wstring filter_id;
    // Where the library column's tree and list were scrolled when the tab was last left (kept once it was).
    double tree_position = 0.0;
    double list_position = 0.0;
    bool library_positions_kept = false;
    // The document's render was stopped when its tab was left; showing the tab again goes on with it.
    bool render_stopped = false;
    // A render stopped when the tab was left goes on, keeping the blocks it had finished; the mark is cleared.
    void resume_stopped_render();
    std::uint64_t browser_value = 0;
    bool browser_flag = false;
    // View > Show Border as the tab has it; the preview draws the tile border only while the render is seamless.
    bool show_border = true;
    // Show Original as the tab has it. The preview's view mode cannot tell: it shows the source image also while
    // the library's selection is not one filter row.
    bool show_original = false;

    // ---- Events ----
    PVNLib::UIEvent on_filter_changed;
    PVNLib::UIEvent on_render_progress;
    PVNLib::UIEvent on_render_state_changed;
    PVNLib::UIEvent on_render_failed;
    PVNLib::UIEvent on_zoom_changed;
    PVNLib::UIEvent on_notice_link;
    PVNLib::UIEvent on_context_menu;
    PVNLib::UIEvent on_preset_images_complete;

private:
    void place(const double* header_height, DocumentView* replaced);
    void raise_view_event(PVNLib::UIEvent& event);
    void raise_progress(PVNLib::UIEvent& event, std::int32_t percent, bool finished);
    void bind_rendering_events();
    void show_error_notice(const std::wstring& id, const std::wstring& sentence, const std::wstring& second_line);
    std::wstring shorten_to_notice(INotifyMessage& notice, const std::wstring& line);
    void close_preset_images_notice();
    // The notice of the current loading while the notify manager still shows it, else null.
    INotifyMessage* held_preset_images_notice();
    void show_inspected_color(const PVNLib::RenderingBlock* block, std::int32_t x, std::int32_t y);

    // Document.
    void on_document_filter_changed(const DocumentNotifyEventArgs& arguments);
    void on_document_data_exchange_changed(const DocumentNotifyEventArgs& arguments);
    // Preview.
    void on_preview_moved(const Controls::ControlNotificationEventArgs& arguments);
    void on_preview_zoomed(const Controls::ControlNotificationEventArgs& arguments);
    void on_preview_pointer(const Controls::MouseEventArgs& arguments);
    void on_preview_inspect(const Zelk::Events::BaseEventArgs& arguments);
    void on_preview_inspect_end(const Controls::ControlNotificationEventArgs& arguments);
    void on_preview_context_menu(Controls::ContextMenuEventArgs& arguments);
    void on_notify_link(const Controls::MessageEventArgs& arguments);
    // Fetching manager.
    void on_fetch_start(const FetchStartEventArgs& arguments) {}
    void on_fetch_complete(const FetchCompleteEventArgs& arguments);
    void on_fetch_exception(const FetchExceptionEventArgs& arguments);
    // Rendering manager.
    void on_render_start(const PVNLib::RenderStartEventArgs& arguments);
    void on_render_stop(const PVNLib::RenderStopEventArgs& arguments);
    void on_render_complete(const PVNLib::RenderCompleteEventArgs& arguments);
    void on_render_exception(const PVNLib::RenderExceptionEventArgs& arguments);
    void on_preset_images_process(const PVNLib::PresetImagesLoadingProcessEventArgs& arguments);
    void on_preset_images_complete_event(const PVNLib::PresetImagesLoadingCompleteEventArgs& arguments);
    void on_notice_timer(const Controls::TimerEventArgs& arguments);

    std::unique_ptr<FilterPreviewImageSink> m_sink;
    std::unique_ptr<FetchingManager> m_fetching_manager;
    std::unique_ptr<INotifyManager> m_notify_manager;
    Controls::FilterPreview* m_preview = nullptr;
    std::int32_t m_current_pass = 0;
    double m_render_start_time = 0.0;
    DocumentServices& m_services;
    IColorInspector* m_color_inspector;
    // The notice of the current preset-image loading (the notify manager owns it).
    INotifyMessage* m_preset_images_notice = nullptr;
    std::unique_ptr<Controls::TimerWrapper> m_notice_timer;
    Document* m_document;
};

} // namespace PVN
