// The user's options ("Options.xml"): interface, filter editor, rendering, gamma, scripts and the online
// library connection. Every change is written at once unless it happens inside an update bracket.
#pragma once

#include "PVNCommon/Preferences/RenderingOptions.h"
#include "PVNCommon/Preferences/SettingsFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace PVNLib
{
// A forward declaration is enough because the type appears here only as a reference parameter of
// copy_script_options. Code that calls that method has to include the full definition itself.
struct RenderingSettings;
} // namespace PVNLib

namespace PVNCommon
{

// The stored unsafe script notification types, in the order of the Options window's list: ask, do not open,
// open.
constexpr uint32_t UNSAFE_SCRIPTS_ASK = 0;
// The numbers themselves go into the file, so renumbering these constants would give files that
// are already saved a different meaning.
constexpr uint32_t UNSAFE_SCRIPTS_REFUSE = 1;
constexpr uint32_t UNSAFE_SCRIPTS_OPEN = 2;

// The stored internet connection types: automatic, a direct connection, through the proxy.
constexpr uint32_t INTERNET_CONNECTION_AUTOMATIC = 0;
constexpr uint32_t INTERNET_CONNECTION_DIRECT = 1;
constexpr uint32_t INTERNET_CONNECTION_PROXY = 2;

// Keeps every option in a plain member whose initializer is the value used until a file or a
// setter supplies another. Getters return the member directly; the inline setters pass the member
// and the new value to set_value of the base class. Converting to and from the file is left to
// read_items and write_items.
class Options : public SettingsFile
{
public:
    // Both bounds are allowed values. They are each other's reciprocals, 1 / 0.1 = 10, so the
    // inverse of an allowed gamma stays in the same range and a division by zero cannot come from
    // a gamma of 0.
    static constexpr double MIN_ALLOWED_GAMMA = 0.1;
    static constexpr double MAX_ALLOWED_GAMMA = 10.0;

    using Color = SettingsItems::Color;

    Options();
    ~Options() override;

    bool get_show_map_description() const { return m_show_map_description; }
    void set_show_map_description(bool value) { set_flag(m_show_map_description, value); }
    bool get_notify_integer_aspect_ratio() const { return m_notify_integer_aspect_ratio; }
    void set_notify_integer_aspect_ratio(bool value) { set_flag(m_notify_integer_aspect_ratio, value); }
    bool get_notify_output_not_seamless() const { return m_notify_output_not_seamless; }
    void set_notify_output_not_seamless(bool value) { set_flag(m_notify_output_not_seamless, value); }
    bool get_invert_mouse_wheel_zoom() const { return m_invert_mouse_wheel_zoom; }
    void set_invert_mouse_wheel_zoom(bool value) { set_flag(m_invert_mouse_wheel_zoom, value); }
    bool get_mouse_wheel_scrolling_in_scrollbox() const { return m_mouse_wheel_scrolling_in_scrollbox; }
    void set_mouse_wheel_scrolling_in_scrollbox(bool value) { set_flag(m_mouse_wheel_scrolling_in_scrollbox, value); }
    Color get_border_color() const { return m_border_color; }
    // Alpha is always 1.
    void set_border_color(const Color& color);
    // Kept apart from the color, whose alpha stays at 1; code that draws the border has to combine
    // the two values.
    double get_border_transparency() const { return m_border_transparency; }
    void set_border_transparency(double value);

    bool get_show_obsolete_category() const { return m_show_obsolete_category; }
    void set_show_obsolete_category(bool value) { set_flag(m_show_obsolete_category, value); }
    bool get_enable_selection_in_pan_mode() const { return m_enable_selection_in_pan_mode; }
    void set_enable_selection_in_pan_mode(bool value) { set_flag(m_enable_selection_in_pan_mode, value); }
    bool get_dblclick_open_editor() const { return m_dblclick_open_editor; }
    void set_dblclick_open_editor(bool value) { set_flag(m_dblclick_open_editor, value); }
    bool get_ltr_direction() const { return m_ltr_direction; }
    void set_ltr_direction(bool value) { set_flag(m_ltr_direction, value); }
    double get_workspace_opacity() const { return m_workspace_opacity; }
    void set_workspace_opacity(double value);

    // Refers to the live member, so later calls of the setters below show through the reference.
    // Code that needs values that stay the same for a whole render has to take a copy.
    const RenderingOptions& get_rendering_options() const { return m_rendering; }
    bool get_use_multithreading() const { return m_rendering.use_multithreading; }
    void set_use_multithreading(bool value) { set_flag(m_rendering.use_multithreading, value); }
    bool get_dither() const { return m_rendering.dither; }
    void set_dither(bool value) { set_flag(m_rendering.dither, value); }
    // The pass value; the setter takes a pass count.
    int32_t get_progressive_passes() const { return m_rendering.progressive_passes; }
    // Getter and setter use different units, so saving the getter's result and passing it back
    // here need not restore the old setting.
    void set_progressive_passes(uint32_t count);
    const std::wstring& get_temporary_files_location() const { return m_rendering.temporary_files_location; }
    void set_temporary_files_location(const std::wstring& location);
    // Returned by value, unlike the location above, which is a reference to the stored string and
    // changes with it.
    std::wstring get_temporary_files_folder() const;
    void set_temporary_folder_name(const std::wstring& name);
    uint32_t get_ram_usage_limit() const { return m_rendering.ram_usage_limit; }
    void set_ram_usage_limit(uint32_t value) { set_value(m_rendering.ram_usage_limit, value); }
    bool get_reduce_preview_size() const { return m_rendering.reduce_preview_size; }
    void set_reduce_preview_size(bool value) { set_flag(m_rendering.reduce_preview_size, value); }
    bool get_show_rendering_complete_notice() const { return m_rendering.show_rendering_complete_notice; }
    void set_show_rendering_complete_notice(bool value) { set_flag(m_rendering.show_rendering_complete_notice, value); }
    bool get_use_cache_preservation() const { return m_rendering.use_cache_preservation; }
    void set_use_cache_preservation(bool value) { set_flag(m_rendering.use_cache_preservation, value); }
    double get_cache_preservation_megapixels() const { return m_rendering.cache_preservation_megapixels; }
    void set_cache_preservation_megapixels(double value)
    {
        set_value(m_rendering.cache_preservation_megapixels, value);
    }
    bool get_use_debug_scripts() const { return m_rendering.use_debug_scripts; }
    void set_use_debug_scripts(bool value) { set_flag(m_rendering.use_debug_scripts, value); }

    double get_gamma() const { return m_gamma; }
    // CheckFailed outside [MIN_ALLOWED_GAMMA, MAX_ALLOWED_GAMMA]; nothing is stored then.
    void set_gamma(double gamma);
    bool get_gamma_correction() const { return m_gamma_correction; }
    void set_gamma_correction(bool value) { set_flag(m_gamma_correction, value); }
    bool get_gamma_correction_notification() const { return m_gamma_correction_notification; }
    void set_gamma_correction_notification(bool value) { set_flag(m_gamma_correction_notification, value); }

    bool get_enable_unsafe_script_execution() const { return m_enable_unsafe_script_execution; }
    void set_enable_unsafe_script_execution(bool value) { set_flag(m_enable_unsafe_script_execution, value); }
    uint32_t get_unsafe_script_notification_type() const { return m_unsafe_script_notification_type; }
    void set_unsafe_script_notification_type(uint32_t value);
    uint32_t get_lua_instructions_limit() const { return m_lua_instructions_limit; }
    void set_lua_instructions_limit(uint32_t value) { set_value(m_lua_instructions_limit, value); }
    // The two script options into the settings of a render: whether unsafe scripts may run and their budget.
    void copy_script_options(PVNLib::RenderingSettings& settings) const;

    uint32_t get_library_check_type() const { return m_library_check_type; }
    void set_library_check_type(uint32_t value);
    uint32_t get_usage_stats_sending_type() const { return m_usage_stats_sending_type; }
    void set_usage_stats_sending_type(uint32_t value);
    uint32_t get_internet_connection_type() const { return m_internet_connection_type; }
    // The number goes straight on to set_value with no range test at this point, so code that
    // branches on the type needs an answer for numbers other than the three INTERNET_CONNECTION
    // constants.
    void set_internet_connection_type(uint32_t value) { set_value(m_internet_connection_type, value); }
    bool get_use_web_library() const { return m_use_web_library; }
    void set_use_web_library(bool value) { set_flag(m_use_web_library, value); }
    const std::wstring& get_proxy_host() const { return m_proxy_host; }
    void set_proxy_host(const std::wstring& host) { set_value(m_proxy_host, host); }
    uint32_t get_proxy_port() const { return m_proxy_port; }
    // ArgumentError "Invalid proxy port %u." outside 1..65535.
    void set_proxy_port(uint32_t port);

private:
    // The two overrides are a pair: an option handled in only one of them is either never saved or
    // never restored. Both have to use the same item names.
    void read_items(const PVNLib::Serialization::DataItem& root) override;
    void write_items(PVNLib::Serialization::DataItem& root) const override;
    // The bool reference binds only to a real bool, so passing one of the numeric options by
    // mistake does not compile. The flags inside m_rendering go through it as well.
    void set_flag(bool& member, bool value) { set_value(member, value); }
    // Takes the member by reference and the message from the caller, so that one routine can serve
    // several settings. These are plain uint32_t numbers, which the compiler does not restrict to
    // the named constants.
    void set_enumeration(uint32_t& member, uint32_t value, const wchar_t* message);

    // The render related options sit in one struct so that get_rendering_options can hand them
    // over together.
    RenderingOptions m_rendering;
    // Lies outside RenderingOptions, so a caller that holds only that struct does not see it.
    std::wstring m_temporary_folder_name;

    bool m_show_map_description = true;
    bool m_notify_integer_aspect_ratio = true;
    bool m_notify_output_not_seamless = true;
    bool m_invert_mouse_wheel_zoom = false;
    bool m_mouse_wheel_scrolling_in_scrollbox = true;
    Color m_border_color;
    double m_border_transparency = 0.5;
    bool m_show_obsolete_category = false;
    bool m_enable_selection_in_pan_mode = false;
    bool m_dblclick_open_editor = false;
    bool m_ltr_direction = true;
    double m_workspace_opacity = 0.05;
    double m_gamma = 2.2;
    bool m_gamma_correction = true;
    bool m_gamma_correction_notification = true;
    // Off until the user or the file turns it on. The notification type below starts at 0, which
    // is UNSAFE_SCRIPTS_ASK.
    bool m_enable_unsafe_script_execution = false;
    uint32_t m_unsafe_script_notification_type = 0;
    // One hundred million; copy_script_options passes it on as the budget of a render.
    uint32_t m_lua_instructions_limit = 100000000;
    uint32_t m_library_check_type = 1;
    uint32_t m_usage_stats_sending_type = 1;
    // Starts as INTERNET_CONNECTION_AUTOMATIC, so the proxy host may be empty while the port
    // already has a valid number.
    uint32_t m_internet_connection_type = 0;
    bool m_use_web_library = true;
    std::wstring m_proxy_host;
    uint32_t m_proxy_port = 8080;
};

} // namespace PVNCommon
