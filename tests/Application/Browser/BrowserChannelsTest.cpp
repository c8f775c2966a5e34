// The main window's channel commands offscreen, on a lit surface filter: the Render Channels submenu that the
// Filter menu fills when it opens, the channel configuration dialog opened by the render strip's button (a
// confirmed choice becomes the document's channels and is rendered, Cancel changes nothing), and the fixed
// sampling of the controls' previews.
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Documents/Model/ArtboardFilterState.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Menu.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Preview/PreviewBitmapCache.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/SegmentedControl.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/Preferences/Preferences.h"

#include <QEvent>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <fstream>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace
{

using namespace ParvaneApplicationTest;
namespace Ids = PVN::BrowserMenuIds;

// The red, green and blue of a preview cache's pixel.
std::array<int, 3> cache_rgb(Controls::PreviewBitmapCache& cache, int x, int y)
{
    Controls::PreviewBitmapCache::CellData& cell = cache.get_cell_data(x, y);
    std::uint8_t bytes[4];
    std::memcpy(bytes, cell.bitmap.get_row_data(y - cell.rect.top) + (x - cell.rect.left) * 4, 4);
    return {bytes[0], bytes[1], bytes[2]};
}

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

class BrowserChannelsTest : public BrowserWindowTest
{
protected:
    void SetUp() override
    {
        BrowserWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        load_example(surface, L"LitSurface.pvxml", L"LitSurfaceTest");
    }
    void select_surface()
    {
        try
        {
            window->select_filter(&surface);
            ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
        }
        catch (const Zelk::Exception& error)
        {
            FAIL() << Zelk::Strings::to_utf8(error.get_message());
        }
    }
    PVN::Document& document() { return *window->get_active_document(); }
    PVN::Document::ChannelSet& entry()
    {
        return document().get_channel_sets().at(static_cast<std::size_t>(document().get_channels_settings().set));
    }
    Controls::MenuItem& open_render_channels()
    {
        Controls::MainMenu& menu = window->get_form().get_main_menu();
        Controls::MenuPopupEventArgs arguments(menu.get_item(Ids::FILTER_MENU));
        menu.get_item(Ids::FILTER_MENU)->popup_event.raise(arguments);
        return *menu.get_item(Ids::RENDER_CHANNELS);
    }
    // The running dialog's control.
    template <class T>
    T& dialog_control(const std::wstring& text = std::wstring())
    {
        Controls::Form* dialog = Controls::Form::get_running_form(application->get_environment());
        if (dialog == nullptr)
            throw std::runtime_error("no dialog is running");
        T* found = find_control<T>(*dialog, text);
        if (found == nullptr)
            throw std::runtime_error("no such control in the dialog");
        return *found;
    }

    PVNLib::FilterInfo surface;
};

TEST_F(BrowserChannelsTest, TheFilterMenuListsTheDocumentsChannelsInItsChannelsSubmenu)
{
    // Without a filter selected in the list the submenu is empty and not offered.
    Controls::MenuItem& empty = open_render_channels();
    EXPECT_FALSE(empty.is_enabled());
    EXPECT_EQ(empty.get_item_count(), 0);

    // A filter loaded in the document while no row of the list is selected leaves it empty too.
    select_surface();
    EXPECT_EQ(open_render_channels().get_item_count(), 0);

    choose_in_list(list_filter(surface), surface);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    Controls::MenuItem& submenu = open_render_channels();
    PVNLib::ExportRenderingInfo::ChannelList channels;
    document().get_rendering_manager()->get_export_channels(channels);
    ASSERT_GE(channels.size(), 2u);
    // The channels, a separator after the first and one before "Configure Channels...".
    std::vector<std::uint32_t> ids;
    std::vector<std::wstring> captions;
    for (std::int32_t index = 0; index < submenu.get_item_count(); ++index)
    {
        Controls::MenuItem* item = submenu.get_item_at(index);
        ids.push_back(item->get_identifier());
        if (!item->get_caption().empty())
            captions.push_back(item->get_caption());
    }
    ASSERT_EQ(ids.size(), channels.size() + 3);
    EXPECT_EQ(ids[1], static_cast<std::uint32_t>(Ids::RENDER_CHANNELS_SEPARATOR));
    EXPECT_EQ(ids[ids.size() - 2], static_cast<std::uint32_t>(Ids::CONFIGURE_CHANNELS_SEPARATOR));
    EXPECT_EQ(ids.back(), static_cast<std::uint32_t>(Ids::CONFIGURE_CHANNELS));
    ASSERT_EQ(captions.size(), channels.size() + 1);
    EXPECT_EQ(captions.front(), channels.front().second.DisplayName);
    EXPECT_EQ(captions.back(), L"Configure Channels...");
    for (const auto& [mask, info] : channels)
    {
        const std::uint32_t number = PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_index(mask);
        Controls::MenuItem* item = window->get_form().get_main_menu().get_item(Ids::RENDER_CHANNEL_FIRST + number);
        ASSERT_NE(item, nullptr) << number;
        EXPECT_EQ(item->is_enabled(), (entry().mask & mask) == mask) << number;
        EXPECT_EQ(item->is_checked(), entry().current == mask) << number;
    }

    // Choosing a channel that is not offered yet offers it, shows it and renders it.
    const std::uint64_t other = channels.back().first;
    ASSERT_NE(entry().current, other);
    window->select_render_channel(other, true);
    EXPECT_EQ(entry().current, other);
    EXPECT_EQ(entry().mask & other, other);
    EXPECT_EQ(document().get_preview_storage()->get_export_channels() & other, other);
    EXPECT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    open_render_channels();
    EXPECT_TRUE(window->get_form()
                    .get_main_menu()
                    .get_item(Ids::RENDER_CHANNEL_FIRST +
                              PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_index(other))
                    ->is_checked());
}

// A tab whose preview came to render fewer channels than it offers (its render restarted over the chosen one
// alone) renders every offered channel again once it is shown, so that each one is there when chosen.
TEST_F(BrowserChannelsTest, ATabShownAgainRendersEveryChannelItOffers)
{
    select_surface();
    PVN::Document* first = &document();
    const std::uint64_t offered = entry().mask;
    const std::uint64_t current = entry().current;
    ASSERT_NE(offered, current);
    first->get_rendering_manager()->stop_rendering();
    first->get_preview_storage()->set_export_channels(current);
    ASSERT_EQ(first->get_preview_storage()->get_export_channels(), current);

    window->new_tab();
    ASSERT_TRUE(run_until([&] { return window->get_active_document() != first; }, 20));
    window->get_documents_view().select_document(first);
    ASSERT_EQ(window->get_active_document(), first);
    EXPECT_EQ(first->get_preview_storage()->get_export_channels(), offered);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    for (std::uint64_t channel = 1; channel != 0 && channel <= offered; channel <<= 1)
        if ((offered & channel) != 0)
        {
            PVNLib::ResultBitmapCache* cache = first->get_result_cache(channel);
            ASSERT_NE(cache, nullptr) << channel;
            EXPECT_TRUE(cache->is_complete()) << channel;
        }
}

// A tab left stops its render (nothing stays queued, the picture is not finished) and its settings leave the
// page; shown again, the tab's controls come back and its render goes on to the end.
TEST_F(BrowserChannelsTest, ALeftTabStopsItsRenderAndFinishesItWhenShownAgain)
{
    select_surface();
    PVN::Document* first = &document();
    PVNLib::RenderingManager& manager = *first->get_rendering_manager();
    PVNLib::ResultBitmapCache* picture = first->get_result_cache(entry().current);
    ASSERT_NE(picture, nullptr);
    window->restart_preview(false);
    ASSERT_FALSE(picture->is_complete());

    window->new_tab();
    ASSERT_TRUE(run_until([&] { return window->get_active_document() != first; }, 20));
    EXPECT_TRUE(first->get_preview_storage()->is_queue_empty());
    EXPECT_TRUE(first->get_preview_storage()->get_in_progress().empty());
    EXPECT_FALSE(picture->is_complete());

    window->get_documents_view().select_document(first);
    ASSERT_EQ(window->get_active_document(), first);
    EXPECT_TRUE(run_until([&] { return manager.is_rendering_complete() && picture->is_complete(); }, 60, false));
    EXPECT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
}

TEST_F(BrowserChannelsTest, TheRenderStripOffersTheFiltersChannelsAndShowsTheChosenOneInThePreview)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    select_surface();
    PVNLib::ExportRenderingInfo::ChannelList channels;
    document().get_rendering_manager()->get_export_channels(channels);
    ASSERT_GE(channels.size(), 2u);
    PVN::BrowserRenderStrip& strip = window->get_render_strip();
    Controls::ComboBox& combo = strip.get_channels_combo();
    // Every channel the filter exports is offered, in the list's order, the current one chosen.
    ASSERT_EQ(combo.get_count(), static_cast<std::int32_t>(channels.size()));
    ASSERT_EQ(strip.get_channels_segments().get_segment_count(), channels.size());
    for (std::size_t index = 0; index < channels.size(); ++index)
    {
        EXPECT_EQ(combo.get_item_text(static_cast<std::uint32_t>(index)), channels[index].second.DisplayName);
        EXPECT_EQ(entry().mask & channels[index].first, channels[index].first);
    }
    EXPECT_EQ(channels[static_cast<std::size_t>(combo.get_selected_index())].first, entry().current);

    // Choosing another channel in the combo box shows it, in both selectors, without a new render; the preview
    // repaints at once (a grab below would paint it anyway).
    const std::size_t chosen = channels.size() - 1;
    const std::uint64_t channel = channels[chosen].first;
    ASSERT_NE(entry().current, channel);
    QWidget* preview_view =
        window->get_documents_view().find_view(&document())->get_preview()->get_handle().get_view()->get_native_view();
    run_until([] { return false; }, 0.2);
    PaintCounter paints;
    preview_view->installEventFilter(&paints);
    combo.set_selected_index(static_cast<std::int32_t>(chosen));
    EXPECT_TRUE(run_until([&] { return paints.count > 0; }, 20));
    preview_view->removeEventFilter(&paints);
    EXPECT_EQ(entry().current, channel);
    EXPECT_TRUE(strip.get_channels_segments().is_segment_selected(static_cast<std::uint32_t>(chosen)));
    EXPECT_TRUE(window->is_preview_complete());
    Controls::FilterPreview& preview = *window->get_documents_view().find_view(&document())->get_preview();
    EXPECT_EQ(preview.get_active_channel(), channel);

    // The painted preview at actual pixels is that channel's render, which is not the final image.
    preview.reset_zoom();
    preview.scroll_to_start(true);
    run_until([] { return false; }, 0.2, false);
    const QImage painted = preview.get_handle().get_view()->get_native_view()->grab().toImage();
    Controls::PreviewBitmapCache& shown = *preview.find_channel_caches(channel).result[0];
    Controls::PreviewBitmapCache& final_image = *preview.find_channel_caches(channels.front().first).result[0];
    const PVNLib::BitmapCache::Size image = preview.get_image_size();
    // The probes lie in the view, not under a scroll bar that the image with its margins may need.
    const Zelk::NativeSize view = preview.get_view_size();
    int probes = 0, unlike_final = 0;
    for (int y = 10; y < painted.height() && y < view.height; y += 37)
        for (int x = 10; x < painted.width() && x < view.width; x += 23)
        {
            const Zelk::Graphics::IntPoint pixel = preview.view_to_image_pixel({double(x), double(y)});
            if (pixel.x < 0 || pixel.y < 0 || pixel.x >= image.width || pixel.y >= image.height)
                continue;
            const QRgb rgb = painted.pixel(x, y);
            const std::array<int, 3> want = cache_rgb(shown, pixel.x, pixel.y);
            EXPECT_NEAR(qRed(rgb), want[0], 2) << x << "," << y;
            EXPECT_NEAR(qGreen(rgb), want[1], 2) << x << "," << y;
            EXPECT_NEAR(qBlue(rgb), want[2], 2) << x << "," << y;
            ++probes;
            unlike_final += cache_rgb(final_image, pixel.x, pixel.y) != want;
        }
    ASSERT_GE(probes, 8);
    EXPECT_GT(unlike_final, 0) << "the chosen channel's picture equals the final image at every probe";

    // A segment chooses too; the strip's own selection changes report nothing.
    const int handled = window->get_handled_event_count();
    strip.select_channel(0);
    EXPECT_EQ(window->get_handled_event_count(), handled);
    EXPECT_EQ(entry().current, channel);
    strip.get_channels_segments().set_selected_segment(0);
    EXPECT_EQ(entry().current, channels.front().first);
    EXPECT_EQ(preview.get_active_channel(), channels.front().first);
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserChannelsTest, TheConfiguredChannelsBecomeTheDocumentsAndCancelKeepsThem)
{
    select_surface();
    const PVNLib::RenderingSettings::ChannelsSettings before = document().get_channels_settings();
    const PVN::Document::ChannelSet first_entry = entry();
    Controls::PushButton& button = window->get_render_strip().get_channels_button();
    ASSERT_TRUE(button.is_enabled());

    // Cancel leaves everything.
    later({[&] { dialog_control<Controls::PushButton>(L"Cancel").perform_click(); }});
    button.perform_click();
    EXPECT_EQ(surface.get_last_used_time(), 0);
    EXPECT_EQ(document().get_channels_settings(), before);
    EXPECT_EQ(entry().mask, first_entry.mask);
    EXPECT_EQ(entry().current, first_entry.current);

    // Another set, confirmed: the document renders that set's channels.
    Controls::ComboBox* sets = nullptr;
    later({[&] {
               sets = &dialog_control<Controls::ComboBox>();
               ASSERT_GE(sets->get_count(), 2);
               sets->set_selected_index(sets->get_selected_index() == 0 ? 1 : 0);
           },
           [&] { dialog_control<Controls::PushButton>(L"OK").perform_click(); }});
    button.perform_click();
    const PVNLib::RenderingSettings::ChannelsSettings after = document().get_channels_settings();
    EXPECT_NE(after.set, before.set);
    // A confirmed configuration is no use of the filter: it gets no History entry.
    EXPECT_EQ(surface.get_last_used_time(), 0);
    EXPECT_EQ(document().get_rendering_manager()->get_settings(false).channels, after);
    PVNLib::RenderingSettings::ChannelsSettings defaults = after;
    PVNLib::ExportRenderingInfo::ChannelList channels;
    const std::uint64_t default_mask = PVNLib::ExportRenderingInfo::list_export_channels(defaults, channels);
    EXPECT_TRUE(entry().initialised);
    EXPECT_EQ(entry().mask, default_mask);
    EXPECT_EQ(entry().mask & entry().current, entry().current);
    EXPECT_EQ(document().get_preview_storage()->get_export_channels(), default_mask);
    ASSERT_NE(window->get_sessions().find(surface.get_offline_id()), nullptr);
    EXPECT_EQ(window->get_sessions().find(surface.get_offline_id())->get_channels_mask(), entry().mask);
    EXPECT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
}

// An open request that came while the channel dialog ran (its modal run keeps the window disabled) is taken when
// the dialog closes, also when it was cancelled.
TEST_F(BrowserChannelsTest, RequestsThatCameWhileTheChannelsDialogRanAreTakenWhenItCloses)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    // The first show makes the window ready for requests.
    for (int pass = 0; pass < 5; ++pass)
        ParvaneTest::run_environment(application->get_environment(), 0.02, true);
    select_surface();
    PVNCommon::ExternalRequestsManager& requests = application->get_external_requests_manager();
    std::ifstream in(std::filesystem::path(PARVANE_EXAMPLES_DIR) / "filters/engine/classes/ColorMapControl.pvxml",
                     std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(file.empty());
    const std::wstring path = (std::filesystem::path(home.data_folder()).parent_path() / "Outside.pvxml").wstring();
    const auto waiting = [&] { return requests.filter_loads_begin() != requests.filter_loads_end(); };
    bool waited = false;
    later({[&] { requests.add_filter_load(PVNCommon::ExternalFilterLoadEvent(path, file)); },
           [&] {
               waited = waiting();
               dialog_control<Controls::PushButton>(L"Cancel").perform_click();
           }});
    window->get_render_strip().get_channels_button().perform_click();
    EXPECT_TRUE(waited);
    EXPECT_FALSE(waiting());
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserChannelsTest, TheControlsPreviewsSampleFiveTimesOnEdgesWithHdrClipped)
{
    select_surface();
    PVNLib::RenderingManager& context = *document().get_rendering_manager();
    PVNLib::RenderingSettings settings = context.get_settings(false);
    settings.supersampling_kernel = 7;
    settings.full_antialiasing = true;
    settings.clip_hdr_for_result = false;
    settings.use_cache_preservation = true;
    settings.jitter_amount = 0.4;
    context.set_settings(settings);
    PVN::FilterBrowserForm::reset_sampling_settings(context);
    const PVNLib::RenderingSettings reset = context.get_settings(false);
    EXPECT_EQ(reset.supersampling_kernel, 2u);
    EXPECT_FALSE(reset.full_antialiasing);
    EXPECT_TRUE(reset.clip_hdr_for_result);
    EXPECT_FALSE(reset.use_cache_preservation);
    EXPECT_EQ(reset.jitter_amount, 0.4);
    EXPECT_EQ(reset.size, settings.size);
}

// A 2D filter without lighting keeps its channel whatever channel its preset names; a lit filter takes it.
TEST_F(BrowserChannelsTest, OnlyALitFiltersPresetChoosesTheChannel)
{
    try
    {
        PVNLib::FilterInfo flat;
        PVNLib::Version version;
        ASSERT_EQ(flat.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/patterns/Bricks.pvxml", version),
                  PVNLib::FILTER_READ_OK);
        flat.set_offline_id(L"BricksTest");
        const int32_t normals = 3;
        flat.get_preset(0).get_settings().m_map_type = normals;
        surface.get_preset(0).get_settings().m_map_type = normals;
        const std::uint64_t mask = PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_mask(normals);

        window->select_filter(&flat);
        EXPECT_NE(entry().current, mask);
        window->select_filter(&surface);
        EXPECT_EQ(entry().current, mask);
    }
    catch (const Zelk::Exception& error)
    {
        FAIL() << Zelk::Strings::to_utf8(error.get_message());
    }
}

// A lit filter chosen for the first time shows its default preset's channel in the render strip and the preview,
// not the channel it was loaded with.
TEST_F(BrowserChannelsTest, TheStripShowsTheChannelOfTheDefaultPreset)
{
    // The same filter under another identifier, whose default preset shows its last channel.
    select_surface();
    PVNLib::ExportRenderingInfo::ChannelList channels;
    document().get_rendering_manager()->get_export_channels(channels);
    ASSERT_GE(channels.size(), 2u);
    const std::uint64_t last = channels.back().first;
    ASSERT_NE(entry().current, last);
    PVNLib::FilterInfo other;
    load_example(other, L"LitSurface.pvxml", L"LitSurfaceOther");
    other.get_preset(0).get_settings().m_map_type =
        static_cast<std::uint32_t>(PVNLib::ExportRenderingInfo::ExportChannelInfo::get_map_type(last));
    try
    {
        window->select_filter(&other);
    }
    catch (const Zelk::Exception& error)
    {
        FAIL() << Zelk::Strings::to_utf8(error.get_message());
    }
    ASSERT_EQ(entry().current, last);
    EXPECT_EQ(window->get_render_strip().get_channels_combo().get_selected_index(),
              static_cast<std::int32_t>(channels.size() - 1));
    EXPECT_EQ(window->get_documents_view().find_view(&document())->get_preview()->get_active_channel(), last);
    // The document lets go of the local filter.
    select_surface();
}

// The hidden Debug/AllowRenderPreview switch, off in the preferences the program starts with: a selected filter
// becomes the document's but its preview never renders.
class BrowserPreviewSwitchTest : public BrowserChannelsTest
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(std::filesystem::path(home.data_folder()));
        std::ofstream out(std::filesystem::path(home.data_folder()) / "Preferences.xml", std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Preferences>\r\n\t<Debug>\r\n"
               "\t\t<AllowRenderPreview value=\"false\"/>\r\n\t</Debug>\r\n</Preferences>\r\n";
        out.close();
        BrowserChannelsTest::SetUp();
    }
};

TEST_F(BrowserPreviewSwitchTest, ASelectedFilterLoadsButItsPreviewNeverRenders)
{
    try
    {
        ASSERT_FALSE(application->get_preferences().get_allow_render_preview());
        window->select_filter(&surface);
        EXPECT_EQ(document().get_filter(), &surface);
        EXPECT_FALSE(document().get_rendering_manager()->is_enabled());
        EXPECT_FALSE(run_until([&] { return window->is_preview_complete(); }, 1, false));
    }
    catch (const Zelk::Exception& error)
    {
        FAIL() << Zelk::Strings::to_utf8(error.get_message());
    }
}

} // namespace

// A filter left on a channel shows that channel again when chosen again, its other channels still offered.
TEST_F(BrowserChannelsTest, AFilterChosenAgainShowsTheChannelItWasLeftOn)
{
    try
    {
        select_surface();
        PVNLib::ExportRenderingInfo::ChannelList channels;
        document().get_rendering_manager()->get_export_channels(channels);
        ASSERT_GE(channels.size(), 2u);
        const std::uint64_t offered = entry().mask;
        const std::uint64_t last = channels.back().first;
        ASSERT_NE(entry().current, last);
        window->get_render_strip().get_channels_combo().set_selected_index(
            static_cast<std::int32_t>(channels.size() - 1));
        ASSERT_EQ(entry().current, last);

        PVNLib::FilterInfo flat;
        PVNLib::Version version;
        ASSERT_EQ(flat.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/patterns/Bricks.pvxml", version),
                  PVNLib::FILTER_READ_OK);
        flat.set_offline_id(L"BricksTest");
        window->select_filter(&flat);
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
        const PVN::ArtboardFilterState* kept = window->get_sessions().find(surface.get_offline_id());
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->get_channels_mask(), offered);

        window->select_filter(&surface);
        EXPECT_EQ(entry().current, last);
        EXPECT_EQ(entry().mask, offered);
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
        EXPECT_EQ(window->get_documents_view().find_view(&document())->get_preview()->get_active_channel(), last);
    }
    catch (const Zelk::Exception& error)
    {
        FAIL() << Zelk::Strings::to_utf8(error.get_message());
    }
}
