// The modal "Image Placement" dialog of a map control that takes its map from an image: four lists set the
// anchors, the placement and the tiling of the image, with immediate effect, and a zoomable preview shows what
// the control's map component renders with them, or the unprocessed source image ("Show Original").
//
// Everything here runs on the user-interface thread. The preview renders on the workers of the form's own
// rendering manager and the source image is copied by a fetching manager; both report through events that the
// application environment dispatches while the modal run goes on. Every render run carries a generation in
// its queue items, so a result of a run that was stopped is dropped before anything of it is read.
#pragma once

#include "Zelk_Core/Object.h"

#include "PVNLib/Graph/RenderingSettings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Controls
{
class CheckBox;
class ComboBox;
class ContextMenuEventArgs;
class Control;
class ControlNotificationEventArgs;
class CustomPanel;
class DataEventArgs;
class FilterPreview;
class Form;
class KeyboardEventArgs;
class MouseEventArgs;
class MappableControl;
class Panel;
class PushButton;
class SegmentedControl;
struct MapImagePlacement;
} // namespace Controls

namespace PVNLib
{
class ControlComponent;
class DataExchange;
class DataExchangeStorageBase;
class RenderingManager;
class ResultBitmapCache;
struct RenderCompleteEventArgs;
struct RenderExceptionEventArgs;
} // namespace PVNLib

namespace PVN
{

class DocumentServices;

struct FetchCompleteEventArgs;
struct FetchExceptionEventArgs;
class FetchingManager;
class FilterPreviewImageSink;
class PlacementPreviewStorage;

class ControlPreviewForm : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    // The preview renders over the documents' services: their data exchange, image storage and options.
    ControlPreviewForm(Controls::Control* parent, DocumentServices& services);
    ~ControlPreviewForm() override;

    // Each step runs even when an earlier one failed; the first failure is raised at the end.
    void release() override;
    void dispose() override {}

    Controls::Form& get_form() { return *m_form; }
    // The owner loads the edited filter into it before execute and applies every later change of it.
    PVNLib::RenderingManager& get_rendering_manager() { return *m_rendering_manager; }
    bool has_rendering_manager() const { return static_cast<bool>(m_rendering_manager); }

    // Runs the dialog for the map control that edits the control component `name`; true for OK. The list
    // changes are in the control already when it returns. StateError when the control has no image.
    bool execute(const std::wstring& name, Controls::MappableControl& control,
                 const PVNLib::RenderingSettings& settings);
    // While executing and showing the render: stops it before the owner changes the filter, and restarts it
    // afterwards.
    void stop_preview_rendering();
    void restart_preview_rendering();
    bool is_executing() const { return m_executing; }

    // Stops the preview's rendering and forgets the filter (the filter editor, when it drops its filter).
    void stop_rendering();
    void clear();

    void set_show_original(bool show);
    bool is_showing_original() const { return m_show_original; }

    // The parts, for the owners' placement and for tests.
    Controls::FilterPreview& get_preview() { return *m_preview; }
    Controls::ComboBox& get_list(std::int32_t index) { return *m_lists[index]; }
    Controls::CheckBox& get_show_original_box() { return *m_show_original_box; }
    Controls::PushButton& get_actual_pixels_button() { return *m_actual_pixels; }
    Controls::PushButton& get_ok_button() { return *m_ok; }
    Controls::PushButton& get_cancel_button() { return *m_cancel; }
    // The rendered preview image of the current run and its data exchange (null while none runs).
    PVNLib::ResultBitmapCache* get_result_cache() const { return m_result_cache.get(); }
    PVNLib::DataExchange* get_preview_data_exchange() const { return m_data_exchange.get(); }
    Controls::SegmentedControl& get_tool_buttons() { return *m_tools; }
    // The generation of the current render run (0 while none runs).
    std::uint64_t get_render_generation() const { return m_storage ? m_generation : 0; }
    // The rendered preview size of the current run.
    std::int32_t get_preview_width() const { return m_preview_width; }
    std::int32_t get_preview_height() const { return m_preview_height; }

private:
    DocumentServices& m_services;
    void build(Controls::Control* parent);
    void set_up_render(const PVNLib::RenderingSettings& settings);
    void start_render();
    // Which of the storage and the result cache a tear-down frees first: the end of a run frees the storage
    // first, the form's release the cache first.
    enum class TearDownOrder
    {
        StorageFirst,
        CacheFirst
    };
    // Stops the rendering, detaches and frees the storage, the result cache and the local data exchange.
    void tear_down_render(TearDownOrder order = TearDownOrder::StorageFirst);
    void end_run();
    Controls::MapImagePlacement get_target_placement() const;
    void set_target_placement(const Controls::MapImagePlacement& placement);
    void show_placement();
    void set_preview_image_size(std::int32_t width, std::int32_t height);

    void on_ok(const Controls::ControlNotificationEventArgs& arguments);
    void on_cancel(const Controls::ControlNotificationEventArgs& arguments);
    void on_list_change(const Controls::ControlNotificationEventArgs& arguments);
    void on_show_original(const Controls::ControlNotificationEventArgs& arguments);
    void on_tool(const Controls::ControlNotificationEventArgs& arguments);
    void on_tool_data(const Controls::DataEventArgs& arguments);
    void on_actual_pixels(const Controls::ControlNotificationEventArgs& arguments);
    void on_zoom_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_scroll(const Controls::ControlNotificationEventArgs& arguments);
    void on_key_down(const Controls::KeyboardEventArgs& arguments);
    void on_context_menu(Controls::ContextMenuEventArgs& arguments);
    // The tool flags from the keys held now: zoom out with Alt, the zoom tool with Alt or Ctrl, the hand with
    // the space bar.
    void on_preview_mouse_move(const Controls::MouseEventArgs& arguments);
    void on_key_up(const Controls::KeyboardEventArgs& arguments);
    void on_alt_key_down(const Controls::KeyboardEventArgs& arguments);
    void on_alt_key_up(const Controls::KeyboardEventArgs& arguments);
    void on_render_complete(const PVNLib::RenderCompleteEventArgs& arguments);
    void on_render_exception(const PVNLib::RenderExceptionEventArgs& arguments);
    void on_fetch_complete(const FetchCompleteEventArgs& arguments);
    void on_fetch_exception(const FetchExceptionEventArgs& arguments);

    std::unique_ptr<Controls::Form> m_form;
    Controls::Panel* m_panel = nullptr;
    Controls::SegmentedControl* m_tools = nullptr;
    Controls::PushButton* m_actual_pixels = nullptr;
    Controls::CheckBox* m_show_original_box = nullptr;
    Controls::CustomPanel* m_frame = nullptr;
    Controls::FilterPreview* m_preview = nullptr;
    Controls::ComboBox* m_lists[4] = {};
    Controls::PushButton* m_ok = nullptr;
    Controls::PushButton* m_cancel = nullptr;

    std::unique_ptr<PVNLib::RenderingManager> m_rendering_manager;
    PVNLib::DataExchangeStorageBase* m_image_storage = nullptr;
    Controls::MappableControl* m_target = nullptr;
    PVNLib::ControlComponent* m_component = nullptr;
    std::unique_ptr<FilterPreviewImageSink> m_sink;
    std::unique_ptr<FetchingManager> m_fetching_manager;
    std::unique_ptr<PlacementPreviewStorage> m_storage;
    Zelk::SharedObjectRef<PVNLib::ResultBitmapCache> m_result_cache;
    std::unique_ptr<PVNLib::DataExchange> m_data_exchange;
    PVNLib::RenderingSettings m_settings;
    // The gamma correction of the preview's data exchange: the artboard's enforced gamma, else the options'.
    bool m_gamma_correction = false;
    double m_gamma = 1.0;
    bool m_dither = false;
    std::int32_t m_preview_width = 0;
    std::int32_t m_preview_height = 0;
    std::int32_t m_original_width = 0;
    std::int32_t m_original_height = 0;
    // Counts the render runs; the items of a run carry its number.
    std::uint64_t m_generation = 0;
    bool m_executing = false;
    bool m_show_original = false;
    bool m_error_reported = false;
};

} // namespace PVN
