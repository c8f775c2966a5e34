// The main window's channel commands offscreen, on a lit surface filter: the Render Channels submenu that the
// Filter menu fills when it opens, the channel configuration dialog opened by the render strip's button (a
// confirmed choice becomes the document's channels and is rendered, Cancel changes nothing), and the fixed
// sampling of the controls' previews.
#include "Application/Browser/BrowserFixture.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Documents/Document.h"
#include "Application/Documents/PreviewRenderingStorage.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Menu.h"
#include "Controls/PushButton.h"
#include "Controls/Widgets/ComboBox.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <stdexcept>

namespace
{

using namespace ParvaneApplicationTest;
namespace Ids = PVN::BrowserMenuIds;

// The first control of the type under the control (depth first) whose text is the given one, when one is given.
template <class T>
T* find_control(Controls::Control& control, const std::wstring& text = std::wstring())
{
    for (Controls::ChildControl* child : control.get_children())
    {
        if (auto* found = dynamic_cast<T*>(child); found != nullptr && (text.empty() || found->get_text() == text))
            return found;
        if (T* found = find_control<T>(*child, text))
            return found;
    }
    return nullptr;
}

class BrowserChannelsTest : public BrowserFixture
{
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        if (HasFatalFailure())
            return;
        PVNLib::Version version;
        ASSERT_EQ(surface.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/LitSurface.pvxml", version),
                  PVNLib::FILTER_READ_OK);
        surface.set_offline_id(L"LitSurfaceTest");
    }
    void select_surface()
    {
        try
        {
            window->select_filter(&surface);
            ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }));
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
    Controls::MenuItem& empty = open_render_channels();
    EXPECT_TRUE(empty.is_enabled());
    EXPECT_EQ(empty.get_item_count(), 0);

    select_surface();
    Controls::MenuItem& submenu = open_render_channels();
    PVNLib::ExportRenderingInfo::ChannelList channels;
    document().get_rendering_manager()->get_export_channels(channels);
    ASSERT_GE(channels.size(), 2u);
    std::vector<std::wstring> captions;
    for (std::int32_t index = 0; index < submenu.get_item_count(); ++index)
        if (Controls::MenuItem* item = submenu.get_item_at(index); item->get_identifier() != 0)
            captions.push_back(item->get_caption());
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
    EXPECT_TRUE(run_until([&] { return window->is_preview_complete(); }));
    open_render_channels();
    EXPECT_TRUE(window->get_form()
                    .get_main_menu()
                    .get_item(Ids::RENDER_CHANNEL_FIRST +
                              PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_index(other))
                    ->is_checked());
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
    EXPECT_EQ(document().get_rendering_manager()->get_settings(false).channels, after);
    PVNLib::RenderingSettings::ChannelsSettings defaults = after;
    PVNLib::ExportRenderingInfo::ChannelList channels;
    const std::uint64_t default_mask = PVNLib::ExportRenderingInfo::list_export_channels(defaults, channels);
    EXPECT_TRUE(entry().initialised);
    EXPECT_EQ(entry().mask, default_mask);
    EXPECT_EQ(entry().mask & entry().current, entry().current);
    EXPECT_EQ(document().get_preview_storage()->get_export_channels(), default_mask);
    ASSERT_NE(window->get_sessions().find(surface.get_offline_id()), nullptr);
    EXPECT_EQ(window->get_sessions().find(surface.get_offline_id())->get_channels_mask(), entry().current);
    EXPECT_TRUE(run_until([&] { return window->is_preview_complete(); }));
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

} // namespace
