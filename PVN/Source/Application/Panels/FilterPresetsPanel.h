// The side panel of a filter's presets: a summary line, a menu button and a grid of 84 × 84 thumbnails rendered
// by a rendering manager of its own (one worker, over 84 × 84 copies of the standard preview images) and kept in
// the filter storage's thumbnail cache. The panel changes nothing on its own: every request (apply, add,
// update, delete, reorder, notes edited) goes to the owner as an event, and the owner's preset actions call
// the editing operations back. Each editing operation stores the filter's presets; when storing fails the
// panel puts back what it held and lets the failure go on to the caller. Thumbnails queued before a change
// that renumbers or replaces presets belong to an older generation and their results are dropped. UI thread
// only.
#pragma once

#include "Application/Actions/Presets/PresetsPanelOperations.h"
#include "Application/Documents/Rendering/ThumbnailViews.h"
#include "Application/Panels/PresetsPanelRules.h"

#include "Controls/Widgets/Panel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class ContextMenuEventArgs;
class DragGetDataArgs;
class DragOverQueryEventArgs;
class DragStartQueryEventArgs;
class DrawItemEventArgs;
class DropEventArgs;
class KeyboardEventArgs;
class Label;
class ListView;
class MouseEventArgs;
class PopupMenu;
class PushButton;
} // namespace Controls

namespace PVNLib
{
class DataExchangeMap;
class FilterInfo;
class Preset;
class RenderingManager;
struct RenderCompleteEventArgs;
struct RenderExceptionEventArgs;
} // namespace PVNLib

namespace PVN
{

class ApplicationResources;
class FilterStorageVisual;
class ServicesHost;
class PresetThumbnailsRenderingStorage;

class FilterPresetsPanel : public Controls::Panel,
                           public PresetsPanelOperations,
                           public IPresetListView,
                           public virtual Zelk::Features::NonCopyable
{
public:
    class AddPresetEventArgs : public Zelk::Events::BaseEventArgs
    {
    public:
        // The number the new preset gets: the preset count, so that it is appended.
        std::uint32_t m_index = 0;
    };
    class UpdatePresetEventArgs : public Zelk::Events::BaseEventArgs
    {
    public:
        std::uint32_t m_index = 0;
    };
    class DeletePresetsEventArgs : public Zelk::Events::BaseEventArgs
    {
    public:
        // Descending.
        std::vector<std::uint32_t> m_indexes;
    };
    class ChangePresetsOrderEventArgs : public Zelk::Events::BaseEventArgs
    {
    public:
        // m_new_order applied to the current list gives the arrangement after the drop; m_restore_order applied
        // to that arrangement gives the current list back.
        std::vector<std::uint32_t> m_restore_order;
        std::vector<std::uint32_t> m_new_order;
    };

    // Menu item identifiers.
    enum : std::uint32_t
    {
        MENU_ADD = 1,
        MENU_APPLY = 2,
        MENU_UPDATE = 3,
        MENU_NOTES = 4,
        MENU_DELETE = 5,
    };

    static constexpr double THUMBNAIL = 84;
    static constexpr double CELL = 90;
    static constexpr double THUMBNAIL_OFFSET = 3;
    static constexpr double SCROLL_STEP = 49;
    static constexpr double EDITABLE_MARK = 12;

    // The filter storage visual is the application's when none is given (looked up when first needed). A preview
    // picture that is not 84 × 84 stops the construction with RuntimeError "Invalid preset preview bitmap
    // dimensions.".
    // The library is the visual's, else the resources'.
    FilterPresetsPanel(Controls::Control* parent, ServicesHost& services, ApplicationResources& resources,
                       FilterStorageVisual* visual = nullptr);
    ~FilterPresetsPanel() override;
    void release() override;
    void dispose() override;

    // Apply the single selected preset (ControlNotificationEventArgs with the panel as sender).
    Controls::ControlEvent on_apply_preset;
    Controls::ControlEvent on_add_preset;
    Controls::ControlEvent on_update_preset;
    Controls::ControlEvent on_change_presets_order;
    // After the question was answered with Yes.
    Controls::ControlEvent on_delete_presets;
    // The notes dialog was closed, however (ControlNotificationEventArgs).
    Controls::ControlEvent on_notes_changed;
    // A thumbnail ended in a render workflow error (the manager's record, passed on).
    Controls::ControlEvent on_render_exception;

    // Places the panel: the summary at (10, 7), the menu button 20 × 20 at the top right, the grid's frame from
    // 30 down to bottom_margin above the panel's bottom.
    void arrange(const Controls::ControlRect& bounds, double bottom_margin);

    PVNLib::FilterInfo* get_filter_info() override { return m_filter_info; }
    // Loads the filter into the manager (enabled) and lists its presets; the queue is emptied first.
    void set_filter_info(PVNLib::FilterInfo* filter);
    void reset_filter_info();
    // Forgets every thumbnail of the shown filter, in memory and in its file, so that all render again.
    void refresh_thumbnails();
    // StateError when the selection is not exactly one preset or no filter is shown.
    PVNLib::Preset& get_selected_preset();
    PVNLib::Preset& get_default_preset();
    PVNLib::RenderingManager& get_rendering_manager() { return *m_rendering_manager; }
    void set_rendering_active(bool active);

    // The editing operations of the preset actions; they raise no events.
    void add_preset(std::int32_t index, const PVNLib::Preset& preset) override;
    void update_preset(std::int32_t index, const PVNLib::Preset& preset) override;
    // Every number is checked before anything is removed; the presets are stored once.
    void delete_presets(const std::vector<std::int32_t>& indexes) override;
    void change_presets_order(const std::vector<std::uint32_t>& order) override;

    // IPresetListView
    bool is_item_visible(std::int32_t index) override;
    std::int32_t get_first_visible_item() override;
    std::int32_t get_last_visible_item() override;

    // The menu as it opens (with "Add Preset" from the menu button), and what choosing an item does.
    void build_menu(Controls::PopupMenu& menu, bool with_add) const;
    void run_menu_item(std::uint32_t identifier);
    // The tooltip at a point of the grid.
    std::wstring get_tooltip_text(const Zelk::NativePoint& point);
    // The order a drop at the grid's current drop place gives, with its inverse, raised as a reorder request.
    void request_drop();
    // Asks and raises the delete request for the selection.
    void request_delete();

    Controls::Label& get_summary_label() { return *m_summary_label; }
    Controls::PushButton& get_menu_button() { return *m_menu_button; }
    Controls::ListView& get_list() { return *m_list; }
    PresetThumbnailsRenderingStorage& get_thumbnails_storage() { return *m_thumbnails_storage; }
    // Raised with every change that makes queued thumbnails stale.
    std::uint32_t get_generation() const { return m_generation; }
    std::vector<int> get_selection() const;

private:
    FilterStorageVisual& visual() const;
    PresetListFacts facts() const;
    void load_preview_images();
    void create_rendering_manager();
    // Stops rendering, empties the queue and starts a new generation.
    void drop_queue();
    void refresh_list();
    void update_summary();
    void store_presets();
    void raise_apply();
    void raise_add();
    void raise_update();
    void edit_notes();
    void show_menu(const Zelk::NativePoint& screen_point, bool with_add);
    void drop_handlers();

    void on_menu_button(const Controls::ControlNotificationEventArgs& arguments);
    void on_draw_item(const Controls::DrawItemEventArgs& arguments);
    void on_double_click(const Controls::MouseEventArgs& arguments);
    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_context_menu(Controls::ContextMenuEventArgs& arguments);
    void on_drag_start_query(Controls::DragStartQueryEventArgs& arguments);
    void on_drag_get_data(Controls::DragGetDataArgs& arguments);
    void on_drag_over_query(Controls::DragOverQueryEventArgs& arguments);
    void on_drop(const Controls::DropEventArgs& arguments);
    void on_render_complete(const PVNLib::RenderCompleteEventArgs& arguments);
    void on_render_failed(const PVNLib::RenderExceptionEventArgs& arguments);

    ServicesHost& m_services;
    ApplicationResources& m_resources;
    FilterStorageVisual* m_visual;
    PVNLib::FilterInfo* m_filter_info = nullptr;
    std::unique_ptr<PVNLib::DataExchangeMap> m_preview_images;
    std::unique_ptr<PresetThumbnailsRenderingStorage> m_thumbnails_storage;
    std::unique_ptr<PVNLib::RenderingManager> m_rendering_manager;
    Controls::Label* m_summary_label = nullptr;
    Controls::PushButton* m_menu_button = nullptr;
    Controls::Panel* m_list_frame = nullptr;
    Controls::ListView* m_list = nullptr;
    std::uint32_t m_generation = 0;
};

} // namespace PVN
