/*
 * Turns the remembered interface state into a tree of named items and back, and keeps the counters
 * and recent lists in order in between. The constructor gives the base class a schema that is
 * built once; read_items fills the members from a tree and write_items builds the tree from the
 * members. A group that is missing on reading leaves its settings as they were, so the defaults of
 * the class stand in for it. Two presence flags taken while reading decide whether hidden items
 * are written again. Schema, reader and writer are linked only by the item names, which have to
 * agree.
 */
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Math.h"
#include "Zelk_Graphics/UserInt.h"

#include <algorithm>

namespace PVNCommon
{

using PVNLib::Serialization::DataItem;
using PVNLib::Serialization::Schema;
namespace Ser = PVNLib::Serialization;
using namespace SettingsItems;

namespace
{

// Shared by the window groups that store a rectangle, so the schema uses the one item name that
// read_rectangle and write_rectangle look for. The factory function is passed on, not a finished
// schema.
void add_rectangle(Schema& window)
{
    add_value(window, L"Rectangle", PVNLib::Utils::create_rect_schema);
}

// Describes the whole tree. An item added to read_items or write_items needs its entry here too,
// under the same group and with the matching value type.
const Schema& get_preferences_schema()
{
    // A static inside a function is built on the first call, and only once even when several
    // threads arrive together. It also does not depend on the order in which globals of other
    // source files are initialized.
    static const Schema schema = [] {
        using namespace PVNLib::Utils;
        Schema root(L"Preferences", Ser::ITEM_REQUIRED_UNIQUE);
        // add_group returns a reference to the new group inside its parent. Each such reference is
        // used up before the parent gets another child, so nothing here relies on references
        // surviving the parent's growth. Keep that order when adding groups.
        Schema& globals = add_group(root, L"Globals");
        add_value(globals, L"Gamma", create_real_value_schema);
        add_value(globals, L"AllowLanguageSwitchControls", create_bool_value_schema);
        add_value(globals, L"ShowBetaHelpStub", create_bool_value_schema);
        add_value(globals, L"HidePreviewSizeNotice", create_bool_value_schema);
        Schema& editor = add_group(root, L"FilterEditor");
        add_value(editor, L"LastUsedAuthor", create_id_value_schema);
        add_value(editor, L"LastUsedAuthorsURL", create_id_value_schema);
        add_value(editor, L"SnapToGrid", create_bool_value_schema);
        add_value(editor, L"MoveSubtree", create_bool_value_schema);
        Schema& library = add_group(root, L"FilterLibrary");
        add_value(library, L"HideAlreadyDownloaded", create_bool_value_schema);
        add_value(library, L"LowRankSorting", create_bool_value_schema);
        Schema& randomization = add_group(root, L"Randomization");
        randomization.add_parameter(L"level", Ser::TYPE_UNSIGNED, Ser::PARAMETER_REQUIRED);
        for (const wchar_t* name : {L"affects_variation", L"affects_controls", L"affects_lighting", L"affects_size"})
            randomization.add_parameter(name, Ser::TYPE_BOOLEAN, Ser::PARAMETER_OPTIONAL);
        // add_item returns the schema of the File item, so the name parameter belongs to each file
        // and not to the group. The order of the files carries their age, so no time is stored.
        for (const wchar_t* list : {L"RecentImages", L"RecentProjects"})
            add_group(root, list)
                .add_item(L"File", Ser::ITEM_NORMAL)
                .add_parameter(L"name", Ser::TYPE_ID, Ser::PARAMETER_REQUIRED);
        Schema& image = add_group(root, L"NewImage");
        add_value(image, L"Width", create_unsigned_value_schema);
        add_value(image, L"Height", create_unsigned_value_schema);
        add_value(image, L"Color", create_color_schema);
        add_value(add_group(root, L"Export"), L"ExportDirectory", create_id_value_schema);
        Schema& balloons = add_group(root, L"TutorialBalloons");
        Schema& open_images = add_group(balloons, L"NewOpenImages");
        open_images.add_parameter(L"count", Ser::TYPE_UNSIGNED, Ser::PARAMETER_REQUIRED);
        open_images.add_parameter(L"showcount", Ser::TYPE_UNSIGNED, Ser::PARAMETER_REQUIRED);
        add_value(balloons, L"ExportBalloonShown", create_bool_value_schema);
        // An integer in spite of its name: it holds the number of presets added, m_added_presets.
        // Turning it into a flag would lose the count between runs.
        add_value(balloons, L"PresetNameBalloonShown", create_integer_value_schema);
        add_value(balloons, L"EditorPanZoom", create_bool_value_schema);
        add_value(balloons, L"NormalMap", create_bool_value_schema);
        add_value(balloons, L"RandomizationLocks", create_bool_value_schema);
        Schema& positions = add_group(root, L"Positions");
        Schema& browser = add_group(positions, L"BrowserWindow");
        add_rectangle(browser);
        add_value(browser, L"Maximized", create_bool_value_schema);
        // Separators are integers in the file although the members are doubles; read_separator and
        // put_separator convert between the two.
        add_value(browser, L"VerticalSeparatorPosition", create_integer_value_schema);
        add_value(browser, L"HorizontalSeparatorPosition", create_integer_value_schema);
        add_value(browser, L"FiltersSeparatorPosition", create_integer_value_schema);
        Schema& editor_window = add_group(positions, L"EditorWindow");
        add_rectangle(editor_window);
        add_value(editor_window, L"Maximized", create_bool_value_schema);
        add_value(editor_window, L"VerticalSeparatorPosition", create_integer_value_schema);
        add_value(editor_window, L"HorizontalSeparatorPosition", create_integer_value_schema);
        // These windows are remembered by their rectangle alone, and the two in the later loop by
        // their origin alone. Moving a name between the loops also needs a change in read_items,
        // write_items and the type of the member.
        for (const wchar_t* window :
             {L"ConfigureChannelsWindow", L"ExportWindow", L"ImportedImagesWindow", L"RenameTabsWindow"})
            add_rectangle(add_group(positions, window));
        Schema& download = add_group(positions, L"DownloadWindow");
        add_rectangle(download);
        add_value(download, L"Maximized", create_bool_value_schema);
        for (const wchar_t* window : {L"UpdatesWindow", L"FilterInfoWindow"})
            add_value(add_group(positions, window), L"Origin", create_int_point_schema);
        Schema& debug = add_group(root, L"Debug");
        add_value(debug, L"CheckMissedEnvironments", create_bool_value_schema);
        add_value(debug, L"AllowRenderPreview", create_bool_value_schema);
        add_value(debug, L"AllowDebugMenu", create_bool_value_schema);
        add_value(debug, L"LogSoapFailures", create_bool_value_schema);
        add_value(debug, L"UseDebugLibrary", create_id_value_schema);
        add_value(debug, L"LibraryLocation", create_id_value_schema);
        add_value(debug, L"UseWikiHelp", create_bool_value_schema);
        return root;
    }();
    return schema;
}

// A missing item leaves the member untouched, so a file without the separator keeps the position
// already held, at first 0.0.
void read_separator(const DataItem& item, const wchar_t* name, double& member)
{
    if (const auto* value = find_value(item, name))
        member = value->get_integer();
}

void read_rectangle(const DataItem& window, Preferences::Rectangle& rectangle)
{
    if (!window.has_item(L"Rectangle"))
        return;
    Zelk::Graphics::Rect rect;
    PVNLib::Utils::read_rect(window.get_item(L"Rectangle"), rect);
    // The four edges are replaced together, in the member order of Rectangle. They are positions,
    // not sizes: a window at 100, 50 that is 800 wide and 600 high has the edges 100, 50, 900,
    // 650.
    rectangle = {rect.left.get_value(), rect.top.get_value(), rect.right.get_value(), rect.bottom.get_value()};
}

// Adds the item without a test. The callers check is_set first, so a window that was never placed
// gets no group at all.
void write_rectangle(DataItem& window, const Preferences::Rectangle& rectangle)
{
    Zelk::Graphics::Rect rect;
    rect.left = rectangle.left;
    rect.top = rectangle.top;
    rect.right = rectangle.right;
    rect.bottom = rectangle.bottom;
    PVNLib::Utils::write_rect(window.add_unique_item(L"Rectangle"), rect);
}

void read_origin(const DataItem& window, Preferences::Point& origin)
{
    if (window.has_item(L"Origin"))
        PVNLib::Utils::read_int_point(window.get_item(L"Origin"), origin.x, origin.y);
}

// Takes over the order of the file, where the most recent path comes first. A path that occurs
// twice keeps its first and therefore more recent place.
void read_recent(const DataItem& root, const wchar_t* name, std::list<std::wstring>& list)
{
    if (!root.has_item(name))
        return;
    // Cleared only once the group is known to exist: a missing group keeps the present list, while
    // an empty group empties it.
    list.clear();
    for (const DataItem& file : root.get_item(name).get_items())
    {
        if (!file.has_parameter(L"name"))
            continue;
        const std::wstring& path = file.get_parameter(L"name").get_id();
        // The size is tested before the insertion, so a list of nine still takes one more. Of
        // twelve different paths in a file the first ten are kept and the last two dropped.
        if (list.size() <= Preferences::RECENT_LIMIT && std::find(list.begin(), list.end(), path) == list.end())
            list.push_back(path);
    }
}

void write_recent(DataItem& root, const wchar_t* name, const std::list<std::wstring>& list)
{
    // The group is added for an empty list too, so that reading it back gives an empty list and
    // does not leave older entries standing.
    DataItem& group = root.add_unique_item(name);
    for (const std::wstring& path : list)
        group.add_item(L"File").add_parameter(Ser::TYPE_ID, L"name").set_id(path);
}

} // namespace

// While the base constructor runs, a virtual call does not reach the overrides of this class and
// the members do not exist yet, so read_items can do its work only after construction.
Preferences::Preferences() : SettingsFile(get_preferences_schema(), L"preferences", L"Preferences")
{
}

Preferences::~Preferences()
{
    // Called here and not left to the base destructor, because here the members and the
    // write_items override still exist; by the time ~SettingsFile runs both are gone.
    prepare_destruction();
}

// The level is copied into m_randomization on each call, which is why this getter is not const.
// Since the setter takes any number, a bad level shows up here and not when it is set; 4294967295,
// for instance, becomes -1 in the cast.
const PVNLib::RandomizationSettings& Preferences::get_randomization_settings()
{
    // A level beyond the int range reads as negative and is refused like any other invalid level.
    m_randomization.set_level(static_cast<int32_t>(m_randomization_level));
    return m_randomization;
}

// The calls at 0, 1 and 2 add one. From 3 on a call neither changes the counter nor marks a
// change, so opening further images causes no more writing.
void Preferences::count_new_open_image()
{
    if (m_new_open_images_count <= 2)
    {
        ++m_new_open_images_count;
        mark_changed();
    }
}

void Preferences::count_new_open_images_tip()
{
    // Seven calls take the counter from 0 to 7, where can_show_new_open_images_tip turns false.
    // The 6 here and the 7 there belong together: with a lower limit here the counter would stop
    // early and the tip would stay allowed for good.
    if (m_new_open_images_show_count <= 6)
    {
        ++m_new_open_images_show_count;
        mark_changed();
    }
}

void Preferences::count_added_preset()
{
    // Counted past 3 so that the tip is due only once; wraps instead of overflowing after 2^31 presets.
    m_added_presets = static_cast<int32_t>(static_cast<uint32_t>(m_added_presets) + 1u);
    mark_changed();
}

// Puts the path at the front, so the list runs from the most recent to the oldest. With a to i in
// the list, adding j gives j, a to h, while adding c gives c, a, b, d to i. Paths are compared
// character by character, so two spellings of one file are two entries.
void Preferences::add_recent(std::list<std::wstring>& list, const std::wstring& path)
{
    const auto found = std::find(list.begin(), list.end(), path);
    // The path is already the most recent, so nothing moves. The second half of the test is for
    // the empty list, where find returns an iterator equal to both begin and end; without it the
    // first path could never be added.
    if (found == list.begin() && found != list.end())
        return;
    if (found != list.end())
        list.erase(found);
    list.push_front(path);
    // A loop because a file can bring ten entries: a new path then makes eleven, and two have to
    // go from the old end.
    while (list.size() > RECENT_LIMIT)
        list.pop_back();
}

// An unknown path is ignored. Removing one match is enough, as neither add_recent nor read_recent
// lets the same path in twice.
void Preferences::remove_recent(std::list<std::wstring>& list, const std::wstring& path)
{
    const auto found = std::find(list.begin(), list.end(), path);
    if (found != list.end())
        list.erase(found);
}

// Each group is tested before it is fetched, so a file with only some of the groups is read as far
// as it goes and the other settings keep their values.
void Preferences::read_items(const DataItem& root)
{
    if (root.has_item(L"Globals"))
    {
        const DataItem& globals = root.get_item(L"Globals");
        // Presence is noted apart from the value so that write_items gives the item back only to a
        // file that had it. Without a Globals group the flag stays as it was.
        m_language_switch_present = globals.has_item(L"AllowLanguageSwitchControls");
        read_flag(globals, L"AllowLanguageSwitchControls", m_allow_language_switch_controls);
        read_flag(globals, L"ShowBetaHelpStub", m_show_beta_help_stub);
        read_flag(globals, L"HidePreviewSizeNotice", m_hide_preview_size_notice);
    }
    // Set on every reading, to false as well, unlike the language switch flag. It keeps
    // write_items from adding the hidden group where there was none.
    m_debug_present = root.has_item(L"Debug");
    if (m_debug_present)
    {
        const DataItem& debug = root.get_item(L"Debug");
        read_flag(debug, L"CheckMissedEnvironments", m_debug.check_missed_environments);
        read_flag(debug, L"AllowRenderPreview", m_debug.allow_render_preview);
        read_flag(debug, L"AllowDebugMenu", m_debug.allow_debug_menu);
        read_flag(debug, L"LogSoapFailures", m_debug.log_soap_failures);
        read_id(debug, L"UseDebugLibrary", m_debug.use_debug_library);
        read_id(debug, L"LibraryLocation", m_debug.library_location);
        read_flag(debug, L"UseWikiHelp", m_debug.use_wiki_help);
    }
    if (root.has_item(L"FilterEditor"))
    {
        const DataItem& editor = root.get_item(L"FilterEditor");
        if (const auto* value = find_value(editor, L"LastUsedAuthor"))
            set_last_used_author(value->get_id());
        if (const auto* value = find_value(editor, L"LastUsedAuthorsURL"))
            set_last_used_authors_url(value->get_id());
        if (const auto* value = find_value(editor, L"SnapToGrid"))
            set_snap_to_grid(value->get_boolean());
        if (const auto* value = find_value(editor, L"MoveSubtree"))
            set_move_subtree(value->get_boolean());
    }
    if (root.has_item(L"FilterLibrary"))
    {
        const DataItem& library = root.get_item(L"FilterLibrary");
        if (const auto* value = find_value(library, L"HideAlreadyDownloaded"))
            set_hide_already_downloaded(value->get_boolean());
        if (const auto* value = find_value(library, L"LowRankSorting"))
            set_low_rank_sorting(value->get_boolean());
    }
    // A level above 2 is lowered to 2, so a 7 in the file acts as 2 and never reaches the check in
    // get_randomization_settings. The parameter is fetched without a test because the schema makes
    // it required.
    if (root.has_item(L"Randomization"))
        set_randomization_level(
            std::min<uint32_t>(root.get_item(L"Randomization").get_parameter(L"level").get_unsigned(), 2u));
    if (root.has_item(L"NewImage"))
    {
        const DataItem& image = root.get_item(L"NewImage");
        read_unsigned(image, L"Width", m_new_image_width);
        read_unsigned(image, L"Height", m_new_image_height);
        // The result has to be tested before it is dereferenced; without a color in the file the
        // present one stays.
        if (const auto color = read_color(image, L"Color"))
            set_new_image_color(*color);
    }
    if (root.has_item(L"Export"))
        read_id(root.get_item(L"Export"), L"ExportDirectory", m_export_directory);
    read_recent(root, L"RecentImages", m_recent_images);
    read_recent(root, L"RecentProjects", m_recent_projects);
    if (root.has_item(L"TutorialBalloons"))
    {
        const DataItem& balloons = root.get_item(L"TutorialBalloons");
        if (balloons.has_item(L"NewOpenImages"))
        {
            const DataItem& open_images = balloons.get_item(L"NewOpenImages");
            // Taken as stored, without a limit: a count of 50 stays 50, because
            // count_new_open_image never lowers it.
            m_new_open_images_count = open_images.get_parameter(L"count").get_unsigned();
            if (open_images.has_parameter(L"showcount"))
                m_new_open_images_show_count = open_images.get_parameter(L"showcount").get_unsigned();
        }
        read_flag(balloons, L"ExportBalloonShown", m_export_balloon_shown);
        // Restores the preset count. With 2 in the file the next added preset makes 3, and the
        // notes tip becomes due.
        if (const auto* value = find_value(balloons, L"PresetNameBalloonShown"))
            m_added_presets = value->get_integer();
        read_flag(balloons, L"EditorPanZoom", m_editor_pan_zoom_tip);
        read_flag(balloons, L"RandomizationLocks", m_randomization_locks);
    }
    if (root.has_item(L"Positions"))
    {
        const DataItem& positions = root.get_item(L"Positions");
        // Reads the two windows that have splitters. The last argument is true only for the
        // browser window, as the schema gives the editor window no filters separator.
        const auto read_main = [&](const wchar_t* name, MainWindow& window, bool filters) {
            if (!positions.has_item(name))
                return;
            const DataItem& item = positions.get_item(name);
            read_rectangle(item, window.rectangle);
            read_flag(item, L"Maximized", window.maximized);
            read_separator(item, L"VerticalSeparatorPosition", window.vertical_separator);
            read_separator(item, L"HorizontalSeparatorPosition", window.horizontal_separator);
            if (filters)
                read_separator(item, L"FiltersSeparatorPosition", window.filters_separator);
        };
        const auto read_window = [&](const wchar_t* name, Rectangle& rectangle) {
            if (positions.has_item(name))
                read_rectangle(positions.get_item(name), rectangle);
        };
        read_main(L"BrowserWindow", m_browser, true);
        read_main(L"EditorWindow", m_editor, false);
        read_window(L"ConfigureChannelsWindow", m_configure_channels);
        read_window(L"ExportWindow", m_export_window);
        read_window(L"ImportedImagesWindow", m_imported_images);
        read_window(L"RenameTabsWindow", m_rename_tabs);
        // Not read through read_main, because this window has no separator items in the file.
        if (positions.has_item(L"DownloadWindow"))
        {
            const DataItem& item = positions.get_item(L"DownloadWindow");
            read_rectangle(item, m_download.rectangle);
            read_flag(item, L"Maximized", m_download.maximized);
        }
        if (positions.has_item(L"UpdatesWindow"))
            read_origin(positions.get_item(L"UpdatesWindow"), m_updates_origin);
        if (positions.has_item(L"FilterInfoWindow"))
            read_origin(positions.get_item(L"FilterInfoWindow"), m_filter_info_origin);
    }
}

// The counterpart of read_items. It is const and therefore relies on the presence flags that the
// last reading left behind.
void Preferences::write_items(DataItem& root) const
{
    DataItem& globals = root.add_unique_item(L"Globals");
    if (m_language_switch_present)
        put_flag(globals, L"AllowLanguageSwitchControls", m_allow_language_switch_controls);
    put_flag(globals, L"ShowBetaHelpStub", m_show_beta_help_stub);
    put_flag(globals, L"HidePreviewSizeNotice", m_hide_preview_size_notice);
    DataItem& editor = root.add_unique_item(L"FilterEditor");
    // An empty author or address gets no item, and a new object reading the file then keeps its
    // empty default. The export directory below is written in either case.
    if (!m_last_used_author.empty())
        put_id(editor, L"LastUsedAuthor", m_last_used_author);
    if (!m_last_used_authors_url.empty())
        put_id(editor, L"LastUsedAuthorsURL", m_last_used_authors_url);
    put_flag(editor, L"SnapToGrid", m_snap_to_grid);
    put_flag(editor, L"MoveSubtree", m_move_subtree);
    DataItem& library = root.add_unique_item(L"FilterLibrary");
    put_flag(library, L"HideAlreadyDownloaded", m_hide_already_downloaded);
    put_flag(library, L"LowRankSorting", m_low_rank_sorting);
    // Written as held, without the limit that the reader applies: a level of 5 set by code is
    // stored as 5 and comes back as 2.
    root.add_unique_item(L"Randomization")
        .add_parameter(Ser::TYPE_UNSIGNED, L"level")
        .set_unsigned(m_randomization_level);
    write_recent(root, L"RecentImages", m_recent_images);
    write_recent(root, L"RecentProjects", m_recent_projects);
    DataItem& image = root.add_unique_item(L"NewImage");
    put_unsigned(image, L"Width", m_new_image_width);
    put_unsigned(image, L"Height", m_new_image_height);
    put_color(image, L"Color", m_new_image_color);
    put_id(root.add_unique_item(L"Export"), L"ExportDirectory", m_export_directory);
    DataItem& balloons = root.add_unique_item(L"TutorialBalloons");
    DataItem& open_images = balloons.add_unique_item(L"NewOpenImages");
    open_images.add_parameter(Ser::TYPE_UNSIGNED, L"count").set_unsigned(m_new_open_images_count);
    open_images.add_parameter(Ser::TYPE_UNSIGNED, L"showcount").set_unsigned(m_new_open_images_show_count);
    put_flag(balloons, L"ExportBalloonShown", m_export_balloon_shown);
    put_integer(balloons, L"PresetNameBalloonShown", m_added_presets);
    put_flag(balloons, L"EditorPanZoom", m_editor_pan_zoom_tip);
    put_flag(balloons, L"RandomizationLocks", m_randomization_locks);
    // The group itself is written even if no window has a place yet; the windows inside it are
    // added only when they are set.
    DataItem& positions = root.add_unique_item(L"Positions");
    // Separator positions keep whole pixels; the fraction is dropped.
    const auto put_separator = [](DataItem& item, const wchar_t* name, double value) {
        put_integer(item, name, Zelk::Math::to_int32_saturated(value));
    };
    const auto write_main = [&](const wchar_t* name, const MainWindow& window, bool separators, bool filters) {
        // Without a rectangle the whole group is left out, and with it the maximized state and the
        // separators. A window that is maximized but has no rectangle therefore starts with its
        // defaults in the next run.
        if (!window.rectangle.is_set())
            return;
        DataItem& item = positions.add_unique_item(name);
        write_rectangle(item, window.rectangle);
        put_flag(item, L"Maximized", window.maximized);
        // The download window ends here, since the schema knows no separators for it.
        if (!separators)
            return;
        put_separator(item, L"VerticalSeparatorPosition", window.vertical_separator);
        put_separator(item, L"HorizontalSeparatorPosition", window.horizontal_separator);
        if (filters)
            put_separator(item, L"FiltersSeparatorPosition", window.filters_separator);
    };
    const auto write_window = [&](const wchar_t* name, const Rectangle& rectangle) {
        if (rectangle.is_set())
            write_rectangle(positions.add_unique_item(name), rectangle);
    };
    // An origin with a zero or negative coordinate counts as unset, so (300, 0) leaves no group in
    // the file.
    const auto write_origin = [&](const wchar_t* name, const Point& origin) {
        if (origin.is_set())
            PVNLib::Utils::write_int_point(positions.add_unique_item(name).add_unique_item(L"Origin"), origin.x,
                                           origin.y);
    };
    write_main(L"BrowserWindow", m_browser, true, true);
    write_main(L"EditorWindow", m_editor, true, false);
    write_window(L"ConfigureChannelsWindow", m_configure_channels);
    write_window(L"ExportWindow", m_export_window);
    write_window(L"ImportedImagesWindow", m_imported_images);
    write_window(L"RenameTabsWindow", m_rename_tabs);
    write_main(L"DownloadWindow", m_download, false, false);
    write_origin(L"UpdatesWindow", m_updates_origin);
    write_origin(L"FilterInfoWindow", m_filter_info_origin);
    // Once the group is present all seven switches are written, so a file that had only
    // AllowDebugMenu gets the other six with the values they currently have.
    if (m_debug_present)
    {
        DataItem& debug = root.add_unique_item(L"Debug");
        put_flag(debug, L"CheckMissedEnvironments", m_debug.check_missed_environments);
        put_flag(debug, L"AllowRenderPreview", m_debug.allow_render_preview);
        put_flag(debug, L"AllowDebugMenu", m_debug.allow_debug_menu);
        put_flag(debug, L"LogSoapFailures", m_debug.log_soap_failures);
        put_id(debug, L"UseDebugLibrary", m_debug.use_debug_library);
        put_id(debug, L"LibraryLocation", m_debug.library_location);
        put_flag(debug, L"UseWikiHelp", m_debug.use_wiki_help);
    }
}

} // namespace PVNCommon
