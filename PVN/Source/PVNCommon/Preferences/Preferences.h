// What the main application remembers between runs without the user setting it ("Preferences.xml"):
// window rectangles and splitters, recent files, the new blank image, the last export folder and author,
// editor and library toggles, tutorial tip counters, the randomize panel's strength and the hidden Debug
// switches that only an edited file sets. Every change is written at once unless it happens inside an
// update bracket.
#pragma once

#include "PVNCommon/Preferences/SettingsFile.h"

#include "PVNLib/Rendering/PresetRandomization.h"

#include <cstdint>
#include <list>
#include <string>

namespace PVNCommon
{

// Getters return members directly and most setters hand the member and the new value to set_value
// of the base class, while counters and recent lists have their own methods because they depend on
// what is already stored. A new setting needs a member with a default, its accessors, an entry in
// the schema and a line in both read_items and write_items.
class Preferences : public SettingsFile
{
public:
    // Holds the four edges of a window, not a position and a size. A default object has all edges
    // at 0 and so counts as unset.
    struct Rectangle
    {
        double left = 0.0;
        double top = 0.0;
        double right = 0.0;
        double bottom = 0.0;
        // Compares the edges exactly, with no tolerance, so edges of 100.0 and 100.5 make
        // different rectangles.
        bool operator==(const Rectangle&) const = default;
        // Set unless both the width and the height are exactly 0.
        bool is_set() const { return right - left != 0.0 || bottom - top != 0.0; }
    };
    // The upper left place of a window whose size is not remembered. The default (0, 0) is unset
    // because neither coordinate is positive; for the same reason (0, 120) is unset.
    struct Point
    {
        double x = 0.0;
        double y = 0.0;
        bool operator==(const Point&) const = default;
        // (2147483647, 2147483647) is unset; any other point only when both coordinates are positive.
        bool is_set() const { return !(x == 2147483647.0 && y == 2147483647.0) && x > 0.0 && y > 0.0; }
    };
    using Color = SettingsItems::Color;
    // Recent lists keep at most this many entries after an addition (a file may bring one more).
    static constexpr std::size_t RECENT_LIMIT = 9;

    Preferences();
    // Defined in the source file because it has work to do before the members are destroyed.
    ~Preferences() override;

    bool get_show_beta_help_stub() const { return m_show_beta_help_stub; }
    void set_show_beta_help_stub(bool value) { set_value(m_show_beta_help_stub, value); }
    bool get_hide_preview_size_notice() const { return m_hide_preview_size_notice; }
    void set_hide_preview_size_notice(bool value) { set_value(m_hide_preview_size_notice, value); }

    const std::wstring& get_last_used_author() const { return m_last_used_author; }
    void set_last_used_author(const std::wstring& value) { set_value(m_last_used_author, value); }
    const std::wstring& get_last_used_authors_url() const { return m_last_used_authors_url; }
    void set_last_used_authors_url(const std::wstring& value) { set_value(m_last_used_authors_url, value); }
    bool get_snap_to_grid() const { return m_snap_to_grid; }
    void set_snap_to_grid(bool value) { set_value(m_snap_to_grid, value); }
    bool get_move_subtree() const { return m_move_subtree; }
    void set_move_subtree(bool value) { set_value(m_move_subtree, value); }
    // Whether leaving a group connects a free inner root input; true, neither read from nor written to the file.
    bool get_group_root_connection() const { return m_group_root_connection; }

    bool get_hide_already_downloaded() const { return m_hide_already_downloaded; }
    void set_hide_already_downloaded(bool value) { set_value(m_hide_already_downloaded, value); }
    bool get_low_rank_sorting() const { return m_low_rank_sorting; }
    void set_low_rank_sorting(bool value) { set_value(m_low_rank_sorting, value); }

    // Returns the number as stored, which after a call of the setter may lie above 2; only a level
    // read from a file is limited to 2.
    uint32_t get_randomization_level() const { return m_randomization_level; }
    // Stores any number; get_randomization_settings refuses a level above 2.
    void set_randomization_level(uint32_t value) { set_value(m_randomization_level, value); }
    // Brings the returned object up to the current level, so call it again after
    // set_randomization_level. A reference kept from an earlier call still shows the old level
    // until then.
    const PVNLib::RandomizationSettings& get_randomization_settings();

    // Ordered from the most recent to the oldest. The reference is to the live list, so a loop
    // over it must not go on from an entry that remove_recent_image has just erased; iterators to
    // the other entries stay valid, as this is a std::list.
    const std::list<std::wstring>& get_recent_images() const { return m_recent_images; }
    void add_recent_image(const std::wstring& path) { add_recent(m_recent_images, path); }
    void remove_recent_image(const std::wstring& path) { remove_recent(m_recent_images, path); }
    const std::list<std::wstring>& get_recent_projects() const { return m_recent_projects; }
    void add_recent_project(const std::wstring& path) { add_recent(m_recent_projects, path); }
    void remove_recent_project(const std::wstring& path) { remove_recent(m_recent_projects, path); }

    uint32_t get_new_image_width() const { return m_new_image_width; }
    void set_new_image_width(uint32_t value) { set_value(m_new_image_width, value); }
    uint32_t get_new_image_height() const { return m_new_image_height; }
    void set_new_image_height(uint32_t value) { set_value(m_new_image_height, value); }
    const Color& get_new_image_color() const { return m_new_image_color; }
    void set_new_image_color(const Color& value) { set_value(m_new_image_color, value); }

    const std::wstring& get_export_directory() const { return m_export_directory; }
    void set_export_directory(const std::wstring& value) { set_value(m_export_directory, value); }

    // New or opened images counted up to 3; times the tip was shown counted up to 7.
    void count_new_open_image();
    // Can exceed 3 when the file holds a larger number, since counting only stops and does not
    // bring the value down.
    uint32_t get_new_open_images_count() const { return m_new_open_images_count; }
    void count_new_open_images_tip();
    // Asking does not count as showing. The caller has to call count_new_open_images_tip for each
    // showing, otherwise this stays true.
    bool can_show_new_open_images_tip() const { return m_new_open_images_show_count < 7; }
    bool get_export_balloon_shown() const { return m_export_balloon_shown; }
    void set_export_balloon_shown(bool value) { set_value(m_export_balloon_shown, value); }
    // Presets added so far; the preset notes tip is due at exactly 3.
    void count_added_preset();
    // True only between the third and the fourth call of count_added_preset, so it has to be asked
    // right after counting. At 2 it is too early, and at 4 the chance has passed.
    bool is_preset_notes_tip_due() const { return m_added_presets == 3; }
    bool get_editor_pan_zoom_tip() const { return m_editor_pan_zoom_tip; }
    void set_editor_pan_zoom_tip(bool value) { set_value(m_editor_pan_zoom_tip, value); }
    bool get_randomization_locks() const { return m_randomization_locks; }
    void set_randomization_locks(bool value) { set_value(m_randomization_locks, value); }

    const Rectangle& get_browser_window_rectangle() const { return m_browser.rectangle; }
    void set_browser_window_rectangle(const Rectangle& value) { set_value(m_browser.rectangle, value); }
    // Ask this before using the rectangle: until a rectangle is stored the getter returns four
    // zeros, which is no usable place for a window.
    bool has_browser_window_rectangle() const { return m_browser.rectangle.is_set(); }
    bool get_browser_window_maximized() const { return m_browser.maximized; }
    // Independent of the rectangle in memory, but written to the file only together with a
    // rectangle that is set.
    void set_browser_window_maximized(bool value) { set_value(m_browser.maximized, value); }
    double get_browser_vertical_separator_position() const { return m_browser.vertical_separator; }
    // A fraction lasts only until the next reading: 250.7 is stored in the file as 250.
    void set_browser_vertical_separator_position(double value) { set_value(m_browser.vertical_separator, value); }
    double get_browser_horizontal_separator_position() const { return m_browser.horizontal_separator; }
    void set_browser_horizontal_separator_position(double value) { set_value(m_browser.horizontal_separator, value); }
    double get_browser_filters_separator_position() const { return m_browser.filters_separator; }
    void set_browser_filters_separator_position(double value) { set_value(m_browser.filters_separator, value); }

    const Rectangle& get_editor_window_rectangle() const { return m_editor.rectangle; }
    void set_editor_window_rectangle(const Rectangle& value) { set_value(m_editor.rectangle, value); }
    bool has_editor_window_rectangle() const { return m_editor.rectangle.is_set(); }
    bool get_editor_window_maximized() const { return m_editor.maximized; }
    void set_editor_window_maximized(bool value) { set_value(m_editor.maximized, value); }
    double get_editor_vertical_separator_position() const { return m_editor.vertical_separator; }
    void set_editor_vertical_separator_position(double value) { set_value(m_editor.vertical_separator, value); }
    double get_editor_horizontal_separator_position() const { return m_editor.horizontal_separator; }
    void set_editor_horizontal_separator_position(double value) { set_value(m_editor.horizontal_separator, value); }

    const Rectangle& get_configure_channels_window_rectangle() const { return m_configure_channels; }
    void set_configure_channels_window_rectangle(const Rectangle& value) { set_value(m_configure_channels, value); }
    bool has_configure_channels_window_rectangle() const { return m_configure_channels.is_set(); }
    const Rectangle& get_export_window_rectangle() const { return m_export_window; }
    void set_export_window_rectangle(const Rectangle& value) { set_value(m_export_window, value); }
    bool has_export_window_rectangle() const { return m_export_window.is_set(); }
    const Rectangle& get_imported_images_window_rectangle() const { return m_imported_images; }
    void set_imported_images_window_rectangle(const Rectangle& value) { set_value(m_imported_images, value); }
    bool has_imported_images_window_rectangle() const { return m_imported_images.is_set(); }
    const Rectangle& get_rename_tabs_window_rectangle() const { return m_rename_tabs; }
    void set_rename_tabs_window_rectangle(const Rectangle& value) { set_value(m_rename_tabs, value); }
    bool has_rename_tabs_window_rectangle() const { return m_rename_tabs.is_set(); }
    const Rectangle& get_download_window_rectangle() const { return m_download.rectangle; }
    void set_download_window_rectangle(const Rectangle& value) { set_value(m_download.rectangle, value); }
    bool has_download_window_rectangle() const { return m_download.rectangle.is_set(); }
    // True until a file or the setter says otherwise, unlike the browser and editor windows, which
    // start unmaximized.
    bool get_download_window_maximized() const { return m_download.maximized; }
    void set_download_window_maximized(bool value) { set_value(m_download.maximized, value); }

    const Point& get_updates_window_origin() const { return m_updates_origin; }
    void set_updates_window_origin(const Point& value) { set_value(m_updates_origin, value); }
    // An origin that fails this test is not written either, so the window has no remembered place
    // in the next run.
    bool has_updates_window_origin() const { return m_updates_origin.is_set(); }
    const Point& get_filter_info_window_origin() const { return m_filter_info_origin; }
    void set_filter_info_window_origin(const Point& value) { set_value(m_filter_info_origin, value); }
    bool has_filter_info_window_origin() const { return m_filter_info_origin.is_set(); }

    // The hidden switches of the Debug group (only an edited file sets them).
    bool get_check_missed_environments() const { return m_debug.check_missed_environments; }
    bool get_allow_render_preview() const { return m_debug.allow_render_preview; }
    bool get_allow_debug_menu() const { return m_debug.allow_debug_menu; }
    bool get_log_soap_failures() const { return m_debug.log_soap_failures; }
    // The debug getters have no setters beside them: the values change only when read_items finds
    // a Debug group.
    const std::wstring& get_use_debug_library() const { return m_debug.use_debug_library; }
    const std::wstring& get_library_location() const { return m_debug.library_location; }
    bool get_use_wiki_help() const { return m_debug.use_wiki_help; }

    // Always false; no member and no file item stands behind it.
    bool get_dialog_form_flag() const { return false; }

private:
    // Shared by the browser, editor and download windows, though not each of them uses every
    // field. The order of the first two fields matters, because m_download is initialized by
    // position.
    struct MainWindow
    {
        Rectangle rectangle;
        bool maximized = false;
        double vertical_separator = 0.0;
        double horizontal_separator = 0.0;
        // Read and written for the browser window only; in the other two objects it keeps its
        // default.
        double filters_separator = 0.0;
    };
    // These defaults are in force when the file has no Debug group, so they describe the behaviour
    // of an ordinary installation.
    struct DebugSwitches
    {
        bool check_missed_environments = true;
        bool allow_render_preview = true;
        bool allow_debug_menu = false;
        bool log_soap_failures = false;
        std::wstring use_debug_library;
        std::wstring library_location;
        bool use_wiki_help = false;
    };

    void read_items(const PVNLib::Serialization::DataItem& root) override;
    void write_items(PVNLib::Serialization::DataItem& root) const override;
    // Static and given the list as a parameter, so images and projects follow the same rules for
    // order, duplicates and length.
    static void add_recent(std::list<std::wstring>& list, const std::wstring& path);
    static void remove_recent(std::list<std::wstring>& list, const std::wstring& path);

    // Tells "absent" from "present and false". An absent item is not written, while one that is
    // present goes back even when its value is false.
    bool m_language_switch_present = false;
    bool m_allow_language_switch_controls = false;
    // Follows the last tree read. Without it each save would put the hidden switches into the
    // user's file.
    bool m_debug_present = false;
    // Its level is only as fresh as the last call of get_randomization_settings; the stored
    // setting is m_randomization_level.
    PVNLib::RandomizationSettings m_randomization;
    std::list<std::wstring> m_recent_images;
    std::list<std::wstring> m_recent_projects;

    bool m_show_beta_help_stub = false;
    bool m_hide_preview_size_notice = false;
    std::wstring m_last_used_author;
    std::wstring m_last_used_authors_url;
    bool m_snap_to_grid = true;
    bool m_move_subtree = false;
    bool m_group_root_connection = true;
    bool m_hide_already_downloaded = false;
    bool m_low_rank_sorting = true;
    // The middle of the accepted levels 0 to 2.
    uint32_t m_randomization_level = 1;
    uint32_t m_new_image_width = 600;
    uint32_t m_new_image_height = 600;
    Color m_new_image_color;
    std::wstring m_export_directory;
    uint32_t m_new_open_images_count = 0;
    uint32_t m_new_open_images_show_count = 0;
    bool m_export_balloon_shown = false;
    // Signed to match the integer item in the file. It goes on counting after the tip, so that the
    // value 3 is not seen again with each further preset.
    int32_t m_added_presets = 0;
    bool m_editor_pan_zoom_tip = true;
    bool m_randomization_locks = true;
    MainWindow m_browser;
    MainWindow m_editor;
    Rectangle m_configure_channels;
    Rectangle m_export_window;
    Rectangle m_imported_images;
    Rectangle m_rename_tabs;
    // Initialized by position: an empty rectangle, then maximized as true. The separators keep the
    // 0.0 from MainWindow.
    MainWindow m_download{{}, true};
    Point m_updates_origin;
    // Starts at the largest 32-bit signed integer in both coordinates, a value that a double holds
    // exactly and that Point::is_set treats as unset. The test would otherwise accept it, as both
    // numbers are positive. The updates window starts at (0, 0), which is unset as well.
    Point m_filter_info_origin{2147483647.0, 2147483647.0};
    DebugSwitches m_debug;
};

} // namespace PVNCommon
