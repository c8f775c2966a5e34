// The main window's Settings page offscreen: the size and seamless controls, the locks and the lock menu, a
// randomize preset under locks, and the colour picker run beside its swatch, each reaching the document's
// rendering and the controls' own thumbnail context.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Panels/ApplyRandomizePresetEventArgs.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Browser/ViewingTime.h"
#include "Application/Startup/LocalApplication.h"

#include "Application/Browser/BrowserWindowFixture.h"

#include "Application/Browser/BrowserMenuIds.h"
#include "Application/DialogTestSupport.h"
#include "Application/RendererReference.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"

#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/SystemServices.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/TabHeader.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/Widgets/MappableControl.h"
#include "Controls/Widgets/ValueControl.h"
#include "Controls/Widgets/ValueModel.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/Preferences/Preferences.h"
#include "PVNCommon/StandardImages.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/PresetRandomization.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/HandlerGuard.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI/Screens.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace ParvaneApplicationTest
{
namespace
{

class BrowserSettingsControlsTest : public BrowserMessagesTest
{
protected:
    PVNLib::FilterInfo* choose_library_filter()
    {
        PVNLib::FilterCategory* noises = library_category(L"Noises");
        if (!window->select_category(noises))
            return nullptr;
        PVNLib::FilterInfo* filter = noises->get_filters().front();
        window->select_filter(filter);
        return run_until([&] { return window->is_preview_complete(); }, 60, false) ? filter : nullptr;
    }
    // An example filter saved as the user's own and chosen.
    PVNLib::FilterInfo* choose_user_filter(const std::wstring& example)
    {
        return choose_user_filter_file(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/" + example);
    }
    PVNLib::FilterInfo* choose_user_filter_file(const std::wstring& path)
    {
        PVNLib::FilterInfo source;
        PVNLib::Version version;
        if (source.load(path, version) != PVNLib::FILTER_READ_OK)
            return nullptr;
        PVNLib::FilterInfo* saved = storage().save_filter(PVNLib::clone_filter_info(source), nullptr, my_filters());
        window->rebuild_category_tree();
        if (!window->select_category(my_filters()))
            return nullptr;
        window->select_filter(saved);
        return run_until([&] { return window->is_preview_complete(); }, 60, false) ? saved : nullptr;
    }
    PVNLib::RenderingManager& document() { return *window->get_active_document()->get_rendering_manager(); }
    PVN::FilterControls& controls() { return window->get_filter_controls(); }
    PVNLib::RenderingManager& thumbnails() { return *controls().get_rendering_manager(); }
    static double relative_size(const PVNLib::RenderingSettings& settings)
    {
        return std::min(settings.output_width, settings.output_height) * settings.sampling_rate / settings.size;
    }
};

TEST_F(BrowserSettingsControlsTest, TheSizeKeepsTheThumbnailsRelativeSizeAndSeamlessReachesBothContexts)
{
    ASSERT_NE(choose_library_filter(), nullptr);
    Controls::ValueControl& size = controls().get_size_control();
    ASSERT_EQ(size.get_type(), Controls::VALUE_QUADRATIC);
    const double before = document().get_settings(false).size;
    EXPECT_DOUBLE_EQ(size.get_real_value(), before);

    // The current size again changes nothing and restarts nothing.
    const PVNLib::RenderingSettings thumbnails_before = thumbnails().get_settings(false);
    size.raise_change_event();
    EXPECT_TRUE(window->is_preview_complete());
    EXPECT_EQ(thumbnails().get_settings(false).size, thumbnails_before.size);
    EXPECT_TRUE(take_messages().empty());

    size.set_real_value(before * 0.75);
    size.raise_change_event();
    EXPECT_DOUBLE_EQ(document().get_settings(false).size, before * 0.75);
    EXPECT_FALSE(window->is_preview_complete());
    EXPECT_NEAR(relative_size(thumbnails().get_settings(true)), relative_size(document().get_settings(true)), 1e-9);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));

    Controls::CheckBox& seamless = controls().get_seamless_control();
    const bool was = document().get_settings(false).seamless;
    seamless.set_checked(!was);
    Controls::ControlNotificationEventArgs seamless_click(&seamless);
    seamless.click_event.raise(seamless_click);
    EXPECT_EQ(document().get_settings(false).seamless, !was);
    EXPECT_EQ(thumbnails().get_settings(false).seamless, !was);
    EXPECT_TRUE(take_messages().empty());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
}

// A seamless render of a discrete pattern keeps whole seamless regions only: the shade covers the rest of the
// image, and the whole image comes back when seamless is off.
TEST_F(BrowserSettingsControlsTest, ASeamlessDiscreteFilterShadesThePartBeyondTheLastWholeRegion)
{
    ASSERT_NE(choose_user_filter(L"patterns/BricksSeamless.pvxml"), nullptr);
    ASSERT_TRUE(document().get_component_manager().has_discrete_components());
    PVNLib::DataExchange& exchange = *window->get_active_document()->get_data_exchange();
    Controls::CheckBox& seamless = controls().get_seamless_control();
    const auto click_seamless = [&](bool on) {
        seamless.set_checked(on);
        Controls::ControlNotificationEventArgs click(&seamless);
        seamless.click_event.raise(click);
    };
    click_seamless(true);
    ASSERT_TRUE(document().get_settings(true).seamless);
    Controls::ValueControl& size = controls().get_size_control();
    ASSERT_EQ(size.get_type(), Controls::VALUE_LIST);
    const std::vector<double> sizes = document().get_discrete_sizes();
    ASSERT_GE(sizes.size(), 2u);
    size.set_list_value(sizes[sizes.size() / 2] != size.get_list_value() ? sizes[sizes.size() / 2] : sizes.front());
    size.raise_change_event();

    const PVNLib::RenderingSettings effective = document().get_settings(true);
    std::int32_t width = effective.output_width;
    std::int32_t height = effective.output_height;
    PVNLib::Renderer::fit_discrete_seamless_size(width, height, effective.size / effective.sampling_rate);
    const PVNLib::DataExchange::Shade shade = exchange.get_shade();
    EXPECT_EQ(shade.m_offset_x, width);
    EXPECT_EQ(shade.m_offset_y, height);
    EXPECT_GT(shade.m_offset_x, 0);

    click_seamless(false);
    EXPECT_EQ(exchange.get_shade().m_offset_x, 0);
    EXPECT_EQ(exchange.get_shade().m_offset_y, 0);
    EXPECT_TRUE(take_messages().empty());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
}

TEST_F(BrowserSettingsControlsTest, LockTogglesAndTheLockMenuChangeTheFiltersLocks)
{
    PVNLib::FilterInfo* filter = choose_library_filter();
    ASSERT_NE(filter, nullptr);
    auto* library = dynamic_cast<PVNLib::LibraryFilterInfo*>(filter);
    ASSERT_NE(library, nullptr);
    PVNLib::LocksInfo& locks = filter->get_locks();
    ASSERT_FALSE(locks.is_size_locked());
    locks.set_changed(false);

    // A toggle that shows what the locks hold changes nothing.
    Controls::LockedControl& size_lock = controls().get_size_lock_control();
    Controls::ControlNotificationEventArgs size_click(&size_lock);
    controls().on_size_lock_changed.raise(size_click);
    EXPECT_FALSE(locks.is_changed());
    size_lock.set_locked(true);
    controls().on_size_lock_changed.raise(size_click);
    EXPECT_TRUE(locks.is_size_locked());
    EXPECT_TRUE(locks.is_changed());
    Controls::LockedControl& variation_lock = controls().get_variation_lock_control();
    variation_lock.set_locked(true);
    Controls::ControlNotificationEventArgs variation_click(&variation_lock);
    controls().on_variation_lock_changed.raise(variation_click);
    EXPECT_TRUE(locks.is_variation_locked());
    EXPECT_TRUE(library->are_my_settings_modified());

    // Reset to the filter's own locks, shown on the toggles; the preview is not restarted.
    Controls::ControlNotificationEventArgs menu(nullptr);
    controls().on_reset_locks.raise(menu);
    EXPECT_FALSE(locks.is_size_locked());
    EXPECT_FALSE(size_lock.is_locked());
    EXPECT_FALSE(variation_lock.is_locked());
    EXPECT_TRUE(window->is_preview_complete());

    locks.set_size_locked(true);
    controls().on_unlock_all.raise(menu);
    EXPECT_FALSE(locks.is_size_locked());
    EXPECT_FALSE(locks.has_any_lock());
    EXPECT_TRUE(window->is_preview_complete());
    EXPECT_TRUE(take_messages().empty());
}

TEST_F(BrowserSettingsControlsTest, TheLockMenuWithoutAChosenFilterDoesNothing)
{
    // The window as it starts: a tab, no filter chosen yet.
    ASSERT_EQ(window->get_active_document() != nullptr ? window->get_active_document()->get_filter() : nullptr,
              nullptr);
    Controls::ControlNotificationEventArgs menu(nullptr);
    controls().on_unlock_all.raise(menu);
    controls().on_reset_locks.raise(menu);
    EXPECT_TRUE(take_messages().empty());
}

TEST_F(BrowserSettingsControlsTest, ARandomizePresetLeavesTheLockedSizeAndControlsAlone)
{
    PVNLib::FilterInfo* filter = choose_user_filter(L"engine/classes/ColorControl.pvxml");
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(controls().get_row_count(), 1u);
    PVN::FilterControls::Row& row = *controls().get_rows().front();
    const std::wstring name = row.m_component->get_name();
    auto* component = dynamic_cast<PVNLib::ControlComponent*>(document().get_component_manager().get_component(name));
    ASSERT_NE(component, nullptr);
    const PVNLib::Property colour_before = PVNLib::ControlComponent::get_control_value_property(*component);

    PVNLib::PresetState preset;
    preset.capture(document());
    const PVNLib::RenderingSettings before = document().get_settings(false);
    preset.size = before.size * 0.75;
    preset.variation = static_cast<std::uint32_t>(before.variation + 5);
    ASSERT_EQ(preset.controls.size(), 1u);
    preset.controls.front().value.set_color({0.25, 0.5, 0.75, 1});

    struct Case
    {
        const char* name;
        bool size_locked;
        bool control_locked;
    };
    for (const Case test : {Case{"size and control locked", true, true}, Case{"nothing locked", false, false}})
    {
        PVNLib::LocksInfo& locks = filter->get_locks();
        locks.set_size_locked(test.size_locked);
        locks.get_control_locks()[name] = test.control_locked;
        PVN::ApplyRandomizePresetEventArgs apply(&preset);
        controls().on_apply_randomize_preset.raise(apply);
        EXPECT_TRUE(take_messages().empty()) << test.name;
        EXPECT_EQ(document().get_settings(false).size, test.size_locked ? before.size : preset.size) << test.name;
        EXPECT_EQ(document().get_settings(false).variation, before.variation + 5) << test.name;
        EXPECT_EQ(thumbnails().get_settings(false).variation, before.variation + 5) << test.name;
        if (!test.size_locked)
        {
            // The thumbnails render a picture of their own size: they take the preset's size in the proportion
            // it has on the document's picture, so that both show the filter at the same scale.
            const auto relative = [](const PVNLib::RenderingSettings& settings) {
                return std::min(settings.output_width, settings.output_height) * settings.sampling_rate / settings.size;
            };
            const PVNLib::RenderingSettings shown = document().get_settings(false);
            const PVNLib::RenderingSettings small = thumbnails().get_settings(false);
            ASSERT_NE(std::min(shown.output_width, shown.output_height),
                      std::min(small.output_width, small.output_height));
            EXPECT_NEAR(relative(small), relative(shown), 1e-9 * relative(shown)) << test.name;
        }
        const PVNLib::Property now = PVNLib::ControlComponent::get_control_value_property(*component);
        EXPECT_EQ(now.equals(colour_before), test.control_locked) << test.name;
        EXPECT_TRUE(document().is_enabled()) << test.name;
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    }
}

TEST_F(BrowserSettingsControlsTest, ACancelledColourPickerPutsTheColourBackAndReopensWhereItClosed)
{
    PVNLib::FilterInfo* filter = choose_user_filter(L"engine/classes/ColorControl.pvxml");
    ASSERT_NE(filter, nullptr);
    PVN::FilterControls::Row& row = *controls().get_rows().front();
    auto& swatch = dynamic_cast<Controls::ColorControl&>(*row.m_control);
    auto* component = dynamic_cast<PVNLib::ControlComponent*>(
        document().get_component_manager().get_component(row.m_component->get_name()));
    ASSERT_NE(component, nullptr);
    const Controls::RealColor kept = swatch.get_color();
    const PVNLib::Property before = PVNLib::ControlComponent::get_control_value_property(*component);

    std::vector<Controls::ControlRect> opened;
    bool changed_while_open = false;
    window->set_dialog_runner([&](Controls::Form& dialog, const std::function<bool()>&) {
        opened.push_back(dialog.get_bounds());
        // The picker sets the swatch while it runs; the filter follows at once.
        swatch.set_color({1 - kept.red, 1 - kept.green, 0.5, 1});
        changed_while_open = !PVNLib::ControlComponent::get_control_value_property(*component).equals(before);
        // The user moves the dialog before cancelling.
        const Controls::ControlRect bounds = dialog.get_bounds();
        dialog.set_bounds({bounds.left + 40, bounds.top + 10, bounds.right + 40, bounds.bottom + 10});
        return false;
    });
    Controls::ControlNotificationEventArgs click(&swatch);
    controls().on_color_clicked.raise(click);
    EXPECT_TRUE(changed_while_open);
    EXPECT_EQ(swatch.get_color().red, kept.red);
    EXPECT_EQ(swatch.get_color().blue, kept.blue);
    EXPECT_TRUE(PVNLib::ControlComponent::get_control_value_property(*component).equals(before));
    EXPECT_TRUE(take_messages().empty());

    // The second run opens at the offset from the window where the first one closed.
    controls().on_color_clicked.raise(click);
    ASSERT_EQ(opened.size(), 2u);
    // Pulled back inside the display where the offset puts it past the display's right edge.
    const Zelk::NativeRect display = Zelk::get_screens_visible_frames().front();
    const double width = opened[1].right - opened[1].left;
    EXPECT_DOUBLE_EQ(opened[1].left, std::min(opened[0].left + 40, display.x + display.width - width));
    EXPECT_DOUBLE_EQ(opened[1].bottom, opened[0].bottom + 10);
}

// An open request that comes while the colour picker or the curve editor runs is taken once the dialog is gone.
TEST_F(BrowserSettingsControlsTest, RequestsThatCameWhileAControlDialogRanAreTakenWhenItCloses)
{
    struct Case
    {
        const wchar_t* filter;
        bool curve;
    };
    // The window takes requests once it has been shown.
    window->get_form().show(Controls::SHOW_NORMAL);
    for (int pass = 0; pass < 5; ++pass)
        ParvaneTest::run_environment(application->get_environment(), 0.02, true);
    for (const Case& test :
         {Case{L"engine/classes/ColorControl.pvxml", false}, Case{L"engine/classes/CurveControl.pvxml", true}})
    {
        ASSERT_NE(choose_user_filter(test.filter), nullptr) << test.curve;
        PVNCommon::ExternalRequestsManager& requests = application->get_external_requests_manager();
        const std::int32_t library_id = storage().get_library_filters().back()->get_library_id();
        bool waited = false;
        window->set_dialog_runner([&](Controls::Form&, const std::function<bool()>&) {
            requests.add_family_ids({library_id});
            waited = requests.family_ids_begin() != requests.family_ids_end();
            return false;
        });
        Controls::Control& control = *controls().get_rows().front()->m_control;
        Controls::ControlNotificationEventArgs click(&control);
        if (test.curve)
            controls().on_curve_edit_requested.raise(click);
        else
            controls().on_color_clicked.raise(click);
        EXPECT_TRUE(waited) << test.curve;
        EXPECT_TRUE(requests.family_ids_begin() == requests.family_ids_end()) << test.curve;
        EXPECT_TRUE(take_messages().empty()) << test.curve;
        window->set_dialog_runner({});
    }
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserSettingsControlsTest, AMovedSliderRendersThePreviewAgain)
{
    ASSERT_NE(choose_user_filter(L"engine/classes/SliderControl.pvxml"), nullptr);
    ASSERT_EQ(controls().get_row_count(), 1u);
    auto* slider = dynamic_cast<Controls::ValueControl*>(controls().get_rows().front()->m_control);
    ASSERT_NE(slider, nullptr);
    slider->set_real_value(0.3);
    slider->raise_change_event();
    EXPECT_TRUE(take_messages().empty());
    auto* component =
        dynamic_cast<PVNLib::ControlComponent*>(document().get_component_manager().get_component(L"slider"));
    ASSERT_NE(component, nullptr);
    const PVNLib::Property value = PVNLib::ControlComponent::get_control_value_property(*component);
    EXPECT_DOUBLE_EQ(value.get_type() == PVNLib::PROPERTY_REAL ? value.get_real() : value.get_value(), 0.3);
    // The window counts the preview as complete only once the new render has ended.
    EXPECT_FALSE(window->is_preview_complete());
    EXPECT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
}

TEST_F(BrowserSettingsControlsTest, NextVariantIsOfferedOnceTheChosenFiltersLocksAreKnown)
{
    // The locks of a filter's controls are read when its images have loaded, after the page was filled: the
    // randomize buttons must follow them, or a filter with only an unlocked slider has nothing to randomize.
    PVNLib::FilterInfo* filter = choose_user_filter(L"engine/classes/SliderControl.pvxml");
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(filter->get_locks().has_unlocked_control());
    PVN::RandomizePanel& randomize = controls().get_randomize_control();
    ASSERT_TRUE(randomize.get_next_button().is_enabled());
    EXPECT_FALSE(randomize.get_back_button().is_enabled());

    // A variant changes the slider the document renders with, and Back is offered.
    auto* slider = dynamic_cast<PVNLib::ControlComponent*>(document().get_component_manager().get_component(L"slider"));
    ASSERT_NE(slider, nullptr);
    const PVNLib::Property before = PVNLib::ControlComponent::get_control_value_property(*slider);
    Controls::ControlNotificationEventArgs click(&randomize.get_next_button());
    randomize.get_next_button().click_event.raise(click);
    EXPECT_TRUE(take_messages().empty());
    EXPECT_EQ(randomize.get_history().size(), 2u);
    EXPECT_FALSE(PVNLib::ControlComponent::get_control_value_property(*slider).equals(before));
    EXPECT_TRUE(randomize.get_back_button().is_enabled());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
}

// Lock changes decide at once what is left to randomize: with the slider, the size, the variation and the
// lighting locked by their toggles Next Variant is withdrawn; "Unlock All" offers it again.
TEST_F(BrowserSettingsControlsTest, LockChangesWithdrawAndOfferNextVariantAtOnce)
{
    PVNLib::FilterInfo* filter = choose_user_filter(L"engine/classes/SliderControl.pvxml");
    ASSERT_NE(filter, nullptr);
    ASSERT_GE(controls().get_row_count(), 1u);
    PVN::RandomizePanel& randomize = controls().get_randomize_control();
    ASSERT_TRUE(randomize.get_next_button().is_enabled());
    PVNLib::LocksInfo& locks = filter->get_locks();
    locks.set_lighting_locks({true, true, true, true, true, true, true});
    std::vector<std::pair<Controls::LockedControl*, Controls::ControlEvent*>> toggles{
        {&controls().get_size_lock_control(), &controls().on_size_lock_changed},
        {&controls().get_variation_lock_control(), &controls().on_variation_lock_changed}};
    for (const auto& row : controls().get_rows())
        toggles.emplace_back(row->m_lock, &controls().on_control_lock_changed);
    for (auto [lock, event] : toggles)
    {
        lock->set_locked(true);
        Controls::ControlNotificationEventArgs click(lock);
        event->raise(click);
    }
    EXPECT_FALSE(randomize.get_next_button().is_enabled());

    Controls::ControlNotificationEventArgs menu(nullptr);
    controls().on_unlock_all.raise(menu);
    EXPECT_FALSE(locks.has_any_lock());
    EXPECT_FALSE(controls().get_rows().front()->m_lock->is_locked());
    EXPECT_TRUE(randomize.get_next_button().is_enabled());
    EXPECT_TRUE(take_messages().empty());
}

// The randomizer's entries keep their size as a factor of the picture: a variant reaches the thumbnails in the
// document's proportion, and a new picture of another size keeps the variant's proportion and starts the
// randomizer's history again with it.
TEST_F(BrowserSettingsControlsTest, ANewPictureOfAnotherSizeKeepsTheVariantsProportionAndRestartsTheRandomizer)
{
    ASSERT_NE(choose_library_filter(), nullptr);
    ASSERT_EQ(controls().get_size_control().get_type(), Controls::VALUE_QUADRATIC);
    PVN::RandomizePanel& randomize = controls().get_randomize_control();
    ASSERT_FALSE(randomize.get_history().empty());
    const double opened = relative_size(document().get_settings(false));
    randomize.randomize_item(PVNLib::RANDOMIZE_SIZE, L"");
    EXPECT_TRUE(take_messages().empty());
    const double randomized = relative_size(document().get_settings(false));
    ASSERT_NE(randomized, opened);
    EXPECT_NEAR(relative_size(thumbnails().get_settings(false)) / randomized, 1, 1e-9);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));

    std::int32_t width = 0;
    std::int32_t height = 0;
    window->get_active_document()->get_data_exchange()->get_image_size(width, height);
    const std::int32_t side = 2 * std::max(width, height) + 7;
    PVNCommon::Preferences& preferences = application->get_preferences();
    preferences.set_new_image_width(side);
    preferences.set_new_image_height(side);
    ParvaneApplicationTest::later({[&] {
        if (Controls::Form* running = Controls::Form::get_running_form(application->get_environment()))
            ParvaneApplicationTest::press_key(*running, Qt::Key_Return);
    }});
    window->create_blank_image();
    window->get_active_document()->get_data_exchange()->get_image_size(width, height);
    ASSERT_EQ(width, side);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_NEAR(relative_size(document().get_settings(false)) / randomized, 1, 1e-9);

    // The history holds the settings on the new picture only: nothing to go back to.
    EXPECT_EQ(randomize.get_history().size(), 1u);
    EXPECT_FALSE(randomize.get_back_button().is_enabled());
    EXPECT_TRUE(take_messages().empty());
}

// A click on a map control's picture opens the placement window beside it; the placement changed meanwhile
// goes back to the filter when the window is cancelled.
TEST_F(BrowserSettingsControlsTest, ACancelledPlacementWindowPutsTheMapsPlacementBack)
{
    ASSERT_NE(choose_user_filter(L"engine/classes/ColorMapControl.pvxml"), nullptr);
    PVN::FilterControls::Row& row = *controls().get_rows().front();
    auto& map = dynamic_cast<Controls::MappableControl&>(*row.m_control);
    auto* component = dynamic_cast<PVNLib::ControlComponent*>(
        document().get_component_manager().get_component(row.m_component->get_name()));
    ASSERT_NE(component, nullptr);
    const PVNLib::Property before = PVNLib::ControlComponent::get_control_value_property(*component);

    int runs = 0;
    bool changed_while_open = false;
    window->set_dialog_runner([&](Controls::Form&, const std::function<bool()>&) {
        ++runs;
        Controls::MapImagePlacement placement = map.get_placement();
        placement.tiling_mode = placement.tiling_mode == 0 ? 1 : 0;
        map.set_placement(placement);
        changed_while_open = !PVNLib::ControlComponent::get_control_value_property(*component).equals(before);
        return false;
    });
    Controls::ControlNotificationEventArgs click(&map);
    map.preview_click.raise(click);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(changed_while_open);
    EXPECT_TRUE(PVNLib::ControlComponent::get_control_value_property(*component).equals(before));
    EXPECT_TRUE(take_messages().empty());
}

// Two changes of one colour map control in a row: each starts from the value the first one left, so the new
// placement stays when the swatch's colour changes next.
TEST_F(BrowserSettingsControlsTest, AMapsPlacementAndThenItsColourBothReachTheFilter)
{
    ASSERT_NE(choose_user_filter(L"engine/classes/ColorMapControl.pvxml"), nullptr);
    PVN::FilterControls::Row& row = *controls().get_rows().front();
    auto& map = dynamic_cast<Controls::ColorMapControl&>(*row.m_control);
    auto* component = dynamic_cast<PVNLib::ControlComponent*>(
        document().get_component_manager().get_component(row.m_component->get_name()));
    ASSERT_NE(component, nullptr);
    const auto value = [&] {
        return PVNLib::ControlComponent::get_control_value_property(*component).get_color_map_value();
    };
    Controls::MapImagePlacement placement = map.get_placement();
    const std::int32_t tiling = placement.tiling_mode == 0 ? 1 : 0;
    placement.tiling_mode = tiling;
    map.set_placement(placement);
    ASSERT_EQ(value().get_settings().get_placement().get_tiling_mode(), tiling);
    map.set_color({0.25, 0.5, 0.75, 1});
    EXPECT_EQ(value().get_color().g, 0.5);
    EXPECT_EQ(value().get_settings().get_placement().get_tiling_mode(), tiling) << "the placement went back";
    // The row holds the value the filter has now.
    EXPECT_TRUE(row.m_value.equals(PVNLib::ControlComponent::get_control_value_property(*row.m_component)));
    EXPECT_TRUE(take_messages().empty());
}

// The image menu of a map control on the Settings page: a built-in preview chosen from it reaches the control and
// the document's filter once loaded, Unload takes it away again, and a recent picture that is gone is told and
// leaves the recent list.
TEST_F(BrowserSettingsControlsTest, AMapControlsImageMenuLoadsAndUnloadsItsPicture)
{
    using Menu = PVN::EditorMapImageMenu;
    // The example's map control in the mode that takes pictures.
    std::ifstream example(Zelk::Strings::to_utf8(PARVANE_EXAMPLES_DIR) +
                          "/filters/engine/classes/ColorMapControl.pvxml");
    std::string text((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
    const std::string mode = "<ExternalImagesMode value=\"0\"/>";
    ASSERT_NE(text.find(mode), std::string::npos);
    text.replace(text.find(mode), mode.size(), "<ExternalImagesMode value=\"1\"/>");
    const std::filesystem::path copy = home.root() / "PictureMap.pvxml";
    std::ofstream(copy) << text;
    ASSERT_NE(choose_user_filter_file(Zelk::Strings::from_utf8(copy.string())), nullptr);
    PVN::FilterControls::Row& row = *controls().get_rows().front();
    auto& map = dynamic_cast<Controls::MappableControl&>(*row.m_control);
    ASSERT_TRUE(map.is_external_images_mode());
    const auto component = [&] {
        return dynamic_cast<PVNLib::ControlComponent*>(
            document().get_component_manager().get_component(row.m_component->get_name()));
    };
    ASSERT_NE(component(), nullptr);
    const auto enabled = [&](std::uint32_t id) {
        for (const Menu::Row& entry : window->map_image_menu_rows(map))
            if (entry.id == id)
                return entry.enabled;
        ADD_FAILURE() << "no row " << id;
        return false;
    };
    // Outside a project: files, recent and built-in pictures; nothing to reload, unload or place yet.
    EXPECT_TRUE(enabled(Menu::OPEN));
    EXPECT_FALSE(enabled(Menu::PROJECT_IMAGES));
    EXPECT_FALSE(enabled(Menu::UNLOAD));
    EXPECT_FALSE(enabled(Menu::PLACEMENT));

    const std::wstring first = PVN::get_opaque_standard_image_list().front().id;
    window->choose_map_image_menu_item(map, Menu::BUILT_IN_FIRST);
    EXPECT_TRUE(window->is_loading_map_image());
    EXPECT_FALSE(window->get_form().is_enabled());
    ASSERT_TRUE(run_until([&] { return !window->is_loading_map_image(); }, 30, false));
    EXPECT_EQ(map.get_image_name(), first);
    EXPECT_TRUE(window->get_form().is_enabled());
    const PVNLib::Property loaded = PVNLib::ControlComponent::get_control_value_property(*component());
    EXPECT_EQ(loaded.get_color_map_value().get_settings().get_input_image(), first);
    EXPECT_TRUE(enabled(Menu::UNLOAD));

    window->choose_map_image_menu_item(map, Menu::UNLOAD);
    EXPECT_FALSE(map.has_image());
    EXPECT_FALSE(PVNLib::ControlComponent::get_control_value_property(*component()).equals(loaded));
    EXPECT_TRUE(take_messages().empty());

    const std::wstring gone = Zelk::Strings::from_utf8((home.root() / "gone.png").string());
    PVNCommon::Preferences& preferences = application->get_preferences();
    preferences.begin_update();
    preferences.add_recent_image(gone);
    preferences.end_update();
    window->choose_map_image_menu_item(map, Menu::RECENT_BASE + 1);
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"file " + gone + L" cannot be found."});
    EXPECT_TRUE(preferences.get_recent_images().empty());
    EXPECT_FALSE(map.has_image());

    // Two recent pictures of one name show their paths, cut at the end to the width of a menu item.
    const std::wstring folder = Zelk::Strings::from_utf8(home.root().string()) + L"/" + std::wstring(120, L'f');
    preferences.begin_update();
    preferences.add_recent_image(folder + L"/two/photo.png");
    preferences.add_recent_image(folder + L"/one/Photo.PNG");
    preferences.end_update();
    std::vector<std::wstring> shared;
    for (const Menu::Row& entry : window->map_image_menu_rows(map))
        if (entry.id > Menu::RECENT_BASE && entry.id < Menu::RECENT_BASE + 10)
            shared.push_back(entry.caption);
    ASSERT_EQ(shared.size(), 2u);
    for (const std::wstring& caption : shared)
    {
        ASSERT_GE(caption.size(), 3u);
        EXPECT_EQ(caption.substr(caption.size() - 3), L"...") << Zelk::Strings::to_utf8(caption);
    }
}

// Where the painted preview at actual pixels differs from the picture it shows along the middle row of the
// image: the image columns where something (a frame line, its shadow) is drawn over the result.
std::vector<int> columns_drawn_over(Controls::FilterPreview& preview)
{
    preview.set_zoom(1);
    const QImage painted = preview.get_handle().get_view()->get_native_view()->grab().toImage();
    const PVNLib::BitmapCache::Size size = preview.get_image_size();
    Controls::PreviewBitmapCache& shown = *preview.find_channel_caches(1).result[0];
    std::vector<int> columns;
    const int row = size.height / 2;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
        {
            const Zelk::Graphics::IntPoint pixel = preview.view_to_image_pixel({double(x), double(y)});
            if (pixel.y != row || pixel.x < 0 || pixel.x >= size.width)
                continue;
            Controls::PreviewBitmapCache::CellData& cell = shown.get_cell_data(pixel.x, pixel.y);
            const std::uint8_t* bytes =
                cell.bitmap.get_row_data(pixel.y - cell.rect.top) + (pixel.x - cell.rect.left) * 4;
            const QColor drawn = painted.pixelColor(x, y);
            if (std::abs(drawn.red() - bytes[0]) > 2 || std::abs(drawn.green() - bytes[1]) > 2 ||
                std::abs(drawn.blue() - bytes[2]) > 2)
                columns.push_back(pixel.x);
        }
    return columns;
}

// The Seamless Tiling box is enabled exactly for a filter that can render seamlessly, a click on it then ticks it
// and makes the render seamless; for one that cannot (a smudge that is not orthogonal) it is disabled and drawn so,
// filled as the window is, and a click changes nothing.
TEST_F(BrowserSettingsControlsTest, TheSeamlessBoxIsOfferedAndDrawnEnabledExactlyWhenItsClickRendersSeamless)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    for (const auto& [file, possible] :
         {std::pair{L"smudge/SmudgeImage.pvxml", false}, std::pair{L"geometry/KaleidoscopeByNoise.pvxml", true},
          std::pair{L"blurs/MotionBlur.pvxml", true}})
    {
        SCOPED_TRACE(Zelk::Strings::to_utf8(file));
        ASSERT_NE(choose_user_filter(file), nullptr);
        Controls::CheckBox& seamless = controls().get_seamless_control();
        EXPECT_EQ(seamless.is_enabled(), possible);
        EXPECT_EQ(document().can_be_seamless(), possible);
        QWidget* box = seamless.get_handle().get_view()->get_native_view();
        QApplication::processEvents();
        const QImage drawn = box->grab().toImage();
        const QColor inside = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
        EXPECT_EQ(inside == QColor(Qt::white), possible) << inside.name().toStdString();
        click_native(seamless);
        EXPECT_EQ(seamless.is_checked(), possible);
        EXPECT_EQ(document().get_settings(true).seamless, possible);
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
        if (possible)
        {
            click_native(seamless);
            EXPECT_FALSE(document().get_settings(true).seamless);
            ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
        }
    }
    EXPECT_TRUE(take_messages().empty());
    window->get_form().show(Controls::SHOW_HIDE);
}

// Show Border is offered only while the render is seamless, and the preview draws the tile border only while it is
// checked and the render is seamless: on a 400 x 300 picture a discrete seamless filter repeats its render every 300
// points; the next filter, not seamless, has no line with a shadow drawn at 300 over its picture. The tab keeps the
// choice.
TEST_F(BrowserSettingsControlsTest, TheTileBorderIsOfferedAndDrawnOnlyForASeamlessRender)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    const std::filesystem::path picture = std::filesystem::path(home.root()) / "wide.png";
    write_gradient_png(picture, 400, 300);
    window->load_source_image(picture.wstring(), 0, false);
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
    Controls::CheckBox& border = window->get_show_border_check();
    Controls::MenuItem& item = *window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::SHOW_BORDER);
    const auto preview = [&]() -> Controls::FilterPreview& {
        return *window->get_documents_view().find_view(window->get_active_document())->get_preview();
    };

    ASSERT_NE(choose_user_filter(L"geometry/KaleidoscopeByNoise.pvxml"), nullptr);
    ASSERT_TRUE(document().get_component_manager().has_discrete_components());
    click_native(controls().get_seamless_control());
    ASSERT_TRUE(document().get_settings(true).seamless);
    // A size of the list the discrete render offers.
    Controls::ValueControl& size = controls().get_size_control();
    ASSERT_EQ(size.get_type(), Controls::VALUE_LIST);
    const std::vector<double> sizes = document().get_discrete_sizes();
    ASSERT_GE(sizes.size(), 2u);
    size.set_list_value(sizes[sizes.size() - 2]);
    size.raise_change_event();
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_TRUE(border.is_enabled());
    EXPECT_TRUE(item.is_enabled());
    EXPECT_TRUE(preview().is_border_visible());
    EXPECT_FALSE(columns_drawn_over(preview()).empty());

    ASSERT_NE(choose_user_filter(L"blurs/MotionBlur.pvxml"), nullptr);
    ASSERT_FALSE(document().get_settings(true).seamless);
    ASSERT_TRUE(border.is_checked());
    EXPECT_FALSE(border.is_enabled());
    EXPECT_FALSE(item.is_enabled());
    EXPECT_FALSE(preview().is_border_visible());
    EXPECT_EQ(columns_drawn_over(preview()), std::vector<int>());

    // Seamless: offered and drawn; unchecked, not drawn; off and on again, the tab's choice stays unchecked.
    Controls::CheckBox& seamless = controls().get_seamless_control();
    click_native(seamless);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_TRUE(border.is_enabled());
    EXPECT_TRUE(preview().is_border_visible());
    click_native(border);
    EXPECT_FALSE(border.is_checked());
    EXPECT_FALSE(preview().is_border_visible());
    click_native(seamless);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_FALSE(border.is_enabled());
    click_native(seamless);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_FALSE(border.is_checked());
    EXPECT_FALSE(preview().is_border_visible());
    EXPECT_TRUE(take_messages().empty());
    window->get_form().show(Controls::SHOW_HIDE);
}

// Command held over a lock caption shows what a Command-click there does, until Command goes up; the keys reach
// the window through the focused list.
TEST_F(BrowserSettingsControlsTest, TheCommandKeyMarksTheLockCaptionUnderThePointerUntilItGoesUp)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_NE(choose_library_filter(), nullptr);
    Controls::LockedControl& size_lock = controls().get_size_lock_control();
    // The Settings page in front.
    Controls::Control* page = &size_lock;
    while (page->get_parent() != nullptr && dynamic_cast<Controls::TabHeader*>(page->get_parent()) == nullptr)
        page = page->get_parent();
    auto* tabs = dynamic_cast<Controls::TabHeader*>(page->get_parent());
    ASSERT_NE(tabs, nullptr);
    tabs->select_tab(dynamic_cast<Controls::Panel*>(page));
    ASSERT_TRUE(size_lock.is_visible());
    window->get_filter_list().set_focus();
    const Controls::ControlRect area = size_lock.get_client_rect();
    Controls::Utils::set_cursor_position(size_lock.client_to_screen({area.width() / 2, area.height() / 2}));
    ParvaneTest::send_modifiers(window->get_form(), Zelk::PMF_COMMAND);
    EXPECT_TRUE(size_lock.get_command_key_state());
    ParvaneTest::send_modifiers(window->get_form(), 0);
    EXPECT_FALSE(size_lock.get_command_key_state());
    window->get_form().show(Controls::SHOW_HIDE);
}

// The time spent on a library filter is counted at each change of its settings (at most ten seconds a change), not
// only when the filter is left.
TEST_F(BrowserSettingsControlsTest, ChangingALibraryFiltersSettingsCountsTheTimeItWasLookedAt)
{
    constexpr std::int64_t SECOND = PVN::ViewingTime::TICKS_PER_SECOND;
    // The window reads its clock once more when it is released after the test's body: the clock outlives it.
    const auto now = std::make_shared<std::int64_t>(1000 * SECOND);
    window->get_viewing_time().set_clock([now] { return *now; });
    std::int64_t& clock = *now;
    auto* library = dynamic_cast<PVNLib::LibraryFilterInfo*>(choose_library_filter());
    ASSERT_NE(library, nullptr);
    PVNLib::LibraryStructure& structure = storage().get_library_structure();
    const std::int32_t family = library->get_library_id();
    ASSERT_TRUE(structure.has_family(family));
    const auto seconds = [&] { return structure.get_stat_counter(family, PVNLib::LibraryStructure::STAT_EYE); };
    const std::uint32_t before = seconds();

    clock += 4 * SECOND;
    Controls::ValueControl& size = controls().get_size_control();
    size.set_real_value(size.get_real_value() * 0.75);
    size.raise_change_event();
    EXPECT_EQ(seconds(), before + 4);

    clock += 30 * SECOND;
    Controls::ValueControl& variation = controls().get_variation_control();
    variation.set_value(variation.get_value() + 1);
    variation.raise_change_event();
    EXPECT_EQ(seconds(), before + 4 + PVN::ViewingTime::MAXIMUM_SECONDS);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));

    // Time that runs for another filter than the one shown is an error the user is told of: the setting stays
    // written, the preview is not started again and no time is counted.
    window->get_viewing_time().set_viewed_filter(family + 1);
    clock += 5 * SECOND;
    ScriptedAlerts alerts;
    // The mismatch is a fault of the program, which ends a build with assertions at once: here it is made on purpose.
    const bool stops = Zelk::OS::set_handler_fault_stops(false);
    variation.set_value(variation.get_value() + 1);
    variation.raise_change_event();
    Zelk::OS::set_handler_fault_stops(stops);
    EXPECT_EQ(alerts.messages(),
              std::vector<std::wstring>{Zelk::Strings::format(
                  L"Last filter action id (%i) doesn't match current filter id (%i).", family + 1, family)});
    EXPECT_EQ(window->get_active_document()->get_rendering_manager()->get_settings(false).variation,
              static_cast<std::int32_t>(variation.get_value()));
    EXPECT_TRUE(window->is_preview_complete());
    EXPECT_EQ(seconds(), before + 4 + PVN::ViewingTime::MAXIMUM_SECONDS);
}

// The time counts for the library filter chosen in the list; a user filter chosen leaves the filter counted as it
// was (leaving the library filter has already ended its time).
TEST_F(BrowserSettingsControlsTest, TheViewedFilterIsTheChosenLibraryFilterAndAUserFilterLeavesItAsItWas)
{
    auto* library = dynamic_cast<PVNLib::LibraryFilterInfo*>(choose_library_filter());
    ASSERT_NE(library, nullptr);
    const std::int32_t family = library->get_library_id();
    EXPECT_EQ(window->get_viewing_time().get_viewed_filter(), family);
    ASSERT_NE(choose_user_filter(L"patterns/BricksSeamless.pvxml"), nullptr);
    window->get_viewing_time().set_viewed_filter(family);
    window->remember_viewed_filter_id();
    EXPECT_EQ(window->get_viewing_time().get_viewed_filter(), family);
}

} // namespace
} // namespace ParvaneApplicationTest
