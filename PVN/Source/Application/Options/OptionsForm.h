// The modal "Options" dialog: six pages (Interface, Filter Editor, Rendering, Scripts, Gamma, Online) of the
// application's options, a help link for the page shown, "Reset All...", OK and Cancel. The controls are filled
// from the options; nothing is written before OK, which writes every control inside one update bracket, so
// that "Options.xml" is saved once and one change is announced.
#pragma once

#include "Controls/Form.h"

#include "Zelk_Core/Object.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class CheckBox;
class ColorControl;
class ComboBox;
class ControlNotificationEventArgs;
class Edit;
class KeyboardEventArgs;
class Label;
class LinkLabel;
class NumericEdit;
class Panel;
class PushButton;
class RadioButton;
class TabHeader;
class ValueControl;
} // namespace Controls

namespace PVNCommon
{
class Options;
}

namespace PVN
{

class ServicesHost;

class OptionsForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // Start pages.
    enum Page : std::uint32_t
    {
        PAGE_INTERFACE = 0,
        PAGE_FILTER_EDITOR = 1,
        PAGE_SCRIPTS = 2,
        PAGE_GAMMA = 3,
        PAGE_RENDERING = 4,
        PAGE_ONLINE = 5,
    };
    static constexpr double WIDTH = 563;
    static constexpr double HEIGHT = 384;

    // The options it shows and writes, and the help it opens, come from the services.
    OptionsForm(Controls::Control* parent, ServicesHost& services);
    ~OptionsForm() override;
    void release() override;
    void dispose() override {}

    // Runs the dialog on the page; true when OK closed it and the options were written.
    bool execute(std::uint32_t page);
    // Sets every control from the options (the application's or the defaults); reads only.
    void load_options(const PVNCommon::Options& options);

    Controls::Form& get_form() { return *m_form; }
    Controls::TabHeader& get_tab_header() { return *m_tabs; }
    // The pages in their tab order.
    const std::array<Controls::Panel*, 6>& get_pages() const { return m_pages; }
    Controls::PushButton& get_ok_button() { return *m_ok; }
    Controls::PushButton& get_cancel_button() { return *m_cancel; }
    Controls::PushButton& get_reset_button() { return *m_reset; }
    Controls::LinkLabel& get_help_link() { return *m_help_link; }
    Controls::RadioButton& get_connection_button(std::size_t index) { return *m_connection[index]; }
    Controls::Edit& get_host_edit() { return *m_host; }
    Controls::ColorControl& get_border_color_swatch() { return *m_border_color; }
    Controls::Edit& get_port_edit() { return *m_port; }
    Controls::NumericEdit& get_gamma_edit() { return *m_gamma; }
    Controls::CheckBox& get_dither_box() { return *m_dither; }
    Controls::ComboBox& get_passes_combo() { return *m_passes; }
    Controls::ComboBox& get_temporary_combo() { return *m_temporary; }
    const std::vector<std::wstring>& get_temporary_folders() const { return m_temporary_folders; }
    Controls::NumericEdit& get_lua_limit_edit() { return *m_lua_limit; }
    Controls::ValueControl& get_ram_control() { return *m_ram; }

private:
    void build_interface_page(Controls::Panel* page);
    void build_editor_page(Controls::Panel* page);
    void build_rendering_page(Controls::Panel* page);
    void build_scripts_page(Controls::Panel* page);
    void build_gamma_page(Controls::Panel* page);
    void build_online_page(Controls::Panel* page);
    void fill_temporary_locations();
    void write_options(PVNCommon::Options& options, bool& restart);
    std::int32_t get_selected_tab() const;

    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_scale_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_border_color_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_cache_preservation_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_connection_type_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_tab_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_cancel_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_ok_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_reset_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_help_click(const Controls::ControlNotificationEventArgs& arguments);

    Controls::Control* m_parent;
    ServicesHost& m_services;
    std::unique_ptr<Controls::Form> m_form;
    Controls::TabHeader* m_tabs = nullptr;
    std::array<Controls::Panel*, 6> m_pages{};
    // Interface.
    Controls::ColorControl* m_border_color = nullptr;
    Controls::ValueControl* m_border_opacity = nullptr;
    Controls::RadioButton* m_wheel_scrolls = nullptr;
    Controls::RadioButton* m_wheel_adjusts = nullptr;
    Controls::CheckBox* m_map_description = nullptr;
    Controls::CheckBox* m_notify_aspect = nullptr;
    Controls::CheckBox* m_notify_seamless = nullptr;
    Controls::CheckBox* m_cache_preservation = nullptr;
    Controls::NumericEdit* m_megapixels = nullptr;
    Controls::ComboBox* m_passes = nullptr;
    Controls::CheckBox* m_reduce_preview = nullptr;
    Controls::CheckBox* m_elapsed_time = nullptr;
    Controls::CheckBox* m_invert_wheel = nullptr;
    // Filter Editor.
    Controls::CheckBox* m_obsolete_category = nullptr;
    Controls::CheckBox* m_selection_in_pan = nullptr;
    Controls::RadioButton* m_left_to_right = nullptr;
    Controls::RadioButton* m_right_to_left = nullptr;
    Controls::ValueControl* m_workspace_opacity = nullptr;
    Controls::CheckBox* m_double_click_editor = nullptr;
    // Rendering.
    Controls::ComboBox* m_temporary = nullptr;
    Controls::Label* m_ram_label = nullptr;
    Controls::ValueControl* m_ram = nullptr;
    Controls::RadioButton* m_all_cpus = nullptr;
    Controls::RadioButton* m_single_cpu = nullptr;
    Controls::CheckBox* m_dither = nullptr;
    // Scripts.
    Controls::CheckBox* m_unsafe_scripts = nullptr;
    Controls::ComboBox* m_unsafe_opening = nullptr;
    Controls::NumericEdit* m_lua_limit = nullptr;
    // Gamma.
    Controls::RadioButton* m_gamma_enabled = nullptr;
    Controls::RadioButton* m_gamma_disabled = nullptr;
    Controls::NumericEdit* m_gamma = nullptr;
    Controls::CheckBox* m_gamma_notifications = nullptr;
    // Online.
    std::array<Controls::RadioButton*, 3> m_update_check{};
    std::array<Controls::RadioButton*, 3> m_usage_stats{};
    Controls::RadioButton* m_website = nullptr;
    Controls::RadioButton* m_builtin_library = nullptr;
    std::array<Controls::RadioButton*, 3> m_connection{};
    Controls::Edit* m_host = nullptr;
    Controls::Edit* m_port = nullptr;
    // Bottom row.
    Controls::PushButton* m_reset = nullptr;
    Controls::PushButton* m_ok = nullptr;
    Controls::PushButton* m_cancel = nullptr;
    Controls::LinkLabel* m_help_link = nullptr;
    // The folder of each temporary files item: empty for the default one; the last item chooses a folder.
    std::vector<std::wstring> m_temporary_folders;
};

} // namespace PVN
