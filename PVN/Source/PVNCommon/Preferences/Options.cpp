/*
 * Holds the program's options and moves them between members and a tree of named items, on top of
 * the settings file base class. The schema, the reader and the writer repeat the same group and
 * item names, so a new option has to be added to all three. Reading sends values with a restricted
 * range through the public setters, which puts a stored value under the same checks as one set by
 * the user interface. Other values go straight into their members. The setters also note changes,
 * and the temporary folder is created as soon as its location or name is set.
 */
#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/RenderingSettings.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <cmath>

namespace PVNCommon
{

using PVNLib::Serialization::DataItem;
using PVNLib::Serialization::Schema;
namespace Ser = PVNLib::Serialization;
using namespace SettingsItems;

namespace
{

// Describes the groups and value types the options tree may contain. It is built once, on first
// use, and the constructor passes it to the base class.
const Schema& get_options_schema()
{
    static const Schema schema = [] {
        using namespace PVNLib::Utils;
        Schema root(L"Options", Ser::ITEM_REQUIRED_UNIQUE);
        Schema& interface = add_group(root, L"Interface");
        add_value(interface, L"ShowMapDescription", create_bool_value_schema);
        add_value(interface, L"NotifyIntegerAspectRatio", create_bool_value_schema);
        add_value(interface, L"NotifyOutputNotSeamless", create_bool_value_schema);
        add_value(interface, L"InvertMouseWheelZoom", create_bool_value_schema);
        add_value(interface, L"MouseWheelScrollingInScrollbox", create_bool_value_schema);
        Schema& border = add_group(interface, L"Border");
        add_value(border, L"Color", create_color_schema);
        add_value(border, L"Transparency", create_real_value_schema);
        Schema& editor = add_group(root, L"FilterEditor");
        add_value(editor, L"ShowObsoleteCategory", create_bool_value_schema);
        add_value(editor, L"EnableSelectionInPanMode", create_bool_value_schema);
        add_value(editor, L"DblclickOpenEditor", create_bool_value_schema);
        add_value(editor, L"LTRDirection", create_bool_value_schema);
        add_value(editor, L"WorkspaceOpacity", create_real_value_schema);
        // The items of this group are defined by RenderingOptions, which also reads them; only the
        // writing is spelled out in this class.
        RenderingOptions::add_to_schema(add_group(root, L"Rendering"));
        Schema& gamma = add_group(root, L"Gamma");
        add_value(gamma, L"GammaValue", create_real_value_schema);
        add_value(gamma, L"GammaCorrection", create_bool_value_schema);
        add_value(gamma, L"GammaCorrectionNotification", create_bool_value_schema);
        Schema& scripts = add_group(root, L"Scripts");
        add_value(scripts, L"EnableUnsafeScriptExecution", create_bool_value_schema);
        add_value(scripts, L"UnsafeScriptNotificationType", create_unsigned_value_schema);
        add_value(scripts, L"LuaInstructionsLimit", create_unsigned_value_schema);
        Schema& library = add_group(root, L"FilterLibrary");
        add_value(library, L"LibraryCheckType", create_unsigned_value_schema);
        add_value(library, L"UsageStatsSendingType", create_unsigned_value_schema);
        add_value(library, L"InternetConnectionType", create_unsigned_value_schema);
        add_value(library, L"UseWebLibrary", create_bool_value_schema);
        Schema& proxy = add_group(library, L"ProxySettings");
        add_value(proxy, L"Host", create_id_value_schema);
        add_value(proxy, L"Port", create_unsigned_value_schema);
        return root;
    }();
    return schema;
}

// Limits a fraction to the range 0 to 1: 1.7 becomes 1.0 and -0.2 becomes 0.0.
double clamp_unit(double value)
{
    // NaN needs its own case, because comparisons with it are false and std::clamp would hand it
    // back unchanged.
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

Options::Options() : SettingsFile(get_options_schema(), L"options", L"Options")
{
}

Options::~Options()
{
    // This has to run in the destructor of this class, while its members still exist. Once the
    // base destructor runs, the members are gone and virtual calls no longer reach the overrides
    // made here.
    prepare_destruction();
}

// Takes over what the tree contains. Each group is looked up by name first, and a missing group
// leaves its members at their present values, so a partial tree is accepted. An exception from a
// setter leaves this method at once, with the groups read before it already applied and the later
// ones untouched.
void Options::read_items(const DataItem& root)
{
    if (root.has_item(L"Interface"))
    {
        const DataItem& group = root.get_item(L"Interface");
        read_flag(group, L"ShowMapDescription", m_show_map_description);
        read_flag(group, L"NotifyIntegerAspectRatio", m_notify_integer_aspect_ratio);
        read_flag(group, L"NotifyOutputNotSeamless", m_notify_output_not_seamless);
        read_flag(group, L"InvertMouseWheelZoom", m_invert_mouse_wheel_zoom);
        read_flag(group, L"MouseWheelScrollingInScrollbox", m_mouse_wheel_scrolling_in_scrollbox);
        if (group.has_item(L"Border"))
        {
            const DataItem& border = group.get_item(L"Border");
            // An absent color leaves the current one in place; a color that is read loses its
            // alpha in the setter.
            if (const auto color = read_color(border, L"Color"))
                set_border_color(*color);
            // A stored fraction outside 0 to 1 is clamped by the setter and not refused.
            if (const auto* value = find_value(border, L"Transparency"))
                set_border_transparency(value->get_real());
        }
    }
    if (root.has_item(L"FilterEditor"))
    {
        const DataItem& group = root.get_item(L"FilterEditor");
        read_flag(group, L"ShowObsoleteCategory", m_show_obsolete_category);
        read_flag(group, L"EnableSelectionInPanMode", m_enable_selection_in_pan_mode);
        read_flag(group, L"DblclickOpenEditor", m_dblclick_open_editor);
        read_flag(group, L"LTRDirection", m_ltr_direction);
        if (const auto* value = find_value(group, L"WorkspaceOpacity"))
            set_workspace_opacity(value->get_real());
    }
    if (root.has_item(L"Scripts"))
    {
        const DataItem& group = root.get_item(L"Scripts");
        read_flag(group, L"EnableUnsafeScriptExecution", m_enable_unsafe_script_execution);
        // Unlike the flags around it, this value can end the reading: a number above 2 that
        // differs from the current one makes the setter throw a StateError.
        if (const auto* value = find_value(group, L"UnsafeScriptNotificationType"))
            set_unsafe_script_notification_type(value->get_unsigned());
        read_unsigned(group, L"LuaInstructionsLimit", m_lua_instructions_limit);
    }
    if (root.has_item(L"Gamma"))
    {
        const DataItem& group = root.get_item(L"Gamma");
        // The setter applies the allowed gamma range to the stored number too.
        if (const auto* value = find_value(group, L"GammaValue"))
            set_gamma(value->get_real());
        read_flag(group, L"GammaCorrection", m_gamma_correction);
        read_flag(group, L"GammaCorrectionNotification", m_gamma_correction_notification);
    }
    // Fills the whole rendering structure in one call, so its items do not pass through the
    // setters of this class.
    if (root.has_item(L"Rendering"))
        RenderingOptions::read(m_rendering, root.get_item(L"Rendering"));
    if (root.has_item(L"FilterLibrary"))
    {
        const DataItem& group = root.get_item(L"FilterLibrary");
        if (const auto* value = find_value(group, L"LibraryCheckType"))
            set_library_check_type(value->get_unsigned());
        if (const auto* value = find_value(group, L"UsageStatsSendingType"))
            set_usage_stats_sending_type(value->get_unsigned());
        read_unsigned(group, L"InternetConnectionType", m_internet_connection_type);
        read_flag(group, L"UseWebLibrary", m_use_web_library);
        if (group.has_item(L"ProxySettings"))
        {
            const DataItem& proxy = group.get_item(L"ProxySettings");
            // The host and the port are read independently, so either may be missing and then
            // keeps its current value. A stored port of 0 makes the setter throw an ArgumentError.
            if (const auto* value = find_value(proxy, L"Host"))
                set_proxy_host(value->get_id());
            if (const auto* value = find_value(proxy, L"Port"))
                set_proxy_port(value->get_unsigned());
        }
    }
}

// Builds the complete tree from the members, including values that still equal their defaults. The
// order of the groups differs from the reader's, which does no harm because the reader finds them
// by name.
void Options::write_items(DataItem& root) const
{
    DataItem& interface = root.add_unique_item(L"Interface");
    put_flag(interface, L"ShowMapDescription", m_show_map_description);
    put_flag(interface, L"NotifyIntegerAspectRatio", m_notify_integer_aspect_ratio);
    put_flag(interface, L"NotifyOutputNotSeamless", m_notify_output_not_seamless);
    put_flag(interface, L"InvertMouseWheelZoom", m_invert_mouse_wheel_zoom);
    put_flag(interface, L"MouseWheelScrollingInScrollbox", m_mouse_wheel_scrolling_in_scrollbox);
    DataItem& border = interface.add_unique_item(L"Border");
    put_color(border, L"Color", m_border_color);
    put_real(border, L"Transparency", m_border_transparency);
    DataItem& editor = root.add_unique_item(L"FilterEditor");
    put_flag(editor, L"ShowObsoleteCategory", m_show_obsolete_category);
    put_flag(editor, L"EnableSelectionInPanMode", m_enable_selection_in_pan_mode);
    put_flag(editor, L"DblclickOpenEditor", m_dblclick_open_editor);
    put_flag(editor, L"LTRDirection", m_ltr_direction);
    put_real(editor, L"WorkspaceOpacity", m_workspace_opacity);
    DataItem& rendering = root.add_unique_item(L"Rendering");
    put_flag(rendering, L"UseMultithreading", m_rendering.use_multithreading);
    put_flag(rendering, L"Dither", m_rendering.dither);
    // The member holds an internal value while the tree holds a count of passes. This conversion
    // is the counterpart of the one in set_progressive_passes, and the two must stay matched or
    // the setting would change with each save and load.
    put_unsigned(rendering, L"ProgressivePasses", pass_count_from_value(m_rendering.progressive_passes));
    put_id(rendering, L"TemporaryFilesLocation", m_rendering.temporary_files_location);
    put_unsigned(rendering, L"RAMUsageLimit", m_rendering.ram_usage_limit);
    put_flag(rendering, L"ReducePreviewSize", m_rendering.reduce_preview_size);
    put_flag(rendering, L"ShowRenderingCompleteNotice", m_rendering.show_rendering_complete_notice);
    put_flag(rendering, L"UseCachePreservation", m_rendering.use_cache_preservation);
    put_real(rendering, L"CachePreservationMegapixels", m_rendering.cache_preservation_megapixels);
    put_flag(rendering, L"UseDebugScripts", m_rendering.use_debug_scripts);
    DataItem& gamma = root.add_unique_item(L"Gamma");
    put_real(gamma, L"GammaValue", m_gamma);
    put_flag(gamma, L"GammaCorrection", m_gamma_correction);
    put_flag(gamma, L"GammaCorrectionNotification", m_gamma_correction_notification);
    DataItem& scripts = root.add_unique_item(L"Scripts");
    put_flag(scripts, L"EnableUnsafeScriptExecution", m_enable_unsafe_script_execution);
    put_unsigned(scripts, L"UnsafeScriptNotificationType", m_unsafe_script_notification_type);
    put_unsigned(scripts, L"LuaInstructionsLimit", m_lua_instructions_limit);
    DataItem& library = root.add_unique_item(L"FilterLibrary");
    put_unsigned(library, L"LibraryCheckType", m_library_check_type);
    put_unsigned(library, L"UsageStatsSendingType", m_usage_stats_sending_type);
    put_unsigned(library, L"InternetConnectionType", m_internet_connection_type);
    put_flag(library, L"UseWebLibrary", m_use_web_library);
    // The group exists only while a host is set. A port chosen without a host is therefore not
    // written, and the reader then leaves the port as it was.
    if (!m_proxy_host.empty())
    {
        DataItem& proxy = library.add_unique_item(L"ProxySettings");
        put_id(proxy, L"Host", m_proxy_host);
        put_unsigned(proxy, L"Port", m_proxy_port);
    }
}

void Options::set_border_color(const Color& color)
{
    // Alpha is fixed at 1 because transparency is an option of its own: a color of 0.2, 0.4, 0.6
    // with alpha 0.3 is stored as 0.2, 0.4, 0.6 with alpha 1.
    set_value(m_border_color, Color{color.red, color.green, color.blue, 1.0});
}

void Options::set_border_transparency(double value)
{
    set_value(m_border_transparency, clamp_unit(value));
}

void Options::set_workspace_opacity(double value)
{
    set_value(m_workspace_opacity, clamp_unit(value));
}

// Takes the count a user would choose and stores the internal value for it, so code that reads the
// member directly must not treat it as a count.
void Options::set_progressive_passes(uint32_t count)
{
    set_value(m_rendering.progressive_passes, pass_value_from_count(count));
}

void Options::set_temporary_files_location(const std::wstring& location)
{
    // An unchanged location returns early, so this call neither creates the folder again nor marks
    // the options as changed.
    if (location == m_rendering.temporary_files_location)
        return;
    // The member is assigned before the folder is created, since get_temporary_files_folder builds
    // its path from it; in the other order the folder would appear under the old location.
    m_rendering.temporary_files_location = location;
    Zelk::IO::create_directories(get_temporary_files_folder());
    mark_changed();
}

// Joins the parent and the folder name on each call, so the result follows later changes of
// either. An empty location stands for the system's temporary directory; with the location
// "/scratch" and the name "work" the folder is "work" inside "/scratch".
std::wstring Options::get_temporary_files_folder() const
{
    const std::wstring parent = m_rendering.temporary_files_location.empty() ? Zelk::IO::get_temp_directory()
                                                                             : m_rendering.temporary_files_location;
    return Zelk::IO::combine_path(parent, m_temporary_folder_name);
}

void Options::set_temporary_folder_name(const std::wstring& name)
{
    // The name is not among the items that write_items stores, so nothing is marked as changed. It
    // is set before the folder is created because the path is derived from it.
    m_temporary_folder_name = name;
    Zelk::IO::create_directories(get_temporary_files_folder());
}

void Options::set_gamma(double gamma)
{
    // Both limits are themselves allowed. NaN fails the check, since neither comparison holds for
    // it.
    ZELK_CHECK(gamma <= MAX_ALLOWED_GAMMA && gamma >= MIN_ALLOWED_GAMMA,
               Zelk::Strings::format(L"Gamma value for setting is out of the allowed range %f..%f", MIN_ALLOWED_GAMMA,
                                     MAX_ALLOWED_GAMMA));
    set_value(m_gamma, gamma);
}

// Shared by the three options whose values are 0, 1 or 2. The message is a format with one %u,
// which receives the refused value.
void Options::set_enumeration(uint32_t& member, uint32_t value, const wchar_t* message)
{
    if (member == value)
        return;
    // The test comes before the assignment, so a refused value such as 3 leaves the member and the
    // changed mark as they were.
    if (value > 2)
        throw Zelk::StateError(Zelk::Strings::format(message, value));
    member = value;
    mark_changed();
}

// Sets just the two script fields and leaves the rest of the caller's settings alone. It copies
// the values of this moment, so a later change of the options needs another call.
void Options::copy_script_options(PVNLib::RenderingSettings& settings) const
{
    settings.unsafe_scripts_enabled = m_enable_unsafe_script_execution;
    settings.lua_instructions_limit = m_lua_instructions_limit;
}

void Options::set_unsafe_script_notification_type(uint32_t value)
{
    set_enumeration(m_unsafe_script_notification_type, value, L"Unknown unsafe scripts permission type %u.");
}

void Options::set_library_check_type(uint32_t value)
{
    set_enumeration(m_library_check_type, value, L"Unknown library check type %u.");
}

void Options::set_usage_stats_sending_type(uint32_t value)
{
    set_enumeration(m_usage_stats_sending_type, value, L"Unknown usage stats sending permition type %u.");
}

void Options::set_proxy_port(uint32_t port)
{
    // Ports 1 and 65535 are accepted, while 0 and 65536 throw before the stored port is touched.
    if (port < 1 || port > 65535)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid proxy port %u.", port));
    set_value(m_proxy_port, port);
}

} // namespace PVNCommon
