// The filter controls panel of the browser and the editor: a row per user control of the filter that reaches
// its result (a name with a lock toggle and the control's editor), then the fixed size, variation and seamless
// controls and the randomizer strip. The panel never writes into the filter: every change leaves it as one of
// its 28 events, and the owner changes the filter and calls refresh_values. UI thread only.
#pragma once

#include "Controls/Control.h"
#include "PVNLib/Core/Property.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class Bevel;
class CheckBox;
class ContextMenuEventArgs;
class Label;
class LockedControl;
class MouseWheelEventArgs;
class Panel;
class ScrollBox;
class ValueControl;
} // namespace Controls

namespace PVNLib
{
class ControlComponent;
class DataExchangeStorageBase;
class FilterInfo;
class LocksInfo;
class RenderingManager;
struct RenderCompleteEventArgs;
struct RenderExceptionEventArgs;
} // namespace PVNLib

namespace PVN
{

class ApplicationResources;
class ServicesHost;
class ControlThumbnailsRenderingStorage;
class RandomizePanel;

class FilterControls : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // One row: the component it shows, a copy of its "ControlValue", the row panel, the lock with the name and
    // the editor of the control type (none for a type without one).
    struct Row
    {
        Row(FilterControls& panel, PVNLib::ControlComponent& component, Controls::Control* parent);
        ~Row();
        Row(const Row&) = delete;
        Row& operator=(const Row&) = delete;

        PVNLib::ControlComponent* m_component;
        PVNLib::Property m_value;
        Controls::Panel* m_row_panel = nullptr;
        Controls::LockedControl* m_lock = nullptr;
        Controls::ChildControl* m_control = nullptr;
        std::uint32_t m_order_index = 4294967295u;
        std::int32_t m_thumbnail_stamp = 0;
        bool m_thumbnail_set = false;

        // Colour and greyscale maps with a loaded image and curves have a thumbnail.
        bool has_thumbnail() const;
        // True when the thumbnail is set, force is off and the source did not change since the last check; the
        // row keeps the source's stamp in every case. LogicError "Control '%ls'(%ls) has no thumbnail." for a
        // row without one (also from clear and set).
        bool is_thumbnail_current(bool force);
        void clear_thumbnail();
        // The rendered picture into the control's preview; a colour map's over the checkerboard.
        void set_thumbnail(const Zelk::Graphics::BitmapRGBA_F32& bitmap);

    private:
        void build_control(FilterControls& panel);
        void destroy() noexcept;
    };

    // The rows take the swatch markers, pictures, image names and lock pictures from the services and resources.
    FilterControls(Controls::Control* owner, const void* owner_context, ServicesHost& services,
                   ApplicationResources& resources);
    ServicesHost& services() const { return m_services; }
    ApplicationResources& resources() const { return m_resources; }
    ~FilterControls() override;

    void release() override;
    void dispose() override;

    // The 28 events, in slot order.
    Controls::ControlEvent on_check_box_changed;
    Controls::ControlEvent on_value_changed;
    Controls::ControlEvent on_numeric_edit_changed;
    Controls::ControlEvent on_image_menu_requested;
    Controls::ControlEvent on_input_image_changed;
    Controls::ControlEvent on_image_settings_changed;
    Controls::ControlEvent on_preview_clicked;
    Controls::ControlEvent on_image_pasted;
    Controls::ControlEvent on_map_color_clicked;
    Controls::ControlEvent on_map_color_pasted;
    Controls::ControlEvent on_map_color_changed;
    Controls::ControlEvent on_map_value_changed;
    Controls::ControlEvent on_color_clicked;
    Controls::ControlEvent on_color_changed;
    Controls::ControlEvent on_color_pasted;
    Controls::ControlEvent on_curve_changed;
    Controls::ControlEvent on_curve_pasted;
    Controls::ControlEvent on_curve_edit_requested;
    Controls::ControlEvent on_label_notification;
    Controls::ControlEvent on_size_changed;
    Controls::ControlEvent on_variation_changed;
    Controls::ControlEvent on_apply_randomize_preset;
    Controls::ControlEvent on_unlock_all;
    Controls::ControlEvent on_reset_locks;
    Controls::ControlEvent on_seamless_changed;
    Controls::ControlEvent on_control_lock_changed;
    Controls::ControlEvent on_size_lock_changed;
    Controls::ControlEvent on_variation_lock_changed;

    // Builds the frame in the parent; StateError "Parent control already assigned in filter controls %p." for a
    // second one.
    void attach(Controls::Control* parent);
    void set_message(const std::wstring& text);
    void set_controls_visible(bool visible);

    // A new thumbnail rendering manager and storage with the filter loaded: the rows take their components
    // from it.
    void load_filter(PVNLib::FilterInfo& info, PVNLib::DataExchangeStorageBase& storage);
    // Stops the thumbnail rendering and empties its queue.
    void stop_thumbnails();
    // Starts the thumbnail rendering again when items wait, unless the thumbnails are held.
    void resume_thumbnails();
    // Held, requested thumbnails wait in the queue (the pictures a filter's maps read are still being loaded);
    // let go, the waiting ones render.
    void hold_thumbnails(bool held);
    bool are_thumbnails_held() const { return m_thumbnails_held; }
    // Queues a thumbnail for every row whose thumbnail is not current (with force: every row that has one,
    // its preview cleared first) and starts rendering. StateError before load_filter.
    void request_thumbnails(bool force);
    // A finished thumbnail goes to the row of its component (ArgumentError without one); an unfinished item is
    // ignored.
    void on_thumbnail_rendered(const PVNLib::RenderCompleteEventArgs& args);
    // Failures of the filter's content are the owner's to show; others go to the kernel's handler.
    void on_thumbnail_exception(const PVNLib::RenderExceptionEventArgs& args);
    ControlThumbnailsRenderingStorage* get_thumbnail_storage() const { return m_thumbnail_storage.get(); }
    PVNLib::RenderingManager* get_rendering_manager() const { return m_thumbnail_manager.get(); }
    bool has_rendering_manager() const { return static_cast<bool>(m_thumbnail_manager); }
    // Built for a filter: its fixed controls (size, variation, their locks) exist, with or without rows.
    bool has_fixed_controls() const { return m_size_lock != nullptr; }

    // Rows of every control component that reaches the root map, in name order, then the fixed controls. The
    // slot is the owner's main rendering manager; it may be empty and must outlive the panel. StateError
    // "Parent control not assigned to filter controls" before attach, "Filter controls have no filter loaded."
    // before load_filter; the panel is unchanged then.
    void rebuild(PVNLib::RenderingManager* const& main_rendering_manager, PVNLib::FilterInfo* info);
    // Orders the rows by the filter's controls order list and numbers their tab order.
    void arrange_rows(const PVNLib::FilterInfo& info);
    void layout_fixed_controls();
    double get_rows_height() const;
    void clear_rows();
    void reset();
    std::size_t get_row_count() const { return m_rows.size(); }
    const std::vector<std::unique_ptr<Row>>& get_rows() const { return m_rows; }

    Row& add_row(PVNLib::ControlComponent& component);
    // The row whose control or lock control is the control; ArgumentError "Control %ls not found in filter
    // controls %p." for another.
    Row& find_row(const Controls::Control* control) const;
    Row& find_row_by_component(const PVNLib::ControlComponent* component) const;
    // Rereads every row from its component without raising any event; StateError before load_filter.
    void refresh_values(bool force);
    // The fixed locks and every row's lock from the locks, without raising any event; StateError before
    // load_filter or rebuild.
    void apply_locks(const PVNLib::LocksInfo& locks);
    void invalidate_rows();

    Zelk::NativePoint get_scroll_position() const;
    void set_scroll_position(const Zelk::NativePoint& point);

    Controls::ValueControl& get_size_control() const;
    Controls::LockedControl& get_size_lock_control() const;
    Controls::ValueControl& get_variation_control() const;
    Controls::LockedControl& get_variation_lock_control() const;
    Controls::CheckBox& get_seamless_control() const;
    RandomizePanel& get_randomize_control() const;
    Controls::Panel* get_main_panel() const { return m_main_panel; }
    Controls::Panel* get_message_panel() const { return m_message_panel; }
    Controls::Label* get_message_label() const { return m_message_label; }
    Controls::Panel* get_content_panel() const { return m_content; }
    Controls::ScrollBox* get_scroll_box() const { return m_scroll_box; }

    void on_control_focus(const Controls::FocusEventArgs& args);
    // The wheel over the column of value controls is the controls', not the scroll box's, unless the preference
    // lets the box scroll everywhere.
    void on_scroll_wheel(const Controls::MouseWheelEventArgs& args);
    // Every layout pass of the scroll box: the main panel learns whether a scroll bar shows.
    void on_scroll_layout(const Controls::ControlNotificationEventArgs& args);

private:
    Controls::LockedControl* make_lock(Controls::Control* parent);
    // StateError "Filter controls have no filter loaded." before the first load_filter.
    void check_loaded() const;
    void set_row_name(Row& row);
    void show_lock_menu(const Controls::ContextMenuEventArgs& args, std::uint32_t kind, const std::wstring& name);
    // The seamless caption greys and ungreys with its check box, as the other fixed rows' captions do.
    void on_seamless_enabled_changed(const Controls::EnableEventArgs& args);
    void on_row_lock_context_menu(Controls::ContextMenuEventArgs& args);
    void on_size_lock_context_menu(Controls::ContextMenuEventArgs& args);
    void on_variation_lock_context_menu(Controls::ContextMenuEventArgs& args);
    void on_row_lock_randomize(const Controls::ControlNotificationEventArgs& args);
    void on_size_lock_randomize(const Controls::ControlNotificationEventArgs& args);
    void on_variation_lock_randomize(const Controls::ControlNotificationEventArgs& args);
    void drop_event_handlers();
    void place_rows(const PVNLib::FilterInfo& info);
    // The scroll box lays its content out once at the end of the work, also when the work fails.
    template <class Work>
    void with_layout_suspended(const Work& work);
    void destroy_fixed_controls();

    Controls::Control* m_owner;
    Controls::Control* m_parent = nullptr;
    const void* m_owner_context;
    ServicesHost& m_services;
    ApplicationResources& m_resources;
    Controls::Panel* m_main_panel = nullptr;
    Controls::Panel* m_message_panel = nullptr;
    Controls::Label* m_message_label = nullptr;
    Controls::ScrollBox* m_scroll_box = nullptr;
    Controls::Panel* m_content = nullptr;
    RandomizePanel* m_randomize_panel = nullptr;
    Controls::LockedControl* m_size_lock = nullptr;
    Controls::LockedControl* m_variation_lock = nullptr;
    Controls::Label* m_seamless_label = nullptr;
    Controls::ValueControl* m_variation_control = nullptr;
    Controls::ValueControl* m_size_control = nullptr;
    Controls::CheckBox* m_seamless_check_box = nullptr;
    Controls::Bevel* m_upper_separator = nullptr;
    Controls::Bevel* m_lower_separator = nullptr;
    Controls::Panel* m_bottom_spacer = nullptr;
    std::vector<std::unique_ptr<Row>> m_rows;
    void release_thumbnail_renderer();

    std::unique_ptr<ControlThumbnailsRenderingStorage> m_thumbnail_storage;
    std::unique_ptr<PVNLib::RenderingManager> m_thumbnail_manager;
    bool m_controls_visible = true;
    bool m_thumbnails_held = false;
};

} // namespace PVN
