// The filter editor's settings panel of the one selected item (a component or a connection point): a title, an
// information area for warnings and items without settings, and a scrolled list of property rows grouped by
// kind, in a plain arrangement or, for components whose inputs come from the input editor, on an "Inputs" and a
// "Script" page. The panel changes no filter data: each edit leaves it as one of its events, which the form
// turns into an undoable change and answers with show_filter_item or refresh. UI thread only.
#pragma once

#include "Controls/Control.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class Bevel;
class Form;
class Label;
class LinkLabel;
class MappableControl;
class MouseWheelEventArgs;
class OwnerDrawControl;
class PaintEventArgs;
class Panel;
class PushButton;
class ScrollBox;
class TabHeader;
class TimerEventArgs;
class TimerWrapper;
} // namespace Controls

namespace PVNLib
{
class ComponentManager;
class ConnectionPoint;
class FilterComponent;
class FilterItem;
class Property;
class RenderingManager;
struct RenderCompleteEventArgs;
struct RenderExceptionEventArgs;
} // namespace PVNLib

namespace PVN
{

class ApplicationResources;
class ServicesHost;
class ControlThumbnailsRenderingStorage;
class CurvePresetsRenderer;
class PropertyEditorRow;

class ComponentSettings : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // Without services and resources (null: a panel shown on its own) nothing renders thumbnails and the rows
    // show plain faces.
    ComponentSettings(Controls::Form* owner, CurvePresetsRenderer* curve_presets_renderer, ServicesHost* services,
                      ApplicationResources* resources);
    ~ComponentSettings() override;

    void release() override;
    void dispose() override;

    // The events, in the order the form binds them. A row copies the slots it uses into its controls when it
    // is built; handlers bound later reach only rows built later.
    Controls::ControlEvent m_check_box_change;
    Controls::ControlEvent m_value_control_change;
    Controls::ControlEvent m_spin_edit_change;
    Controls::ControlEvent m_color_click;
    Controls::ControlEvent m_color_change;
    Controls::ControlEvent m_color_paste;
    Controls::ControlEvent m_map_image_menu;
    Controls::ControlEvent m_map_change;
    Controls::ControlEvent m_map_live_change;
    Controls::ControlEvent m_map_placement;
    Controls::ControlEvent m_map_image_paste;
    Controls::ControlEvent m_color_map_change;
    Controls::ControlEvent m_color_map_color_paste;
    Controls::ControlEvent m_color_map_color_change;
    Controls::ControlEvent m_grayscale_map_change;
    Controls::ControlEvent m_list_change;
    Controls::ControlEvent m_localized_text_change;
    Controls::ControlEvent m_localized_edit_change;
    Controls::ControlEvent m_script_text_change;
    Controls::ControlEvent m_real_spin_change;
    Controls::ControlEvent m_curve_change;
    Controls::ControlEvent m_curve_paste;
    Controls::ControlEvent m_curve_commit;
    Controls::ControlEvent m_marker_paint;
    Controls::ControlEvent m_connection_link_click;
    Controls::ControlEvent m_link_label_refresh;
    Controls::ControlEvent m_warning_label_refresh;
    Controls::ControlEvent m_note_label_refresh;
    Controls::ControlEvent m_text_label_refresh;
    Controls::ControlEvent m_note_caption_refresh;
    Controls::ControlEvent m_custom_class_change;
    Controls::ControlEvent m_script_settings_change;
    Controls::ControlEvent m_input_cache_settings_click;
    Controls::ControlEvent m_help_click;
    Controls::ControlEvent m_locate_click;
    Controls::ControlEvent m_detach_click;
    Controls::ControlEvent m_add_component_click;

    // The host of the panel's controls; StateError "Parent control already assigned in component settings %p."
    // for a second one.
    void set_parent_control(Controls::Control* parent);
    void set_component_manager(PVNLib::ComponentManager* manager) { m_component_manager = manager; }
    PVNLib::ComponentManager* get_component_manager() const { return m_component_manager; }

    // Rebuilds the panel for the item (or none): the information area of the type when show_info is set or the
    // item has nothing to show, else its rows. StateError "Parent control was not iniatialized in component
    // settings %p." without a parent.
    void show_filter_item(PVNLib::FilterItem* item, bool show_info, std::uint32_t info_type);
    // The sections of the current arrangement made anew and hidden, the old ones destroyed first with the rows
    // they hold (show_filter_item builds the rows). StateError
    // "Missing parent control in component settings panel." without a parent.
    void rebuild_sections();
    // Brings the rows up to date with the item's current values: the panel shows what a fresh build for the
    // item shows, keeping the scroll position.
    void refresh(bool rebuild);
    // The rows take their item's current values in place, each the property of its name and interface (an
    // information area stays as it is); false at the first row whose property changed its type, the rows before
    // it updated (only refresh or show_filter_item builds them anew). A row's property the item no longer has
    // raises the item's error.
    bool reload_values();
    PVNLib::FilterItem* get_filter_item() const { return m_filter_item; }

    // The row that owns the control (its editor, extra control, caption or a part of the extra control);
    // ArgumentError "Control %ls not found in component settings %p." for another control.
    PropertyEditorRow& find_row(const Controls::Control* control) const;
    const std::vector<std::unique_ptr<PropertyEditorRow>>& get_rows() const { return m_rows; }

    // The previews of map and curve rows are rendered by the panel's own manager (built with the panel when
    // the application runs), into which the form loads the filter it edits; empty otherwise.
    PVNLib::RenderingManager* get_thumbnails_manager() const { return m_thumbnail_manager.get(); }
    ControlThumbnailsRenderingStorage* get_thumbnails_storage() const { return m_thumbnail_storage.get(); }
    // Queues the previews of every row and starts rendering; StateError "Missing filter item in the component
    // settings panel." without an item. Nothing is queued while the manager has no filter.
    void request_thumbnails();
    // Queues the row's preview when it has one: a colour or greyscale map whose image is loaded, or a curve.
    // LogicError "Non-renderable component cannot request a thumbnail." for a component that cannot render.
    void request_row_thumbnail(PropertyEditorRow& row);
    void stop_thumbnails();
    // True when nothing waits; else the rendering of the queue starts and the answer is false.
    bool resume_thumbnails();
    // A finished preview goes to its row only while its request is the row's latest and the component has
    // not changed since: a picture of a replaced item, row or value is dropped.
    void on_thumbnail_rendered(const PVNLib::RenderCompleteEventArgs& args);
    // Failures of the filter's content are shown elsewhere by the editor; others go to the kernel's handler.
    void on_thumbnail_render_exception(const PVNLib::RenderExceptionEventArgs& args);

    void set_help_text(const std::wstring& text);
    Controls::Form* get_owner() const { return m_owner; }
    CurvePresetsRenderer* get_curve_presets_renderer() const { return m_curve_presets_renderer; }
    ServicesHost* services() const { return m_services; }
    ApplicationResources* resources() const { return m_resources; }

    // Whether a colour row of the shown item edits alpha; StateError "Missing filter item in the component
    // settings panel." without an item.
    bool is_alpha_editable() const;
    // Copies the panel's five map slots into a map control's events: placement to its image pick, image menu to its
    // image-menu button, change to its input image change, live change to its placement change, image paste to its
    // image paste.
    void assign_map_control_events(Controls::MappableControl& control) const;
    // Focus of a row editor: scrolls the row into view with a margin of 16.
    void on_editor_focus(const Controls::FocusEventArgs& args);
    // How a status frame of a connection row looks while the form paints none of its own: a border of the
    // face a little towards the text colour around the face blended towards the window colour.
    void paint_status_frame(const Controls::PaintEventArgs& args);
    // The press of the "Input Editor..." button: the input editor on the class of the shown script component; a
    // changed definition is raised as m_custom_class_change, and the press is marked as taken, changed or not.
    // RuntimeError "Unable to open the input editor for the filter item '%ls'." for an item that is not a script
    // component.
    void on_input_editor_click(const Controls::MouseEventArgs& args);
    // The "Settings..." button: the script settings dialog on a copy of the component's settings; changed
    // settings are raised as m_script_settings_change. RuntimeError "Unable to modify script settings for the
    // filter item '%ls'." for an item that is not renderable.
    void on_script_settings_click(const Controls::ControlNotificationEventArgs& args);
    // The caret label of the script page: "Line %i, Col %i" of the script editor's caret, "Line n/a, Col n/a"
    // for another control or none.
    void update_caret_label(Controls::Control* control);
    // Every 50 ms while the script page exists: the caret label for the owner form's focused control.
    void on_caret_timer(const Controls::TimerEventArgs& args);
    // Shows the script page and selects the line (from 1) in its editor, without its line end; a line that
    // does not exist puts the caret at the end of the script. Nothing without a script page.
    void select_script_line(std::int64_t line);
    Controls::Label* get_caret_label() const { return m_caret_label; }
    Controls::TimerWrapper* get_caret_timer() const { return m_caret_timer.get(); }
    // The script editor's change, handed to the form's current script handler.
    void on_script_notification(const Controls::ControlNotificationEventArgs& args);

    // What the panel shows, for the form and for tests.
    Controls::Label* get_title() const { return m_title; }
    Controls::Label* get_info_text() const { return m_info_text; }
    Controls::PushButton* get_info_button() const { return m_info_button; }
    Controls::PushButton* get_input_editor_button() const { return m_input_editor_button; }
    Controls::PushButton* get_script_settings_button() const { return m_script_settings_button; }
    Controls::PushButton* get_apply_changes_button() const { return m_apply_changes_button; }
    Controls::Panel* get_scroll_content() const { return m_scroll_content; }
    Controls::Panel* get_scroll_frame() const { return m_scroll_frame; }
    Controls::ScrollBox* get_scroll_box() const { return m_scroll_box; }
    Controls::Label* get_configure_inputs_label() const { return m_configure_inputs_label; }
    Controls::Panel* get_script_page() const { return m_script_page; }
    Controls::TabHeader* get_tabs() const { return m_tabs; }
    bool is_showing_info() const { return m_show_info != 0; }

private:
    void clear_rows();
    PropertyEditorRow& add_row(const PVNLib::Property& property, Controls::Control* host);
    void create_pages();
    void create_scroll_area(Controls::Control* host, double top);
    void create_section_controls();
    void hide_sections();
    void destroy_section_controls();
    // The sections of the item: its rows, its information area, or the empty rows without an item.
    void build_sections(PVNLib::FilterItem* item, bool show_info, std::uint32_t info_type,
                        const PVNLib::FilterComponent* component, std::vector<PVNLib::Property> properties);
    // The box gets its scroll position back, lays out again and shows; also after a failed build.
    void resume_scroll_box(const Zelk::NativePoint& scroll_point);
    void build_info_area(const std::vector<PVNLib::Property>& properties);
    void build_rows(std::vector<PVNLib::Property> properties);
    // The row of that index has grown or shrunk from old_height: the rows after it in its host, and in the scroll
    // content the separators, markers and spacer below it, move by as much.
    void move_below(std::size_t index, double old_height);
    // The text of warning 4 (a control of a class that suits the input less) or 5 (an incoming range wider than
    // the input's) of a point connected to a control.
    std::wstring remapper_warning(const PVNLib::ConnectionPoint& point, std::uint32_t type) const;
    Controls::Control* section_host() const;
    void on_help_link_click(const Controls::ControlNotificationEventArgs& args);
    // The wheel over the column of value controls is the controls', not the scroll box's, unless the preference
    // lets the box scroll everywhere.
    void on_scroll_wheel(const Controls::MouseWheelEventArgs& args);
    // Every layout pass of the scroll box: the frame learns whether a scroll bar shows.
    void on_scroll_box_change(const Controls::ControlNotificationEventArgs& args);
    // The press of the information button: "Locate" raises m_locate_click, "Detach" m_detach_click, each as a
    // notification from the button; the press is marked as taken in every case.
    void on_info_button_click(const Controls::MouseEventArgs& args);
    void paint_map_inputs_marker(const Controls::PaintEventArgs& args);
    void paint_numeric_inputs_marker(const Controls::PaintEventArgs& args);
    void paint_curve_inputs_marker(const Controls::PaintEventArgs& args);
    void drop_event_handlers();
    void create_thumbnail_renderer();
    void release_thumbnail_renderer();
    PVNLib::FilterItem* find_thumbnail_component() const;

    Controls::Form* m_owner;
    CurvePresetsRenderer* m_curve_presets_renderer;
    ServicesHost* m_services;
    ApplicationResources* m_resources;
    Controls::Control* m_parent = nullptr;
    PVNLib::FilterItem* m_filter_item = nullptr;
    std::uint32_t m_show_info = 0;
    std::uint32_t m_info_type = 0;
    std::vector<std::unique_ptr<PropertyEditorRow>> m_rows;

    Controls::TabHeader* m_tabs = nullptr;
    Controls::Panel* m_inputs_page = nullptr;
    Controls::Panel* m_script_page = nullptr;
    Controls::Panel* m_scroll_frame = nullptr;
    Controls::ScrollBox* m_scroll_box = nullptr;
    Controls::Panel* m_scroll_content = nullptr;
    Controls::Label* m_title = nullptr;
    Controls::LinkLabel* m_help_link = nullptr;
    Controls::LinkLabel* m_script_help_link = nullptr;
    Controls::Label* m_info_text = nullptr;
    Controls::Bevel* m_settings_separator = nullptr;
    Controls::Bevel* m_info_separator = nullptr;
    Controls::Bevel* m_map_inputs_separator = nullptr;
    Controls::Bevel* m_numeric_inputs_separator = nullptr;
    Controls::Bevel* m_curve_inputs_separator = nullptr;
    Controls::Bevel* m_notes_separator = nullptr;
    Controls::Bevel* m_extra_separator = nullptr;
    Controls::OwnerDrawControl* m_map_inputs_marker = nullptr;
    Controls::OwnerDrawControl* m_numeric_inputs_marker = nullptr;
    Controls::OwnerDrawControl* m_curve_inputs_marker = nullptr;
    Controls::Label* m_configure_inputs_label = nullptr;
    Controls::PushButton* m_input_editor_button = nullptr;
    Controls::PushButton* m_script_settings_button = nullptr;
    Controls::PushButton* m_apply_changes_button = nullptr;
    Controls::PushButton* m_info_button = nullptr;
    Controls::Label* m_caret_label = nullptr;
    Controls::Panel* m_bottom_spacer = nullptr;

    bool m_script_inputs = false;
    Zelk::Graphics::UserInt m_layout_y = 0;
    std::wstring m_help_text;
    PVNLib::ComponentManager* m_component_manager = nullptr;
    std::unique_ptr<Controls::TimerWrapper> m_caret_timer;
    std::unique_ptr<ControlThumbnailsRenderingStorage> m_thumbnail_storage;
    std::unique_ptr<PVNLib::RenderingManager> m_thumbnail_manager;
    std::uint64_t m_last_thumbnail_request = 0;
};

} // namespace PVN
