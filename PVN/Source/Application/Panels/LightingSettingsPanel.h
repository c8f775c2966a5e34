// The "Lighting" side panel of a lit filter: the environment (map, brightness, saturation, rotation), the surface
// height, the ambient light, ambient and reflective occlusion with their quality and adjustments, and the lights,
// shown and edited in the environment preview. The owner passes settings in and reads them back when the panel
// reports a change; is_editing tells whether a drag or a dialog is still running. Settings are checked before
// anything is shown, so that a refused call or paste changes nothing. The lighting clipboard
// (LightingClipboard.h) is shared by every panel of the process. UI thread only.
#pragma once

#include "Controls/Lighting/EnvironmentPreviewControl.h"
#include "Controls/Widgets/Panel.h"

#include "PVNLib/DataExchange/EnvironmentStorage.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/LightingSettings.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class Bevel;
class CheckBox;
class ColorControl;
class ComboBox;
class ContextMenuEventArgs;
class CustomPanel;
class Form;
class KeyboardEventArgs;
class Label;
class LockedControl;
class MouseWheelEventArgs;
class PopupMenu;
class PushButton;
class ScrollBox;
class ValueControl;
} // namespace Controls

namespace PVN
{

class ApplicationResources;
class FilterControls;
class ServicesHost;
struct OcclusionAdjustments;

class LightingSettingsPanel : public Controls::Panel, public virtual Zelk::Features::NonCopyable
{
public:
    using SelectionInfo = Controls::LightingSelectionInfo;

    // An added (operation 1) or deleted (0) light, with the selection and the settings before and after.
    class AddDeleteLightEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        AddDeleteLightEventArgs(LightingSettingsPanel* panel, const SelectionInfo& selection_before,
                                const PVNLib::LightingSettings& settings_before, const SelectionInfo& selection_after,
                                const PVNLib::LightingSettings& settings_after, std::int32_t change)
            : sender(panel), old_selection(selection_before), new_selection(selection_after),
              old_settings(settings_before), new_settings(settings_after), operation(change)
        {
        }
        LightingSettingsPanel* sender;
        SelectionInfo old_selection;
        SelectionInfo new_selection;
        PVNLib::LightingSettings old_settings;
        PVNLib::LightingSettings new_settings;
        std::int32_t operation;
    };

    // Menu item identifiers of the lighting menu.
    enum : std::uint32_t
    {
        MENU_ADD_LIGHT = 1,
        MENU_DELETE_LIGHT = 2,
        MENU_COPY = 3,
        MENU_PASTE = 4,
        MENU_COPY_LIGHT = 5,
        MENU_PASTE_LIGHT = 6,
        MENU_COPY_ENVIRONMENT = 7,
        MENU_PASTE_ENVIRONMENT = 8,
        MENU_COPY_ALL = 9,
        MENU_PASTE_ALL = 10,
        MENU_RESET_ROTATION = 11,
    };

    // Lock captions in their order: lighting elements, environment, brightness, saturation, surface height,
    // ambient light.
    static constexpr int LOCK_COUNT = 6;
    static constexpr double ROW_PITCH = 23;

    // `randomize_source` is the owner's slot of its filter controls (null, or empty, without one); it is read at
    // each use. The panel reads the environments of the application's storage.
    LightingSettingsPanel(Controls::Control* parent, const Controls::ControlRect& bounds,
                          FilterControls* const* randomize_source, ServicesHost& services,
                          ApplicationResources& resources);
    ~LightingSettingsPanel() override;

    void release() override;
    void dispose() override;
    // The framework's slot: another control takes the editing session.
    void finish_editing() override { finish_changes(); }
    // Asks the control that holds the editing session to commit what it has pending.
    void finish_changes();

    void arrange(const Controls::ControlRect& bounds);
    // 0 a surface-lit filter, 1 a physically based one (no surface height, reflective occlusion, angular width or
    // influence).
    void set_filter_type(std::int32_t type);
    std::int32_t get_filter_type() const { return m_filter_type; }
    // The panel's state into the record, then validated (its ArgumentError passes on).
    void get_lighting_settings(PVNLib::LightingSettings& settings) const;
    // Shows the settings; equal settings change nothing. Checked first: an environment the list does not hold
    // ("Environment '%ls' could not be found in the environment storage."), reflective without ambient occlusion
    // for type 0, a selected light that affects neither channel and the record's own check refuse the call with
    // nothing changed and nothing raised.
    void set_lighting_settings(const PVNLib::LightingSettings& settings, bool factory_only);
    // Refills the environment list from the storage (factory only: the factory environments only) and shows the
    // current settings again.
    void rebuild_environment_list(bool factory_only);
    void begin_update();
    // StateError "Invalid count of lighting settings update calls = %d" without an open update.
    void end_update();
    SelectionInfo get_selection() const;
    void set_selection(const SelectionInfo& selection);
    void clear_selection();
    void set_elements_visible(bool visible);
    void set_unavailable_text(const std::wstring& text);
    bool is_editing() const { return m_session != nullptr; }
    PVNLib::LightingLocks get_locks() const;
    void set_locks(const PVNLib::LightingLocks& locks);
    void set_occlusion_required(bool required);

    // Lights and the lighting menu.
    void add_light(const PVNLib::AreaLight* light_template, const Zelk::NativePoint* screen_point);
    void delete_light();
    void show_lighting_menu(Controls::Control* sender, bool at_pointer, const Zelk::NativePoint& screen_point);
    // The menu as show_lighting_menu builds it, and what choosing an item does.
    void build_lighting_menu(Controls::PopupMenu& menu, bool at_pointer) const;
    void run_lighting_menu_item(std::uint32_t identifier, bool at_pointer, const Zelk::NativePoint& screen_point);

    // The ends of an editing session (a drag or a dialog), for the controls that hold one.
    void take_session(Controls::Control* control);
    // StateError "Unable to end session for control %p('%ls') because session for control %p('%ls') is still in
    // progress." when another control holds it.
    void end_session(Controls::Control* control);

    Controls::ControlEvent m_on_change;
    Controls::ControlEvent m_on_locks_change;
    Controls::ControlEvent m_on_selection_change;
    Controls::ControlEvent m_on_add_delete_light;

    // The controls, for the owners' layout and for those who drive the panel.
    Controls::EnvironmentPreviewControl& get_preview() { return *m_preview; }
    Controls::ComboBox& get_environment_list() { return *m_environment_list; }
    Controls::ValueControl& get_brightness() { return *m_brightness; }
    Controls::ValueControl& get_saturation() { return *m_saturation; }
    Controls::ValueControl& get_surface_height() { return *m_height; }
    Controls::ColorControl& get_ambient_light() { return *m_ambient; }
    Controls::CheckBox& get_ambient_occlusion() { return *m_ambient_occlusion; }
    Controls::CheckBox& get_reflective_occlusion() { return *m_reflective_occlusion; }
    Controls::ComboBox& get_occlusion_quality() { return *m_quality; }
    Controls::PushButton& get_customize_button() { return *m_customize; }
    Controls::PushButton& get_adjustments_button() { return *m_adjustments_button; }
    Controls::ColorControl& get_light_color() { return *m_light_color; }
    Controls::CheckBox& get_backlight() { return *m_backlight; }
    Controls::ComboBox& get_angular_width() { return *m_angular_width; }
    Controls::ComboBox& get_influence() { return *m_influence; }
    Controls::Label& get_selection_caption() { return *m_selection_caption; }
    Controls::Label& get_unavailable_label() { return *m_unavailable; }
    Controls::LockedControl& get_lock(int index) { return *m_locks[std::size_t(index)]; }
    Controls::ScrollBox& get_scroll_box() { return *m_scroll_box; }
    const std::vector<std::wstring>& get_environment_identifiers() const { return m_environment_ids; }
    double get_content_height(std::int32_t type) const { return m_content_heights[type == 0 ? 0 : 1]; }
    const PVNLib::OcclusionSettings& get_custom_occlusion() const { return m_custom_occlusion; }
    std::int32_t get_shadowing_mode() const { return m_shadowing_mode; }

private:
    struct DialogPlacement
    {
        bool first_time = true;
        double offset_x = 0;
        double offset_y = 0;
    };

    void build();
    void delete_handlers();
    void raise_change();
    void flag_preview();
    void redraw_preview();
    void rebuild_preview();
    void update_lighting_elements();
    void place_rows();
    void update_occlusion_enabling();
    // The identifiers the storage offers, in order, with their names.
    void list_environments(bool factory_only, std::vector<std::wstring>& ids, std::vector<std::wstring>& names) const;
    void set_environment_list(bool factory_only);
    // Throws what showing the settings would throw, changing nothing; the environment to show (replaced by the
    // default when missing) goes out.
    void check_settings(const PVNLib::LightingSettings& settings, const std::vector<std::wstring>& ids,
                        std::wstring& environment, bool& replaced) const;
    void apply_settings(const PVNLib::LightingSettings& settings, const std::wstring& environment, bool replaced);
    void select_environment(const std::wstring& identifier);
    void apply_adjustments(const OcclusionAdjustments& adjustments);
    void place_dialog(Controls::Form& dialog, DialogPlacement& placement, const Controls::Control& clicked, double gap,
                      double above);
    void remember_dialog(Controls::Form& dialog, DialogPlacement& placement);
    PVNLib::AreaLight* selected_light();

    // Handlers.
    void scroll_box_mouse_wheel(const Controls::MouseWheelEventArgs& arguments);
    // Every layout pass of the scroll box: the outer panel learns whether a scroll bar shows.
    void scroll_box_notification(const Controls::ControlNotificationEventArgs& arguments);
    void section_lock_change(const Controls::ControlNotificationEventArgs& arguments);
    void section_randomize(const Controls::ControlNotificationEventArgs& arguments);
    void section_context_menu(Controls::ContextMenuEventArgs& arguments);
    void preview_key_down(const Controls::KeyboardEventArgs& arguments);
    void preview_mouse_down(const Controls::MouseEventArgs& arguments);
    void preview_mouse_move(const Controls::MouseEventArgs& arguments);
    void preview_mouse_up(const Controls::MouseEventArgs& arguments);
    void preview_context_menu(Controls::ContextMenuEventArgs& arguments);
    void lighting_menu_button_click(const Controls::ControlNotificationEventArgs& arguments);
    void preview_selection_change(const Controls::EnvironmentPreviewControl::LighingSelectionChangeArgs& arguments);
    void environment_list_selection_change(const Controls::ControlNotificationEventArgs& arguments);
    void value_control_change(const Controls::ControlNotificationEventArgs& arguments);
    void color_control_change(const Controls::ControlNotificationEventArgs& arguments);
    void color_control_click(const Controls::ControlNotificationEventArgs& arguments);
    void occlusion_checkbox_click(const Controls::ControlNotificationEventArgs& arguments);
    void occlusion_quality_list_selection_change(const Controls::ControlNotificationEventArgs& arguments);
    void customize_occlusion_button_click(const Controls::ControlNotificationEventArgs& arguments);
    void occlusion_adjustments_button_click(const Controls::ControlNotificationEventArgs& arguments);
    void adjustments_dialog_change(const Zelk::Events::BaseEventArgs& arguments);
    void backlight_checkbox_click(const Controls::ControlNotificationEventArgs& arguments);
    void light_type_list_selection_change(const Controls::ControlNotificationEventArgs& arguments);
    void affect_diffuse_specular_list_selection_change(const Controls::ControlNotificationEventArgs& arguments);

    ServicesHost& m_services;
    ApplicationResources& m_resources;
    PVNLib::EnvironmentStorage& m_storage;
    FilterControls* const* m_randomize_source;
    std::int32_t m_filter_type = 0;
    std::unique_ptr<PVNLib::EnvironmentStorage::BitmapHandle> m_environment;
    std::vector<std::wstring> m_environment_ids;
    std::int32_t m_update_count = 0;
    std::uint32_t m_random_state = 0;
    Controls::Control* m_session = nullptr;
    bool m_elements_visible = true;
    PVNLib::OcclusionSettings m_current_occlusion;
    PVNLib::OcclusionSettings m_custom_occlusion;
    std::int32_t m_shadowing_mode = -1;
    DialogPlacement m_occlusion_placement;
    DialogPlacement m_color_placement;
    DialogPlacement m_adjustments_placement;
    double m_content_heights[2] = {0, 0};
    double m_black_point = 0.0;
    double m_midtones = 0.5;
    double m_white_point = 1.0;
    std::int32_t m_elevation_mode = 0;
    double m_custom_height = 0.2;
    bool m_occlusion_required = false;
    bool m_occlusion_enabled = false;
    bool m_factory_only = false;

    Controls::Panel* m_outer = nullptr;
    Controls::ScrollBox* m_scroll_box = nullptr;
    Controls::Panel* m_content = nullptr;
    std::array<Controls::LockedControl*, LOCK_COUNT> m_locks{};
    Controls::Label* m_selection_caption = nullptr;
    Controls::CustomPanel* m_frame = nullptr;
    Controls::EnvironmentPreviewControl* m_preview = nullptr;
    Controls::Label* m_unavailable = nullptr;
    Controls::ComboBox* m_environment_list = nullptr;
    Controls::ValueControl* m_brightness = nullptr;
    Controls::ValueControl* m_saturation = nullptr;
    Controls::ValueControl* m_height = nullptr;
    Controls::ColorControl* m_ambient = nullptr;
    Controls::Label* m_ambient_occlusion_label = nullptr;
    Controls::CheckBox* m_ambient_occlusion = nullptr;
    Controls::Label* m_reflective_label = nullptr;
    Controls::CheckBox* m_reflective_occlusion = nullptr;
    Controls::Bevel* m_bevel = nullptr;
    Controls::Label* m_quality_label = nullptr;
    Controls::ComboBox* m_quality = nullptr;
    Controls::PushButton* m_customize = nullptr;
    Controls::Label* m_adjustments_label = nullptr;
    Controls::PushButton* m_adjustments_button = nullptr;
    Controls::Panel* m_closing = nullptr;
    Controls::Label* m_light_color_label = nullptr;
    Controls::ColorControl* m_light_color = nullptr;
    Controls::Label* m_backlight_label = nullptr;
    Controls::CheckBox* m_backlight = nullptr;
    Controls::Label* m_angular_width_label = nullptr;
    Controls::ComboBox* m_angular_width = nullptr;
    Controls::Label* m_influence_label = nullptr;
    Controls::ComboBox* m_influence = nullptr;
    // The labels of the rows that show or hide with their controls: environment rows and light rows.
    std::vector<Controls::ChildControl*> m_environment_group;
    std::vector<Controls::ChildControl*> m_light_group;
    OcclusionAdjustments* m_live_adjustments = nullptr;
};

} // namespace PVN
