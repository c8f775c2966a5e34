// The main window's side pages offscreen: a chosen filter fills the presets, settings and lighting pages, a change
// on the Settings page reaches the document's rendering and the controls' own context, and leaving the filter
// empties the pages again; another filter chosen renders with the renderers kept.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Panels/LightingSettingsPanel.h"

#include "Application/Browser/BrowserWindowFixture.h"

#include "Application/Browser/BrowserRenderStrip.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ValueControl.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Application/DialogTestSupport.h"
#include "Controls/Form.h"
#include "Controls/Lists/ScrollBox.h"
#include "Controls/Lists/ScrollableControl.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/Splitter.h"
#include "Controls/Widgets/TabHeader.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/StandardImages.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ParvaneApplicationTest
{
namespace
{

TEST_F(BrowserWindowTest, AChosenFilterFillsTheSidePagesAndItsVariationRendersInThePreview)
{
    PVNLib::FilterCategory* noises = library_category(L"Noises");
    ASSERT_TRUE(window->select_category(noises));
    PVNLib::FilterInfo* filter = noises->get_filters().front();
    window->select_filter(filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));

    PVN::FilterControls& controls = window->get_filter_controls();
    EXPECT_EQ(window->get_presets_panel().get_filter_info(), filter);
    ASSERT_TRUE(controls.has_rendering_manager());
    EXPECT_TRUE(controls.get_rendering_manager()->has_filter());

    PVNLib::RenderingManager& document = *window->get_active_document()->get_rendering_manager();
    const std::int32_t before = document.get_settings(false).variation;
    Controls::ValueControl& variation = controls.get_variation_control();
    EXPECT_EQ(static_cast<std::int32_t>(variation.get_value()), before);
    variation.set_value(static_cast<std::uint32_t>(before + 3));
    variation.raise_change_event();
    EXPECT_EQ(document.get_settings(false).variation, before + 3);
    EXPECT_EQ(controls.get_rendering_manager()->get_settings(false).variation, before + 3);
    // The handler suspends the control's event only while it runs.
    EXPECT_FALSE(variation.change_event.is_suppressed());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_TRUE(document.is_rendering_complete());

    // The lighting page's report takes its values into the filter's root (restarting when the page's rounding
    // changed them); a second report of the same values restarts nothing.
    PVN::LightingSettingsPanel& lighting = window->get_lighting_panel();
    Controls::ControlNotificationEventArgs report(&lighting);
    lighting.m_on_change.raise(report);
    ASSERT_TRUE(run_until([&] { return document.is_rendering_complete(); }, 60, false));
    const int handled = window->get_handled_event_count();
    lighting.m_on_change.raise(report);
    EXPECT_EQ(window->get_handled_event_count(), handled + 1);
    EXPECT_TRUE(document.is_rendering_complete());

    window->leave_filter();
    EXPECT_EQ(window->get_presets_panel().get_filter_info(), nullptr);
    EXPECT_EQ(controls.get_row_count(), 0u);
}

TEST_F(BrowserWindowTest, AnotherFilterRendersInFullWithNewControlThumbnailsAndTheWorkersTheOptionsAskFor)
{
    PVNLib::FilterCategory* noises = library_category(L"Noises");
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_TRUE(window->select_category(noises));
    window->select_filter(noises->get_filters().front());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    PVN::FilterControls& controls = window->get_filter_controls();
    ASSERT_NE(controls.get_rendering_manager(), nullptr);

    // The next filter renders in full; the controls' thumbnails have a renderer of their own for it.
    PVNLib::FilterInfo* next = gradients->get_filters().front();
    window->select_filter(next);
    ASSERT_NE(window->get_active_document()->get_rendering_manager(), nullptr);
    ASSERT_NE(controls.get_rendering_manager(), nullptr);
    EXPECT_EQ(window->get_presets_panel().get_filter_info(), next);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_TRUE(window->get_active_document()->get_rendering_manager()->is_rendering_complete());

    // Another number of workers asked for in the options: the next choice renders with a renderer of that many.
    PVNCommon::Options& options = application->get_options();
    const bool multithreading = options.get_use_multithreading();
    options.set_use_multithreading(!multithreading);
    window->select_filter(noises->get_filters().front());
    EXPECT_EQ(window->get_active_document()->get_rendering_manager()->get_threads_count(),
              !multithreading ? Zelk::OS::get_processor_count() : 1u);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    options.set_use_multithreading(multithreading);
}

// The Lighting page is there for a lit filter only, in the panel's mode of the filter's type (a physically based
// surface takes the panel's mode 1). A filter without lighting hides it; when the user had chosen it, the next lit
// filter shows it chosen again, and a later choice of another page stands.
TEST_F(BrowserWindowTest, TheLightingPageShowsForLitFiltersAndComesBackAsTheUserLeftIt)
{
    PVN::LightingSettingsPanel& lighting = window->get_lighting_panel();
    auto* tabs = dynamic_cast<Controls::TabHeader*>(lighting.get_parent()->get_parent());
    ASSERT_NE(tabs, nullptr);
    Controls::Panel* page = nullptr;
    for (const Controls::TabHeader::Tab& tab : tabs->get_tabs())
        if (tab.panel == lighting.get_parent())
            page = tab.panel;
    ASSERT_NE(page, nullptr);
    const auto page_state = [&] {
        std::int32_t state = Controls::TAB_HIDDEN;
        for (const Controls::TabHeader::Tab& tab : tabs->get_tabs())
            if (tab.panel == page)
                state = tab.state;
        return state;
    };
    PVNLib::FilterInfo lit, plain, flat, plain_again, lit_again;
    show_example(lit, L"LitSurface.pvxml", L"test-lit-surface");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(page_state(), Controls::TAB_HIDDEN);
    EXPECT_EQ(lighting.get_filter_type(), 1) << "a physically based surface";
    tabs->select_tab(page);

    show_example(plain, L"patterns/Bricks.pvxml", L"test-bricks");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(page_state(), Controls::TAB_HIDDEN);
    EXPECT_NE(tabs->get_selected_panel(), page);

    show_example(flat, L"FlatColor.pvxml", L"test-flat-colour");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(page_state(), Controls::TAB_SELECTED) << "the user's page comes back";

    // Another page chosen: a lit filter after one without lighting keeps it.
    Controls::Panel* presets = tabs->get_tabs().front().panel;
    tabs->select_tab(presets);
    show_example(plain_again, L"patterns/Bricks.pvxml", L"test-bricks-again");
    show_example(lit_again, L"LitSurface.pvxml", L"test-lit-surface-again");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(page_state(), Controls::TAB_VISIBLE);
    EXPECT_EQ(tabs->get_selected_panel(), presets);
    window->leave_filter();
}

// The lighting page's selection is part of a filter's session: a filter left and chosen again shows the part of
// the lighting preview the user had selected.
TEST_F(BrowserWindowTest, ALitFilterLeftAndChosenAgainGetsItsLightingSelectionBack)
{
    PVN::LightingSettingsPanel& lighting = window->get_lighting_panel();
    PVNLib::FilterInfo lit, plain;
    show_example(lit, L"LitSurface.pvxml", L"test-lit-surface");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(lighting.get_selection().HittestCode, Controls::LIGHTING_HIT_BACKGROUND);
    lighting.set_selection({Controls::LIGHTING_HIT_BACKGROUND, -1});

    show_example(plain, L"patterns/Bricks.pvxml", L"test-bricks");
    ASSERT_FALSE(HasFatalFailure());
    window->select_filter(&lit);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_EQ(lighting.get_selection().HittestCode, Controls::LIGHTING_HIT_BACKGROUND);
    EXPECT_EQ(lighting.get_selection().SelectedLightIndex, -1);
    window->leave_filter();
}

TEST_F(BrowserWindowTest, TheSettingsAndLightingPagesCarryTheirWaitingTextsAndShowTheControlsOnceLoaded)
{
    EXPECT_EQ(window->get_render_strip().get_draft_mode_button().get_tooltip_text({0, 0}),
              L"Reduces rendering quality for faster preview.");

    PVNLib::FilterCategory* noises = library_category(L"Noises");
    ASSERT_TRUE(window->select_category(noises));
    PVN::FilterControls& controls = window->get_filter_controls();
    Controls::Label& lighting = window->get_lighting_panel().get_unavailable_label();
    const auto shown = [](Controls::Control& control) {
        return !control.get_handle().get_view()->is_hidden_by_owner();
    };
    // The pages carry their waiting texts; once the images are there the controls show in their place.
    window->select_filter(noises->get_filters().front());
    ASSERT_NE(controls.get_message_label(), nullptr);
    EXPECT_EQ(controls.get_message_label()->get_text(),
              L"The settings are unavailable while\nimages are being loaded.");
    EXPECT_EQ(lighting.get_text(), L"The lighting settings are unavailable while\nimages are being loaded.");

    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_FALSE(shown(*controls.get_message_panel()));
    EXPECT_TRUE(shown(*controls.get_main_panel()));
    EXPECT_FALSE(shown(lighting));

    // A filter whose map control takes a built-in picture not read yet: the pages wait with their texts until it
    // is there, then show the controls.
    std::ifstream example(Zelk::Strings::to_utf8(PARVANE_EXAMPLES_DIR) +
                          "/filters/engine/classes/ColorMapControl.pvxml");
    std::string text((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
    const std::string mode = "<ExternalImagesMode value=\"0\"/>";
    ASSERT_NE(text.find(mode), std::string::npos);
    const std::string picture = Zelk::Strings::to_utf8(PVN::get_opaque_standard_image_list().back().id);
    text.replace(text.find(mode), mode.size(),
                 "<ExternalImagesMode value=\"1\"/><InputImage value=\"" + picture + "\"/>");
    const std::filesystem::path copy = home.root() / "PictureMap.pvxml";
    std::ofstream(copy) << text;
    PVNLib::FilterInfo waiting;
    PVNLib::Version version;
    ASSERT_EQ(waiting.load(Zelk::Strings::from_utf8(copy.string()), version), PVNLib::FILTER_READ_OK);
    waiting.set_offline_id(L"test-picture-map");
    window->select_filter(&waiting);
    EXPECT_TRUE(shown(*controls.get_message_panel()));
    EXPECT_FALSE(shown(*controls.get_main_panel()));
    EXPECT_TRUE(shown(lighting));
    // The controls are loaded with the filter, and their rows built once its picture is there.
    EXPECT_TRUE(controls.has_rendering_manager());
    EXPECT_EQ(controls.get_row_count(), 0u);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_EQ(controls.get_row_count(), 1u);
    EXPECT_FALSE(shown(*controls.get_message_panel()));
    EXPECT_TRUE(shown(*controls.get_main_panel()));
    EXPECT_FALSE(shown(lighting));
    // The test's own filter goes before the window lets go of it.
    window->leave_filter();
}

// What of a control the screen shows: its rectangle in screen points clipped by each control it lies in.
Controls::ControlRect shown_rect(Controls::Control& control)
{
    Controls::ControlRect rect{0, 0, 1e9, 1e9};
    for (Controls::Control* inner = &control; inner != nullptr; inner = inner->get_parent())
    {
        const Zelk::NativePoint origin = inner->client_to_screen({0, 0});
        const Controls::ControlRect bounds = inner->get_bounds();
        rect = {std::max(rect.left, origin.x), std::max(rect.top, origin.y),
                std::min(rect.right, origin.x + bounds.width()), std::min(rect.bottom, origin.y + bounds.height())};
        if (dynamic_cast<Controls::Form*>(inner) != nullptr)
            break;
    }
    return rect;
}

// The shown scroll boxes under the control, and the shown controls that scroll their own content (a text).
void collect_scrolling(Controls::Control& control, std::vector<Controls::ScrollBox*>& boxes,
                       std::vector<Controls::Control*>& scrolling)
{
    for (Controls::ChildControl* child : control.get_children())
    {
        if (!child->is_visible())
            continue;
        if (auto* box = dynamic_cast<Controls::ScrollBox*>(child))
            boxes.push_back(box);
        else if (dynamic_cast<Controls::ScrollableControl*>(child) != nullptr)
            scrolling.push_back(child);
        collect_scrolling(*child, boxes, scrolling);
    }
}

// The side pages at the window's least size and grown: each scroll box of a page lies wholly inside what the page
// shows (its scroll bar with it), and the wheel brings the lowest row of its panel into view; on the Lighting page
// of a lit filter that row holds "Occlusion Adjustments...".
TEST_F(BrowserWindowTest, EverySidePageReachesItsLowestRowAtTheLeastWindowSizeAndWhenItGrows)
{
    // The offscreen screen of the ordinary runs is 800 wide; Application_browser_wide_screen runs this test.
    if (Zelk::NSWindow_Wrapper::get_main_screen_visible_frame().width < 1500)
        GTEST_SKIP() << "needs a screen at least 1500 wide";
    Controls::Form& form = window->get_form();
    form.show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    // The side pages show while the list's current row is a filter.
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_TRUE(window->select_category(gradients));
    select_in_list(gradients->get_filters().front());
    PVNLib::FilterInfo filter;
    show_example(filter, L"blends/BlendColorBurn.pvxml", L"test-colour-burn");
    ASSERT_FALSE(HasFatalFailure());
    PVN::LightingSettingsPanel& lighting = window->get_lighting_panel();
    auto* tabs = dynamic_cast<Controls::TabHeader*>(lighting.get_parent()->get_parent());
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(tabs->get_tabs().size() >= 4u);
    // The splitter above the side pages: dragged up, the pages grow taller than the library list leaves them.
    Controls::Splitter* splitter = nullptr;
    std::vector<Controls::Control*> controls{&form};
    while (!controls.empty() && splitter == nullptr)
    {
        Controls::Control* control = controls.back();
        controls.pop_back();
        if (auto* found = dynamic_cast<Controls::Splitter*>(control);
            found && found->get_trailing_control() == tabs->get_parent())
            splitter = found;
        for (Controls::ChildControl* child : control->get_children())
            controls.push_back(child);
    }
    ASSERT_NE(splitter, nullptr);
    struct Size
    {
        double width, height, taller;
    };
    for (const Size& size : {Size{1106, 578, 0}, Size{1106, 700, 0}, Size{1300, 900, 0}, Size{1300, 900, 250}})
    {
        const double width = size.width, height = size.height;
        form.set_client_rect({0, 0, width, height});
        if (size.taller > 0)
            splitter->move_by(-size.taller);
        for (int pass = 0; pass < 5; ++pass)
            ParvaneTest::run_environment(application->get_environment(), 0.02, true);
        for (const Controls::TabHeader::Tab& tab : tabs->get_tabs())
        {
            tabs->select_tab(tab.panel);
            ParvaneTest::run_environment(application->get_environment(), 0.02, true);
            const std::string where = Zelk::Strings::to_utf8(tab.caption) + " at " + std::to_string(int(width)) +
                                      " x " + std::to_string(int(height)) + " +" + std::to_string(int(size.taller));
            const Controls::ControlRect page = shown_rect(*tab.panel);
            std::vector<Controls::ScrollBox*> boxes;
            std::vector<Controls::Control*> scrolling;
            collect_scrolling(*tab.panel, boxes, scrolling);
            for (Controls::Control* text : scrolling)
            {
                const Zelk::NativePoint origin = text->client_to_screen({0, 0});
                EXPECT_GE(origin.y, page.top) << where;
                EXPECT_LE(origin.y + text->get_bounds().height(), page.bottom) << where;
            }
            for (Controls::ScrollBox* box : boxes)
            {
                const Zelk::NativePoint origin = box->client_to_screen({0, 0});
                const Controls::ControlRect bounds = box->get_bounds();
                EXPECT_GE(origin.y, page.top) << where;
                EXPECT_LE(origin.y + bounds.height(), page.bottom) << where;
                Controls::Panel* panel = box->get_panel();
                if (panel == nullptr)
                    continue;
                double lowest = 0;
                for (Controls::ChildControl* row : panel->get_children())
                    if (row->is_visible())
                        lowest = std::max(lowest, row->get_bounds().bottom);
                auto* area = qobject_cast<QScrollArea*>(box->get_handle().get_view()->get_native_view());
                ASSERT_NE(area, nullptr) << where;
                const QPointF at(20, bounds.height() / 2);
                for (int notch = 0; notch < 60; ++notch)
                {
                    QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                      Qt::NoModifier, Qt::NoScrollPhase, false);
                    QCoreApplication::sendEvent(area->viewport(), &wheel);
                }
                const double visible = box->get_client_rect().height();
                EXPECT_LE(lowest - box->get_scroll_point().y, visible + 1) << where;
            }
            if (tab.panel == lighting.get_parent())
            {
                ASSERT_EQ(boxes.size(), 1u) << where;
                const Controls::ControlRect button = shown_rect(lighting.get_adjustments_button());
                const Controls::ControlRect box = shown_rect(*boxes.front());
                EXPECT_GT(button.height(), 20) << where;
                EXPECT_GE(button.top, box.top) << where;
                EXPECT_LE(button.bottom, box.bottom) << where;
            }
        }
    }
    // The test's own filter goes before the window lets go of it.
    window->leave_filter();
}

// The Lighting page's dialogs open over the main window from its buttons ("Occlusion Adjustments..." with ambient
// occlusion on, and "Customize..."), where they failed to find a window among the page's controls.
TEST_F(BrowserMessagesTest, TheLightingPagesDialogsOpenOverTheMainWindow)
{
    Controls::Form& form = window->get_form();
    form.show(Controls::SHOW_NORMAL);
    // A filter of the library (a change of its lighting puts it in Recent, which the library stores).
    PVNLib::FilterInfo source;
    load_example(source, L"blends/BlendColorBurn.pvxml", L"test-colour-burn-dialogs");
    ASSERT_FALSE(HasFatalFailure());
    PVNLib::FilterInfo* filter = storage().save_filter(PVNLib::clone_filter_info(source), nullptr, my_filters());
    ASSERT_NE(filter, nullptr);
    window->rebuild_category_tree();
    ASSERT_TRUE(window->select_category(my_filters()));
    window->select_filter(filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    PVN::LightingSettingsPanel& lighting = window->get_lighting_panel();
    click_native(lighting.get_ambient_occlusion());
    ASSERT_TRUE(lighting.get_adjustments_button().is_enabled());
    for (Controls::PushButton* button : {&lighting.get_adjustments_button(), &lighting.get_customize_button()})
    {
        std::wstring shown;
        bool over_window = false;
        later({[&] {
            if (Controls::Form* running = Controls::Form::get_running_form(application->get_environment());
                running != nullptr && running != &form)
            {
                shown = running->get_text();
                over_window = running->get_parent() == &form;
                press_key(*running, Qt::Key_Escape);
            }
        }});
        click_native(*button);
        EXPECT_FALSE(shown.empty()) << Zelk::Strings::to_utf8(button->get_text());
        EXPECT_TRUE(over_window) << Zelk::Strings::to_utf8(shown);
    }
    EXPECT_EQ(take_messages(), std::vector<std::wstring>());
}

} // namespace
} // namespace ParvaneApplicationTest
