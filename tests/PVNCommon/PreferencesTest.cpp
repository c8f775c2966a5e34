// What the application remembers between runs: defaults, the file each change writes, update brackets,
// the recent lists, the tip counters, the window positions and the reading of good and broken files.
#include "PVNCommon/Preferences/Preferences.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <string>

namespace
{

using ParvaneTest::read_text;
using ParvaneTest::write_text;

namespace fs = std::filesystem;
using PVNCommon::Preferences;
using Zelk::ReleaseGuard;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string file_text(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Preferences>\r\n" + body + "</Preferences>\r\n";
}

struct ChangeCounter
{
    int calls = 0;
    void on_changed(const Zelk::Events::BaseEventArgs&) { ++calls; }
};

class PreferencesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pvn-preferences-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_file = m_folder / "Preferences.xml";
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
    fs::path m_file;
};

TEST_F(PreferencesTest, DefaultsAndTheFirstWrite)
{
    Preferences preferences;
    ReleaseGuard guard(preferences);
    preferences.set_file_name(m_file.wstring());
    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_TRUE(preferences.get_snap_to_grid());
    EXPECT_FALSE(preferences.get_move_subtree());
    EXPECT_TRUE(preferences.get_low_rank_sorting());
    EXPECT_EQ(preferences.get_randomization_level(), 1u);
    EXPECT_EQ(preferences.get_new_image_width(), 600u);
    EXPECT_EQ(preferences.get_new_image_height(), 600u);
    EXPECT_EQ(preferences.get_new_image_color(), (Preferences::Color{1, 1, 1, 1}));
    EXPECT_TRUE(preferences.get_editor_pan_zoom_tip());
    EXPECT_TRUE(preferences.get_randomization_locks());
    EXPECT_TRUE(preferences.get_download_window_maximized());
    EXPECT_FALSE(preferences.has_browser_window_rectangle());
    EXPECT_FALSE(preferences.has_updates_window_origin());
    EXPECT_FALSE(preferences.has_filter_info_window_origin());
    EXPECT_EQ(preferences.get_filter_info_window_origin(), (Preferences::Point{2147483647.0, 2147483647.0}));
    EXPECT_TRUE(preferences.get_check_missed_environments());
    EXPECT_TRUE(preferences.get_allow_render_preview());
    EXPECT_FALSE(preferences.get_allow_debug_menu());
    EXPECT_TRUE(preferences.can_show_new_open_images_tip());
    EXPECT_FALSE(preferences.get_dialog_form_flag());

    preferences.set_move_subtree(true);
    const std::string text = read_text(m_file);
    EXPECT_TRUE(contains(text, "<MoveSubtree value=\"true\"/>")) << text;
    EXPECT_TRUE(contains(text, "<Randomization level=\"1\"/>")) << text;
    EXPECT_TRUE(contains(text, "<Width value=\"600\"/>")) << text;
    for (const char* absent : {"Debug", "AllowLanguageSwitchControls", "LastUsedAuthor", "Gamma", "NormalMap",
                               "BrowserWindow", "UpdatesWindow", "FilterInfoWindow"})
        EXPECT_FALSE(contains(text, absent)) << absent << "\n" << text;

    try
    {
        preferences.set_file_name(m_file.wstring());
        ADD_FAILURE();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), Zelk::Strings::format(L"File name already assigned to preferences %p.",
                                                             static_cast<const void*>(&preferences)));
    }
    preferences.release();
}

TEST_F(PreferencesTest, EverySettingSurvivesSaveAndLoad)
{
    {
        Preferences preferences;
        ReleaseGuard guard(preferences);
        preferences.set_file_name(m_file.wstring());
        preferences.begin_update();
        preferences.set_show_beta_help_stub(true);
        preferences.set_hide_preview_size_notice(true);
        preferences.set_last_used_author(L"Ada <Ünal>");
        preferences.set_last_used_authors_url(L"https://example.org/~ada");
        preferences.set_snap_to_grid(false);
        preferences.set_hide_already_downloaded(true);
        preferences.set_low_rank_sorting(false);
        preferences.set_randomization_level(2);
        preferences.set_new_image_width(1024);
        preferences.set_new_image_height(77);
        preferences.set_new_image_color({0.25, 0.5, 0.75, 0.125});
        preferences.set_export_directory(L"/home/ada/exports");
        preferences.set_export_balloon_shown(true);
        preferences.set_editor_pan_zoom_tip(false);
        preferences.set_randomization_locks(false);
        preferences.set_browser_window_rectangle({10, 20, 810, 620});
        preferences.set_browser_window_maximized(true);
        preferences.set_browser_vertical_separator_position(120.9);
        preferences.set_browser_horizontal_separator_position(-33);
        preferences.set_browser_filters_separator_position(44);
        preferences.set_editor_window_rectangle({-5, 0, 95, 50});
        preferences.set_editor_horizontal_separator_position(7);
        preferences.set_export_window_rectangle({0, 0, 0, 30});
        preferences.set_download_window_rectangle({1, 2, 3, 4});
        preferences.set_download_window_maximized(false);
        preferences.set_updates_window_origin({15, 25});
        preferences.set_filter_info_window_origin({0, 5});
        preferences.add_recent_image(L"/a.png");
        preferences.add_recent_project(L"/p.pvproj");
        preferences.count_new_open_image();
        preferences.count_new_open_images_tip();
        preferences.count_added_preset();
        preferences.end_update();
        preferences.release();
    }
    const std::string text = read_text(m_file);
    EXPECT_TRUE(contains(text, "<VerticalSeparatorPosition value=\"120\"/>")) << text;
    EXPECT_TRUE(contains(text, "ExportWindow")) << text;
    EXPECT_FALSE(contains(text, "FilterInfoWindow")) << text;
    EXPECT_FALSE(contains(text, "ConfigureChannelsWindow")) << text;

    Preferences preferences;
    ReleaseGuard guard(preferences);
    preferences.set_file_name(m_file.wstring());
    EXPECT_TRUE(preferences.get_show_beta_help_stub());
    EXPECT_TRUE(preferences.get_hide_preview_size_notice());
    EXPECT_EQ(preferences.get_last_used_author(), L"Ada <Ünal>");
    EXPECT_EQ(preferences.get_last_used_authors_url(), L"https://example.org/~ada");
    EXPECT_FALSE(preferences.get_snap_to_grid());
    EXPECT_TRUE(preferences.get_hide_already_downloaded());
    EXPECT_FALSE(preferences.get_low_rank_sorting());
    EXPECT_EQ(preferences.get_randomization_level(), 2u);
    EXPECT_EQ(preferences.get_new_image_width(), 1024u);
    EXPECT_EQ(preferences.get_new_image_height(), 77u);
    EXPECT_EQ(preferences.get_new_image_color(), (Preferences::Color{0.25, 0.5, 0.75, 0.125}));
    EXPECT_EQ(preferences.get_export_directory(), L"/home/ada/exports");
    EXPECT_TRUE(preferences.get_export_balloon_shown());
    EXPECT_FALSE(preferences.get_editor_pan_zoom_tip());
    EXPECT_FALSE(preferences.get_randomization_locks());
    EXPECT_EQ(preferences.get_browser_window_rectangle(), (Preferences::Rectangle{10, 20, 810, 620}));
    EXPECT_TRUE(preferences.get_browser_window_maximized());
    EXPECT_EQ(preferences.get_browser_vertical_separator_position(), 120.0);
    EXPECT_EQ(preferences.get_browser_horizontal_separator_position(), -33.0);
    EXPECT_EQ(preferences.get_browser_filters_separator_position(), 44.0);
    EXPECT_EQ(preferences.get_editor_window_rectangle(), (Preferences::Rectangle{-5, 0, 95, 50}));
    EXPECT_EQ(preferences.get_editor_horizontal_separator_position(), 7.0);
    EXPECT_TRUE(preferences.has_export_window_rectangle());
    EXPECT_EQ(preferences.get_download_window_rectangle(), (Preferences::Rectangle{1, 2, 3, 4}));
    EXPECT_FALSE(preferences.get_download_window_maximized());
    EXPECT_EQ(preferences.get_updates_window_origin(), (Preferences::Point{15, 25}));
    EXPECT_FALSE(preferences.has_filter_info_window_origin());
    EXPECT_EQ(preferences.get_recent_images(), std::list<std::wstring>{L"/a.png"});
    EXPECT_EQ(preferences.get_recent_projects(), std::list<std::wstring>{L"/p.pvproj"});
    EXPECT_EQ(preferences.get_new_open_images_count(), 1u);
    EXPECT_FALSE(preferences.is_preset_notes_tip_due());
    EXPECT_EQ(preferences.get_randomization_settings().hue_shift, 90.0);
    preferences.release();
}

TEST_F(PreferencesTest, BracketsWriteOnceAndEqualValuesNothing)
{
    Preferences preferences;
    ReleaseGuard guard(preferences);
    ChangeCounter counter;
    preferences.set_file_name(m_file.wstring());
    preferences.set_changed_handler(Zelk::Events::make_invoke_adapter(&counter, &ChangeCounter::on_changed));
    preferences.begin_update();
    preferences.begin_update();
    preferences.set_new_image_width(1);
    preferences.set_new_image_height(2);
    preferences.set_snap_to_grid(false);
    preferences.end_update();
    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_EQ(counter.calls, 0);
    preferences.end_update();
    EXPECT_TRUE(fs::exists(m_file));
    EXPECT_EQ(counter.calls, 1);

    fs::remove(m_file);
    preferences.set_new_image_width(1);
    preferences.begin_update();
    preferences.end_update();
    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_EQ(counter.calls, 1);
    EXPECT_THROW(preferences.end_update(), Zelk::StateError);
    EXPECT_FALSE(preferences.is_updating());

    // The tip counters stop at their limits and then write nothing.
    for (int i = 0; i < 5; ++i)
        preferences.count_new_open_image();
    EXPECT_EQ(preferences.get_new_open_images_count(), 3u);
    EXPECT_EQ(counter.calls, 4);
    for (int i = 0; i < 9; ++i)
        preferences.count_new_open_images_tip();
    EXPECT_FALSE(preferences.can_show_new_open_images_tip());
    EXPECT_EQ(counter.calls, 11);
    for (int i = 1; i <= 4; ++i)
    {
        preferences.count_added_preset();
        EXPECT_EQ(preferences.is_preset_notes_tip_due(), i == 3) << i;
    }
    preferences.release();
}

TEST_F(PreferencesTest, RecentLists)
{
    std::string files;
    for (const char* name : {"1", "2", "3", "2", "4", "5", "6", "7", "8", "9", "10", "11"})
        files += std::string("\t\t<File name=\"") + name + "\"/>\r\n";
    write_text(m_file, file_text("\t<RecentImages>\r\n" + files + "\t</RecentImages>\r\n"));
    Preferences preferences;
    ReleaseGuard guard(preferences);
    preferences.set_file_name(m_file.wstring());
    EXPECT_EQ(preferences.get_recent_images(),
              (std::list<std::wstring>{L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10"}));
    preferences.add_recent_image(L"new");
    EXPECT_EQ(preferences.get_recent_images(),
              (std::list<std::wstring>{L"new", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8"}));
    preferences.add_recent_image(L"2");
    EXPECT_EQ(preferences.get_recent_images(),
              (std::list<std::wstring>{L"2", L"new", L"1", L"3", L"4", L"5", L"6", L"7", L"8"}));
    preferences.add_recent_image(L"2");
    preferences.remove_recent_image(L"5");
    preferences.remove_recent_image(L"absent");
    EXPECT_EQ(preferences.get_recent_images(),
              (std::list<std::wstring>{L"2", L"new", L"1", L"3", L"4", L"6", L"7", L"8"}));
    preferences.release();
}

TEST_F(PreferencesTest, HiddenGroupsAreWrittenBackOnlyWhenTheFileHadThem)
{
    write_text(m_file, file_text("\t<Globals>\r\n\t\t<AllowLanguageSwitchControls value=\"true\"/>\r\n\t</Globals>\r\n"
                                 "\t<Debug>\r\n\t\t<AllowDebugMenu value=\"true\"/>\r\n"
                                 "\t\t<UseDebugLibrary value=\"https://test.example\"/>\r\n\t</Debug>\r\n"));
    Preferences preferences;
    ReleaseGuard guard(preferences);
    preferences.set_file_name(m_file.wstring());
    EXPECT_TRUE(preferences.get_allow_debug_menu());
    EXPECT_EQ(preferences.get_use_debug_library(), L"https://test.example");
    EXPECT_TRUE(preferences.get_check_missed_environments());
    preferences.release();
    const std::string text = read_text(m_file);
    EXPECT_TRUE(contains(text, "<AllowLanguageSwitchControls value=\"true\"/>")) << text;
    EXPECT_TRUE(contains(text, "<AllowDebugMenu value=\"true\"/>")) << text;
    EXPECT_TRUE(contains(text, "<CheckMissedEnvironments value=\"true\"/>")) << text;
    EXPECT_TRUE(contains(text, "<LibraryLocation value=\"\"/>")) << text;
}

TEST_F(PreferencesTest, ReadingStopsAtABadValueAndKeepsTheFile)
{
    struct Case
    {
        std::string body;
        uint32_t level;
        uint32_t width;
        bool kept;
    };
    const Case cases[] = {
        {"\t<Randomization level=\"7\"/>\r\n\t<NewImage>\r\n\t\t<Width value=\"5\"/>\r\n\t</NewImage>\r\n", 2, 5,
         false},
        // A missing level ends the reading there: the later groups keep their defaults.
        {"\t<Randomization/>\r\n\t<NewImage>\r\n\t\t<Width value=\"5\"/>\r\n\t</NewImage>\r\n", 1, 600, true},
        {"\t<NewImage>\r\n\t\t<Width value=\"5\"/>\r\n\t\t<Color red=\"2\" green=\"0\" blue=\"0\" alpha=\"1\"/>\r\n"
         "\t</NewImage>\r\n",
         1, 5, true},
        {"\t<NewImage>\r\n\t\t<Width value=\"-5\"/>\r\n", 1, 600, true},
    };
    for (const Case& c : cases)
    {
        fs::remove(m_folder / "Preferences.xml.bad");
        const std::string text = file_text(c.body);
        write_text(m_file, text);
        Preferences preferences;
        ReleaseGuard guard(preferences);
        ChangeCounter counter;
        preferences.set_changed_handler(Zelk::Events::make_invoke_adapter(&counter, &ChangeCounter::on_changed));
        preferences.set_file_name(m_file.wstring());
        EXPECT_EQ(preferences.get_randomization_level(), c.level) << c.body;
        EXPECT_EQ(preferences.get_new_image_width(), c.width) << c.body;
        EXPECT_FALSE(preferences.is_updating());
        // Loading writes nothing but tells the handler once.
        EXPECT_EQ(counter.calls, 1);
        EXPECT_EQ(fs::exists(m_file), !c.kept) << c.body;
        if (c.kept)
        {
            EXPECT_EQ(read_text(m_folder / "Preferences.xml.bad"), text);
        }
        preferences.release();
    }

    Preferences preferences;
    ReleaseGuard guard(preferences);
    preferences.set_randomization_level(3);
    try
    {
        preferences.get_randomization_settings();
        ADD_FAILURE();
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Invalid randomization level 3.");
    }
    preferences.release();
}

} // namespace
