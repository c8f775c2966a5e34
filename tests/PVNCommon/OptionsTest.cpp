// The user's options and the shared rendering group: defaults, validating setters, update brackets, the
// file written on each change and the reading of good and broken files.
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/RenderingOptions.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/RenderingSettings.h"

#include "Zelk_Core/Exception.h"

#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include "support/TextFiles.h"
#include "support/SchemaNames.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using ParvaneTest::read_text;
using ParvaneTest::write_text;

namespace fs = std::filesystem;
using PVNCommon::Options;
using PVNCommon::RenderingOptions;
using PVNLib::Serialization::DataItem;

// Releases an object that the test did not release itself, so that a failed expectation never destroys a
// live framework object.
using Zelk::ReleaseGuard;

// The value attribute of the first element of that name, or "<missing>".
std::string value_of(const std::string& text, const std::string& element)
{
    const std::string start = "<" + element + " value=\"";
    const std::size_t at = text.find(start);
    if (at == std::string::npos)
        return "<missing>";
    const std::size_t begin = at + start.size();
    return text.substr(begin, text.find('"', begin) - begin);
}

// The text with the value attribute of the element replaced.
std::string with_value(std::string text, const std::string& element, const std::string& value)
{
    const std::string start = "<" + element + " value=\"";
    const std::size_t at = text.find(start);
    if (at == std::string::npos)
        return text;
    const std::size_t begin = at + start.size();
    return text.replace(begin, text.find('"', begin) - begin, value);
}

struct ChangeCounter
{
    int calls = 0;
    void on_changed(const Zelk::Events::BaseEventArgs&) { ++calls; }
};

class OptionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pvn-options-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_file = m_folder / "Options.xml";
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // The file that a bound instance with every default writes.
    std::string default_file_text()
    {
        const fs::path path = m_folder / "defaults" / "Options.xml";
        fs::create_directories(path.parent_path());
        Options options;
        options.set_file_name(path.wstring());
        options.release();
        return read_text(path);
    }

    fs::path m_folder;
    fs::path m_file;
};

// ---------------------------------------------------------------------------------------------
// Defaults and setters

TEST_F(OptionsTest, NewInstanceHoldsTheDefaultsAndWritesNothing)
{
    Options options;
    ReleaseGuard guard(options);
    EXPECT_TRUE(options.get_file_name().empty());
    EXPECT_TRUE(options.get_show_map_description());
    EXPECT_TRUE(options.get_notify_integer_aspect_ratio());
    EXPECT_TRUE(options.get_notify_output_not_seamless());
    EXPECT_FALSE(options.get_invert_mouse_wheel_zoom());
    EXPECT_TRUE(options.get_mouse_wheel_scrolling_in_scrollbox());
    const Options::Color border = options.get_border_color();
    EXPECT_EQ(border.red, 1.0);
    EXPECT_EQ(border.green, 1.0);
    EXPECT_EQ(border.blue, 1.0);
    EXPECT_EQ(border.alpha, 1.0);
    EXPECT_EQ(options.get_border_transparency(), 0.5);
    EXPECT_FALSE(options.get_show_obsolete_category());
    EXPECT_FALSE(options.get_enable_selection_in_pan_mode());
    EXPECT_FALSE(options.get_dblclick_open_editor());
    EXPECT_TRUE(options.get_ltr_direction());
    EXPECT_EQ(options.get_workspace_opacity(), 0.05);
    EXPECT_TRUE(options.get_use_multithreading());
    EXPECT_TRUE(options.get_dither());
    EXPECT_EQ(options.get_progressive_passes(), 3);
    EXPECT_TRUE(options.get_temporary_files_location().empty());
    EXPECT_EQ(options.get_ram_usage_limit(), 60u);
    EXPECT_TRUE(options.get_reduce_preview_size());
    EXPECT_FALSE(options.get_show_rendering_complete_notice());
    EXPECT_FALSE(options.get_use_cache_preservation());
    EXPECT_EQ(options.get_cache_preservation_megapixels(), 2.0);
    EXPECT_FALSE(options.get_use_debug_scripts());
    EXPECT_EQ(options.get_gamma(), 2.2);
    EXPECT_TRUE(options.get_gamma_correction());
    EXPECT_TRUE(options.get_gamma_correction_notification());
    EXPECT_FALSE(options.get_enable_unsafe_script_execution());
    EXPECT_EQ(options.get_unsafe_script_notification_type(), 0u);
    EXPECT_EQ(options.get_lua_instructions_limit(), 100000000u);
    EXPECT_EQ(options.get_library_check_type(), 1u);
    EXPECT_EQ(options.get_usage_stats_sending_type(), 1u);
    EXPECT_EQ(options.get_internet_connection_type(), 0u);
    EXPECT_TRUE(options.get_use_web_library());
    EXPECT_TRUE(options.get_proxy_host().empty());
    EXPECT_EQ(options.get_proxy_port(), 8080u);

    // Changes of an unbound instance reach the handler but no file.
    ChangeCounter counter;
    options.set_changed_handler(Zelk::Events::make_invoke_adapter(&counter, &ChangeCounter::on_changed));
    options.set_dither(false);
    EXPECT_EQ(counter.calls, 1);
    options.release();
    EXPECT_TRUE(fs::is_empty(m_folder));
}

// Every render takes the two script options with its settings: the defaults keep scripts safe with the
// default budget; what the user chose replaces what the settings held.
TEST_F(OptionsTest, ScriptOptionsReachTheRenderingSettings)
{
    Options options;
    PVNLib::RenderingSettings settings;
    settings.unsafe_scripts_enabled = true;
    options.copy_script_options(settings);
    EXPECT_FALSE(settings.unsafe_scripts_enabled);
    EXPECT_EQ(settings.lua_instructions_limit, 100000000u);
    options.set_enable_unsafe_script_execution(true);
    options.set_lua_instructions_limit(5000);
    options.copy_script_options(settings);
    EXPECT_TRUE(settings.unsafe_scripts_enabled);
    EXPECT_EQ(settings.lua_instructions_limit, 5000u);
    options.release();
}

TEST_F(OptionsTest, GammaOutsideItsRangeFailsTheCheckAndKeepsTheValue)
{
    Options options;
    ReleaseGuard guard(options);
    for (double gamma : {0.1, 10.0, 1.0})
    {
        options.set_gamma(gamma);
        EXPECT_EQ(options.get_gamma(), gamma);
    }
    for (double gamma : {0.0999, 10.0001, -1.0, std::numeric_limits<double>::quiet_NaN()})
    {
        try
        {
            options.set_gamma(gamma);
            ADD_FAILURE() << gamma << " was accepted";
        }
        catch (const Zelk::Helpers::CheckFailed& error)
        {
            const std::wstring& message = error.get_message();
            EXPECT_NE(message.find(L"gamma <= MAX_ALLOWED_GAMMA && gamma >= MIN_ALLOWED_GAMMA"), std::wstring::npos)
                << message;
            EXPECT_NE(message.find(L"Gamma value for setting is out of the allowed range 0.100000..10.000000"),
                      std::wstring::npos)
                << message;
            EXPECT_NE(message.find(L"set_gamma"), std::wstring::npos) << message;
        }
        EXPECT_EQ(options.get_gamma(), 1.0);
    }
    options.release();
}

TEST_F(OptionsTest, EnumerationsAndProxyPortRejectValuesOutOfRange)
{
    struct Case
    {
        const wchar_t* message;
        std::function<void(Options&, uint32_t)> set;
        std::function<uint32_t(const Options&)> get;
    };
    const Case cases[] = {
        {L"Unknown unsafe scripts permission type 3.",
         [](Options& o, uint32_t v) { o.set_unsafe_script_notification_type(v); },
         [](const Options& o) { return o.get_unsafe_script_notification_type(); }},
        {L"Unknown library check type 3.", [](Options& o, uint32_t v) { o.set_library_check_type(v); },
         [](const Options& o) { return o.get_library_check_type(); }},
        {L"Unknown usage stats sending permition type 3.",
         [](Options& o, uint32_t v) { o.set_usage_stats_sending_type(v); },
         [](const Options& o) { return o.get_usage_stats_sending_type(); }},
    };
    Options options;
    ReleaseGuard guard(options);
    for (const Case& c : cases)
    {
        c.set(options, 2);
        EXPECT_EQ(c.get(options), 2u);
        try
        {
            c.set(options, 3);
            ADD_FAILURE() << "3 was accepted";
        }
        catch (const Zelk::StateError& error)
        {
            EXPECT_EQ(error.get_message(), c.message);
        }
        EXPECT_EQ(c.get(options), 2u);
        c.set(options, 0);
        EXPECT_EQ(c.get(options), 0u);
    }

    // Any connection type is stored.
    options.set_internet_connection_type(7);
    EXPECT_EQ(options.get_internet_connection_type(), 7u);

    for (uint32_t port : {0u, 65536u})
    {
        try
        {
            options.set_proxy_port(port);
            ADD_FAILURE() << port << " was accepted";
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(), L"Invalid proxy port " + std::to_wstring(port) + L".");
        }
        EXPECT_EQ(options.get_proxy_port(), 8080u);
    }
    // The range check comes before the comparison with the stored value.
    EXPECT_THROW(options.set_proxy_port(0), Zelk::ArgumentError);
    for (uint32_t port : {1u, 65535u})
    {
        options.set_proxy_port(port);
        EXPECT_EQ(options.get_proxy_port(), port);
    }
    options.release();
}

TEST_F(OptionsTest, ClampedRealsAndTheBorderColour)
{
    Options options;
    ReleaseGuard guard(options);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> cases[] = {{1.7, 1.0}, {-3.0, 0.0}, {0.25, 0.25}, {nan, 0.0}};
    for (const auto& [given, stored] : cases)
    {
        options.set_border_transparency(given);
        EXPECT_EQ(options.get_border_transparency(), stored) << given;
        options.set_workspace_opacity(given);
        EXPECT_EQ(options.get_workspace_opacity(), stored) << given;
    }

    ChangeCounter counter;
    options.set_changed_handler(Zelk::Events::make_invoke_adapter(&counter, &ChangeCounter::on_changed));
    options.set_border_color({0.2, 0.4, 0.6, 0.3});
    const Options::Color color = options.get_border_color();
    EXPECT_EQ(color.red, 0.2);
    EXPECT_EQ(color.green, 0.4);
    EXPECT_EQ(color.blue, 0.6);
    EXPECT_EQ(color.alpha, 1.0);
    EXPECT_EQ(counter.calls, 1);
    // The same red, green and blue with another alpha is no change.
    options.set_border_color({0.2, 0.4, 0.6, 0.9});
    EXPECT_EQ(counter.calls, 1);
    options.release();
}

// ---------------------------------------------------------------------------------------------
// Changes, brackets and the file

TEST_F(OptionsTest, EachChangeWritesTheFileAndBracketsWriteOnce)
{
    Options options;
    ReleaseGuard guard(options);
    ChangeCounter counter;
    options.set_changed_handler(Zelk::Events::make_invoke_adapter(&counter, &ChangeCounter::on_changed));
    // Loading a missing file writes nothing; the handler learns of the load.
    options.set_file_name(m_file.wstring());
    EXPECT_EQ(options.get_file_name(), m_file.wstring());
    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_EQ(counter.calls, 1);
    counter.calls = 0;

    // An equal value changes nothing.
    options.set_dither(true);
    options.set_gamma(2.2);
    options.set_proxy_host(L"");
    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_EQ(counter.calls, 0);

    options.set_dither(false);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(value_of(read_text(m_file), "Dither"), "false");
    counter.calls = 0;

    // A bracket around many changes writes once, at its outermost end.
    fs::remove(m_file);
    options.begin_update();
    options.begin_update();
    EXPECT_TRUE(options.is_updating());
    options.set_gamma(1.8);
    options.set_ram_usage_limit(75);
    options.end_update();
    options.set_lua_instructions_limit(5000);
    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_EQ(counter.calls, 0);
    options.end_update();
    EXPECT_FALSE(options.is_updating());
    EXPECT_EQ(counter.calls, 1);
    const std::string text = read_text(m_file);
    EXPECT_EQ(value_of(text, "GammaValue"), "1.8");
    EXPECT_EQ(value_of(text, "RAMUsageLimit"), "75");
    EXPECT_EQ(value_of(text, "LuaInstructionsLimit"), "5000");

    // A bracket without a change writes nothing.
    fs::remove(m_file);
    options.begin_update();
    options.set_gamma(1.8);
    options.end_update();
    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_EQ(counter.calls, 1);

    try
    {
        options.end_update();
        ADD_FAILURE() << "an unopened bracket was closed";
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Attempt to end update which was not started.");
    }
    try
    {
        options.set_file_name((m_folder / "Other.xml").wstring());
        ADD_FAILURE() << "a second file name was accepted";
    }
    catch (const Zelk::StateError& error)
    {
        const std::wstring& message = error.get_message();
        EXPECT_EQ(message.rfind(L"File name already assigned to options ", 0), 0u) << message;
        EXPECT_NE(message.find(L"."), std::wstring::npos);
    }
    EXPECT_EQ(options.get_file_name(), m_file.wstring());

    // Release writes a last time, without the handler.
    fs::remove(m_file);
    options.release();
    EXPECT_TRUE(fs::exists(m_file));
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(OptionsTest, ProgressivePassesStoreThePassValueAndWriteTheCount)
{
    Options options;
    ReleaseGuard guard(options);
    options.set_file_name(m_file.wstring());
    options.set_progressive_passes(4);
    EXPECT_EQ(options.get_progressive_passes(), 3);
    EXPECT_FALSE(fs::exists(m_file));
    options.set_progressive_passes(3);
    EXPECT_EQ(options.get_progressive_passes(), 2);
    EXPECT_EQ(value_of(read_text(m_file), "ProgressivePasses"), "3");
    options.set_progressive_passes(7);
    EXPECT_EQ(options.get_progressive_passes(), 3);
    EXPECT_EQ(value_of(read_text(m_file), "ProgressivePasses"), "4");
    options.set_progressive_passes(0);
    EXPECT_EQ(value_of(read_text(m_file), "ProgressivePasses"), "0");
    options.release();
}

TEST_F(OptionsTest, EverySettingSurvivesSaveAndLoad)
{
    {
        Options options;
        ReleaseGuard guard(options);
        options.set_file_name(m_file.wstring());
        options.begin_update();
        options.set_show_map_description(false);
        options.set_notify_integer_aspect_ratio(false);
        options.set_notify_output_not_seamless(false);
        options.set_invert_mouse_wheel_zoom(true);
        options.set_mouse_wheel_scrolling_in_scrollbox(false);
        options.set_border_color({0.25, 0.5, 0.75, 0.0});
        options.set_border_transparency(0.125);
        options.set_show_obsolete_category(true);
        options.set_enable_selection_in_pan_mode(true);
        options.set_dblclick_open_editor(true);
        options.set_ltr_direction(false);
        options.set_workspace_opacity(0.375);
        options.set_use_multithreading(false);
        options.set_dither(false);
        options.set_progressive_passes(5);
        options.set_temporary_files_location((m_folder / "scratch").wstring());
        options.set_ram_usage_limit(35);
        options.set_reduce_preview_size(false);
        options.set_show_rendering_complete_notice(true);
        options.set_use_cache_preservation(true);
        options.set_cache_preservation_megapixels(7.5);
        options.set_use_debug_scripts(true);
        options.set_gamma(1.0);
        options.set_gamma_correction(false);
        options.set_gamma_correction_notification(false);
        options.set_enable_unsafe_script_execution(true);
        options.set_unsafe_script_notification_type(2);
        options.set_lua_instructions_limit(12345);
        options.set_library_check_type(0);
        options.set_usage_stats_sending_type(2);
        options.set_internet_connection_type(2);
        options.set_use_web_library(false);
        options.set_proxy_host(L"proxy.example.org");
        options.set_proxy_port(3128);
        options.end_update();
        options.release();
    }
    const std::string text = read_text(m_file);
    // The rendering group holds only the keys that are in use.
    for (const char* ignored : {"<Progressive ", "<ProgressiveDegradation", "<Jitter", "<NormalMapFlipY",
                                "<OptimizeBlurs", "<DoublePrecisionOutputCache", "<AntiAliasBitmapComponentSources"})
        EXPECT_EQ(text.find(ignored), std::string::npos) << ignored;
    EXPECT_EQ(value_of(text, "ProgressivePasses"), "5");

    Options options;
    ReleaseGuard guard(options);
    options.set_file_name(m_file.wstring());
    EXPECT_FALSE(options.get_show_map_description());
    EXPECT_FALSE(options.get_notify_integer_aspect_ratio());
    EXPECT_FALSE(options.get_notify_output_not_seamless());
    EXPECT_TRUE(options.get_invert_mouse_wheel_zoom());
    EXPECT_FALSE(options.get_mouse_wheel_scrolling_in_scrollbox());
    const Options::Color color = options.get_border_color();
    EXPECT_EQ(color.red, 0.25);
    EXPECT_EQ(color.green, 0.5);
    EXPECT_EQ(color.blue, 0.75);
    EXPECT_EQ(color.alpha, 1.0);
    EXPECT_EQ(options.get_border_transparency(), 0.125);
    EXPECT_TRUE(options.get_show_obsolete_category());
    EXPECT_TRUE(options.get_enable_selection_in_pan_mode());
    EXPECT_TRUE(options.get_dblclick_open_editor());
    EXPECT_FALSE(options.get_ltr_direction());
    EXPECT_EQ(options.get_workspace_opacity(), 0.375);
    EXPECT_FALSE(options.get_use_multithreading());
    EXPECT_FALSE(options.get_dither());
    EXPECT_EQ(options.get_progressive_passes(), 4);
    EXPECT_EQ(options.get_temporary_files_location(), (m_folder / "scratch").wstring());
    EXPECT_EQ(options.get_ram_usage_limit(), 35u);
    EXPECT_FALSE(options.get_reduce_preview_size());
    EXPECT_TRUE(options.get_show_rendering_complete_notice());
    EXPECT_TRUE(options.get_use_cache_preservation());
    EXPECT_EQ(options.get_cache_preservation_megapixels(), 7.5);
    EXPECT_TRUE(options.get_use_debug_scripts());
    EXPECT_EQ(options.get_gamma(), 1.0);
    EXPECT_FALSE(options.get_gamma_correction());
    EXPECT_FALSE(options.get_gamma_correction_notification());
    EXPECT_TRUE(options.get_enable_unsafe_script_execution());
    EXPECT_EQ(options.get_unsafe_script_notification_type(), 2u);
    EXPECT_EQ(options.get_lua_instructions_limit(), 12345u);
    EXPECT_EQ(options.get_library_check_type(), 0u);
    EXPECT_EQ(options.get_usage_stats_sending_type(), 2u);
    EXPECT_EQ(options.get_internet_connection_type(), 2u);
    EXPECT_FALSE(options.get_use_web_library());
    EXPECT_EQ(options.get_proxy_host(), L"proxy.example.org");
    EXPECT_EQ(options.get_proxy_port(), 3128u);

    // An empty host drops the proxy settings from the file; the port stays in memory.
    options.set_proxy_host(L"");
    EXPECT_EQ(read_text(m_file).find("ProxySettings"), std::string::npos);
    EXPECT_EQ(options.get_proxy_port(), 3128u);
    options.release();
}

TEST_F(OptionsTest, TemporaryFilesFolderIsCreatedBeforeTheFileIsWritten)
{
    Options options;
    ReleaseGuard guard(options);
    options.set_file_name(m_file.wstring());
    options.set_temporary_folder_name(L"Parvane scratch");
    // The folder name alone is no change.
    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_EQ(options.get_temporary_files_folder().substr(options.get_temporary_files_folder().size() - 15),
              L"Parvane scratch");

    ChangeCounter counter;
    const fs::path location = m_folder / "a" / "b";
    bool folder_seen_by_handler = false;
    struct Watcher
    {
        fs::path folder;
        fs::path file;
        bool* seen;
        void on_changed(const Zelk::Events::BaseEventArgs&) { *seen = fs::is_directory(folder) && fs::exists(file); }
    } watcher{location / "Parvane scratch", m_file, &folder_seen_by_handler};
    options.set_changed_handler(Zelk::Events::make_invoke_adapter(&watcher, &Watcher::on_changed));
    options.set_temporary_files_location(location.wstring());
    EXPECT_TRUE(folder_seen_by_handler);
    EXPECT_EQ(options.get_temporary_files_folder(), (location / "Parvane scratch").wstring());
    EXPECT_EQ(value_of(read_text(m_file), "TemporaryFilesLocation"), location.string());

    // The same text again does nothing, even when the folder has gone.
    fs::remove_all(m_folder / "a");
    fs::remove(m_file);
    options.set_temporary_files_location(location.wstring());
    EXPECT_FALSE(fs::exists(m_folder / "a"));
    EXPECT_FALSE(fs::exists(m_file));
    options.release();
}

TEST_F(OptionsTest, FailingSaveReachesTheCallerAndKeepsTheValue)
{
    Options options;
    options.set_file_name((m_folder / "missing" / "Options.xml").wstring());
    EXPECT_THROW(options.set_dither(false), Zelk::Exception);
    EXPECT_FALSE(options.get_dither());
    // Release rethrows the failure of its last save after releasing the object.
    EXPECT_THROW(options.release(), Zelk::Exception);
    EXPECT_EQ(options.get_release_count(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Reading files

TEST_F(OptionsTest, AnInvalidValueStopsTheReadingAtItsKey)
{
    const std::string defaults = default_file_text();
    ASSERT_NE(value_of(defaults, "GammaValue"), "<missing>") << defaults;

    // Interface, FilterEditor and Scripts are read before Gamma; everything after the bad gamma keeps its default.
    std::string text = with_value(defaults, "ShowMapDescription", "false");
    text = with_value(text, "WorkspaceOpacity", "0.5");
    text = with_value(text, "LuaInstructionsLimit", "77");
    text = with_value(text, "GammaValue", "12");
    text = with_value(text, "GammaCorrection", "false");
    text = with_value(text, "Dither", "false");
    text = with_value(text, "UseWebLibrary", "false");
    write_text(m_file, text);
    {
        Options options;
        ReleaseGuard guard(options);
        options.set_file_name(m_file.wstring());
        EXPECT_FALSE(options.get_show_map_description());
        EXPECT_EQ(options.get_workspace_opacity(), 0.5);
        EXPECT_EQ(options.get_lua_instructions_limit(), 77u);
        EXPECT_EQ(options.get_gamma(), 2.2);
        EXPECT_TRUE(options.get_gamma_correction());
        EXPECT_TRUE(options.get_dither());
        EXPECT_TRUE(options.get_use_web_library());
        // Loading wrote nothing: the file that stopped the reading is kept beside the settings.
        EXPECT_FALSE(fs::exists(m_file));
        EXPECT_EQ(read_text(m_folder / "Options.xml.bad"), text);
        options.release();
        EXPECT_NE(value_of(read_text(m_file), "GammaValue"), "<missing>");
    }

    // A library check type of 3 stops the library group at that key.
    text = with_value(defaults, "Dither", "false");
    text = with_value(text, "LibraryCheckType", "3");
    text = with_value(text, "UsageStatsSendingType", "2");
    text = with_value(text, "InternetConnectionType", "1");
    write_text(m_file, text);
    {
        Options options;
        ReleaseGuard guard(options);
        options.set_file_name(m_file.wstring());
        EXPECT_FALSE(options.get_dither());
        EXPECT_EQ(options.get_library_check_type(), 1u);
        EXPECT_EQ(options.get_usage_stats_sending_type(), 1u);
        EXPECT_EQ(options.get_internet_connection_type(), 0u);
        options.release();
    }

    // A border colour channel outside [0, 1] stops the reading at the colour.
    text = defaults;
    const std::string red = "red=\"1\"";
    ASSERT_NE(text.find(red), std::string::npos) << text;
    text.replace(text.find(red), red.size(), "red=\"1.5\"");
    text = with_value(text, "Transparency", "0.75");
    text = with_value(text, "ShowObsoleteCategory", "true");
    write_text(m_file, text);
    {
        Options options;
        ReleaseGuard guard(options);
        options.set_file_name(m_file.wstring());
        EXPECT_EQ(options.get_border_color().red, 1.0);
        EXPECT_EQ(options.get_border_transparency(), 0.5);
        EXPECT_FALSE(options.get_show_obsolete_category());
        options.release();
    }
}

TEST_F(OptionsTest, BrokenFilesLeaveTheDefaultsAndAreReplacedAtTheNextChange)
{
    const std::string defaults = default_file_text();
    const std::vector<std::string> broken = {
        "",
        "not xml at all",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Options>\r\n\t<Gamma>\r\n",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Preferences/>\r\n",
        with_value(defaults, "GammaValue", "not a number"),
        with_value(defaults, "RAMUsageLimit", "-5"),
    };
    for (const std::string& text : broken)
    {
        fs::remove(m_folder / "Options.xml.bad");
        write_text(m_file, text);
        Options options;
        ReleaseGuard guard(options);
        options.set_file_name(m_file.wstring());
        EXPECT_EQ(options.get_gamma(), 2.2) << text;
        EXPECT_EQ(options.get_ram_usage_limit(), 60u) << text;
        EXPECT_FALSE(options.is_updating());
        options.set_dither(false);
        EXPECT_EQ(value_of(read_text(m_file), "Dither"), "false") << text;
        EXPECT_EQ(read_text(m_folder / "Options.xml.bad"), text);
        options.release();
    }

    // Keys that are accepted and ignored, and a file with single groups only.
    write_text(m_file, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Options>\r\n\t<Rendering>\r\n"
                       "\t\t<Jitter value=\"0.5\"/>\r\n\t\t<NormalMapFlipY value=\"true\"/>\r\n"
                       "\t\t<RAMUsageLimit value=\"500\"/>\r\n\t</Rendering>\r\n</Options>\r\n");
    Options options;
    ReleaseGuard guard(options);
    options.set_file_name(m_file.wstring());
    EXPECT_EQ(options.get_ram_usage_limit(), 500u);
    // A group without pass keys reads as the single progressive pass.
    EXPECT_EQ(options.get_progressive_passes(), 1);
    EXPECT_EQ(options.get_gamma(), 2.2);
    options.release();
}

// ---------------------------------------------------------------------------------------------
// The rendering group

TEST(RenderingOptionsTest, PassCountsAndPassValues)
{
    const int32_t values_of_counts[] = {0, 1, 3, 2, 3, 4, 3, 3, 3, 3};
    for (uint32_t count = 0; count < 10; ++count)
        EXPECT_EQ(PVNCommon::pass_value_from_count(count), values_of_counts[count]) << count;
    const uint32_t counts_of_values[] = {0, 1, 3, 4, 5};
    for (int32_t value = 0; value < 5; ++value)
        EXPECT_EQ(PVNCommon::pass_count_from_value(value), counts_of_values[value]) << value;
    for (int32_t value : {5, -1})
    {
        try
        {
            PVNCommon::pass_count_from_value(value);
            ADD_FAILURE() << value << " was accepted";
        }
        catch (const Zelk::RuntimeError& error)
        {
            EXPECT_EQ(error.get_message(), L"Unexpected render pass value " + std::to_wstring(value) + L".");
        }
    }
}

DataItem group_of(const std::vector<std::pair<std::wstring, PVNLib::Serialization::DataParameter>>& keys)
{
    DataItem group(L"Rendering");
    for (const auto& [name, value] : keys)
        group.add_unique_item(name).add_parameter(value);
    return group;
}

PVNLib::Serialization::DataParameter flag(bool value)
{
    PVNLib::Serialization::DataParameter parameter(PVNLib::Serialization::TYPE_BOOLEAN, L"value");
    parameter.set_boolean(value);
    return parameter;
}

PVNLib::Serialization::DataParameter number(uint32_t value)
{
    PVNLib::Serialization::DataParameter parameter(PVNLib::Serialization::TYPE_UNSIGNED, L"value");
    parameter.set_unsigned(value);
    return parameter;
}

PVNLib::Serialization::DataParameter real(double value)
{
    PVNLib::Serialization::DataParameter parameter(PVNLib::Serialization::TYPE_REAL, L"value");
    parameter.set_real(value);
    return parameter;
}

TEST(RenderingOptionsTest, ReadingAGroup)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::wstring, PVNLib::Serialization::DataParameter>> keys;
        int32_t pass_value;
    };
    const Case cases[] = {
        {"no pass key", {}, 1},
        {"older flag wins", {{L"Progressive", flag(false)}, {L"ProgressivePasses", number(5)}}, 0},
        {"older flag on", {{L"Progressive", flag(true)}}, 1},
        {"count 2", {{L"ProgressivePasses", number(2)}}, 3},
        {"count 3", {{L"ProgressivePasses", number(3)}}, 2},
        {"count 9", {{L"ProgressivePasses", number(9)}}, 4},
        {"count 0", {{L"ProgressivePasses", number(0)}}, 0},
    };
    for (const Case& c : cases)
    {
        RenderingOptions options;
        RenderingOptions::read(options, group_of(c.keys));
        EXPECT_EQ(options.progressive_passes, c.pass_value) << c.name;
    }

    // A group holding only Dither changes the flag and the pass value; the rest keeps what it had.
    RenderingOptions options;
    options.use_multithreading = false;
    options.ram_usage_limit = 20;
    options.temporary_files_location = L"/scratch";
    RenderingOptions::read(options, group_of({{L"Dither", flag(false)}}));
    EXPECT_FALSE(options.dither);
    EXPECT_EQ(options.progressive_passes, 1);
    EXPECT_FALSE(options.use_multithreading);
    EXPECT_EQ(options.ram_usage_limit, 20u);
    EXPECT_EQ(options.temporary_files_location, L"/scratch");

    // Values are taken as they are.
    RenderingOptions::read(options, group_of({{L"RAMUsageLimit", number(500)},
                                              {L"CachePreservationMegapixels", real(-3.5)},
                                              {L"UseCachePreservation", flag(true)},
                                              {L"UseDebugScripts", flag(true)},
                                              {L"ShowRenderingCompleteNotice", flag(true)},
                                              {L"ReducePreviewSize", flag(false)}}));
    EXPECT_EQ(options.ram_usage_limit, 500u);
    EXPECT_EQ(options.cache_preservation_megapixels, -3.5);
    EXPECT_TRUE(options.use_cache_preservation);
    EXPECT_TRUE(options.use_debug_scripts);
    EXPECT_TRUE(options.show_rendering_complete_notice);
    EXPECT_FALSE(options.reduce_preview_size);

    // A key without its value fails; the caller's handling applies.
    DataItem broken(L"Rendering");
    broken.add_unique_item(L"Dither");
    EXPECT_THROW(RenderingOptions::read(options, broken), PVNLib::Serialization::DataParameterNotFound);
}

TEST(RenderingOptionsTest, SchemaDeclaresTheSeventeenKeysInOrder)
{
    PVNLib::Serialization::Schema group(L"Rendering", PVNLib::Serialization::ITEM_UNIQUE);
    RenderingOptions::add_to_schema(group);
    const std::vector<std::wstring> expected = {L"UseMultithreading",
                                                L"Dither",
                                                L"Progressive",
                                                L"ProgressivePasses",
                                                L"ProgressiveDegradation",
                                                L"DoublePrecisionOutputCache",
                                                L"OptimizeBlurs",
                                                L"AntiAliasBitmapComponentSources",
                                                L"Jitter",
                                                L"TemporaryFilesLocation",
                                                L"RAMUsageLimit",
                                                L"ReducePreviewSize",
                                                L"ShowRenderingCompleteNotice",
                                                L"NormalMapFlipY",
                                                L"UseCachePreservation",
                                                L"CachePreservationMegapixels",
                                                L"UseDebugScripts"};
    EXPECT_EQ(ParvaneTest::names_of(group.get_unique_item_order()), expected);
    for (const std::wstring& name : expected)
        EXPECT_EQ(group.get_item(name).get_mode(), PVNLib::Serialization::ITEM_UNIQUE) << name;
}

// The task lists' page tells which keys of the group change nothing: every key whose value leaves the record as a
// group without it leaves it is named among those "accepted and ignored", and no other. It also says that the
// gamma correction flag does not stop the conversion of a floating-point source.
TEST(RenderingOptionsTest, TheTaskListPageNamesTheKeysThatChangeNothing)
{
    std::ifstream file(std::string(PARVANE_TEST_DATA_DIR) + "/../../docs/task-lists.md");
    std::string page;
    for (std::string word; file >> word;)
        page += word + " ";
    const std::size_t sentence = page.find("are accepted and ignored");
    ASSERT_NE(sentence, std::string::npos);
    const std::string ignored = page.substr(page.rfind(". ", sentence) + 2, sentence - page.rfind(". ", sentence));

    const auto record = [](const RenderingOptions& o) {
        return std::make_tuple(o.use_multithreading, o.dither, o.progressive_passes, o.temporary_files_location,
                               o.ram_usage_limit, o.reduce_preview_size, o.show_rendering_complete_notice,
                               o.use_cache_preservation, o.cache_preservation_megapixels, o.use_debug_scripts);
    };
    RenderingOptions without;
    RenderingOptions::read(without, group_of({}));
    PVNLib::Serialization::Schema group(L"Rendering", PVNLib::Serialization::ITEM_UNIQUE);
    RenderingOptions::add_to_schema(group);
    for (const std::wstring& name : group.get_unique_item_order())
    {
        // Each value a key may take that differs from the defaults.
        std::vector<PVNLib::Serialization::DataParameter> values;
        switch (group.get_item(name).get_parameter(L"value").get_type())
        {
        case PVNLib::Serialization::TYPE_BOOLEAN:
            values = {flag(true), flag(false)};
            break;
        case PVNLib::Serialization::TYPE_UNSIGNED:
            values = {number(7)};
            break;
        case PVNLib::Serialization::TYPE_REAL:
            values = {real(0.37)};
            break;
        default:
        {
            PVNLib::Serialization::DataParameter id(PVNLib::Serialization::TYPE_ID, L"value");
            id.set_id(L"/scratch");
            values = {id};
        }
        }
        bool changes = false;
        for (const PVNLib::Serialization::DataParameter& value : values)
        {
            RenderingOptions with;
            RenderingOptions::read(with, group_of({{name, value}}));
            changes = changes || record(with) != record(without);
        }
        const std::string key = "`" + Zelk::Strings::to_utf8(name) + "`";
        EXPECT_EQ(ignored.find(key) != std::string::npos, !changes) << key << (changes ? " changes" : " is ignored");
    }
    EXPECT_NE(page.find("`GammaCorrection` does not stop that"), std::string::npos);
}

} // namespace
