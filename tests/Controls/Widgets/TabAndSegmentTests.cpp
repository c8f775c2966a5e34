#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/SegmentedControl.h"
#include "Controls/Widgets/SegmentedView.h"
#include "Controls/Widgets/TabHeader.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/OwnedFont.h"
#include "Zelk_UI_Qt/NSTabView_Wrapper.h"

#include <QTabWidget>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;

namespace
{

struct SenderRecorder
{
    std::vector<Control*> senders;
    void on_change(const ControlNotificationEventArgs& arguments)
    {
        senders.push_back(dynamic_cast<Control*>(arguments.sender));
    }
};

class TabFixture : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        form->show(SHOW_NORMAL);
        header = new TabHeader(form.get());
        header->set_bounds({0, 0, 300, 30});
        header->change_event.set_handler(bind(&recorder, &Recorder::on_change));
        for (int i = 0; i < 3; ++i)
        {
            pages[i] = new Panel(form.get(), 0);
            pages[i]->set_bounds({0, 30, 300, 200});
        }
    }

    bool shown(int i) { return !native_view(*pages[i]).is_hidden_by_owner(); }
    QTabWidget* tabs() { return static_cast<Zelk::NSTabView_Wrapper&>(native_view(*header)).get_inner_tab_view(); }

    TabHeader* header = nullptr;
    Panel* pages[3] = {};
    Recorder recorder;
};

std::wstring error_of(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const Zelk::Exception& error)
    {
        return error.get_message();
    }
    return L"<no error>";
}

} // namespace

TEST_F(TabFixture, TheFirstVisibleTabIsSelectedAndTheOthersHidden)
{
    header->add_tab(L"One", pages[0], true);
    header->add_tab(L"Two", pages[1], true);
    header->add_tab(L"Three", pages[2], true);
    EXPECT_EQ(header->get_selected_panel(), pages[0]);
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(shown(1));
    EXPECT_FALSE(shown(2));
    EXPECT_EQ(recorder.count("change"), 1u);
    EXPECT_EQ(tabs()->count(), 3);

    // Hiding the selected tab selects the one before it, else the one after; nothing is raised.
    header->select_tab(pages[1]);
    header->set_tab_visible(pages[1], false, true);
    EXPECT_EQ(header->get_selected_panel(), pages[0]);
    header->set_tab_visible(pages[1], true, true);
    header->set_tab_visible(pages[0], false, true);
    EXPECT_EQ(header->get_selected_panel(), pages[1]);
    EXPECT_EQ(recorder.count("change"), 2u);

    // Showing the selected tab again leaves no tab selected while its panel stays shown.
    header->set_tab_visible(pages[1], true, true);
    EXPECT_EQ(header->get_selected_panel(), nullptr);
    EXPECT_TRUE(shown(1));
}

// Removing the selected tab hands the selection to the first other tab on show, whose panel replaces the
// removed tab's panel.
TEST_F(TabFixture, RemovingTheSelectedTabSelectsAnotherOne)
{
    header->add_tab(L"One", pages[0], true);
    header->add_tab(L"Two", pages[1], true);
    header->add_tab(L"Three", pages[2], true);
    ASSERT_EQ(header->get_selected_panel(), pages[0]);
    header->remove_tab(0);
    EXPECT_EQ(header->get_tab_count(), 2);
    EXPECT_EQ(header->get_selected_panel(), pages[1]);
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(shown(1));
    EXPECT_EQ(tabs()->count(), 2);
    EXPECT_EQ(tabs()->currentIndex(), 0);
}

TEST_F(TabFixture, AUserPickCountsOnlyTheVisibleTabs)
{
    header->add_tab(L"A", pages[0], true);
    header->add_tab(L"B", pages[1], true);
    header->add_tab(L"C", pages[2], true);
    header->set_tab_visible(pages[0], false, true);
    EXPECT_EQ(tabs()->count(), 2);
    tabs()->setCurrentIndex(1);
    EXPECT_EQ(header->get_selected_panel(), pages[2]);
    EXPECT_TRUE(shown(2));
    EXPECT_FALSE(shown(1));
}

TEST_F(TabFixture, HiddenTabsAndTabErrors)
{
    // A hidden tab on an empty header is stored, then the native update finds no tab to show.
    EXPECT_NE(error_of([&] { header->add_tab(L"Hidden", pages[0], false); }).find(L"Unexpected empty tab list"),
              std::wstring::npos);
    EXPECT_EQ(header->get_tab_count(), 1);
    header->add_tab(L"Shown", pages[1], true);
    EXPECT_EQ(header->get_selected_panel(), pages[1]);
    header->add_tab(L"Later", pages[2], false);
    EXPECT_FALSE(shown(2));
    EXPECT_EQ(header->get_selected_panel(), pages[1]);

    EXPECT_NE(error_of([&] { header->add_tab(L"Again", pages[1], true); }).find(L"already added in TabHeader"),
              std::wstring::npos);
    auto* stranger = new Panel(form.get(), 0);
    EXPECT_NE(error_of([&] { header->select_tab(stranger); }).find(L"not found in TabHeader"), std::wstring::npos);
    EXPECT_NE(error_of([&] { header->remove_tab(3); }).find(L"Invalid index 3 for control"), std::wstring::npos);
    // A negative index is refused with the same message instead of reaching before the list.
    auto* extra = new Panel(form.get(), 0);
    EXPECT_NE(error_of([&] { header->insert_tab(-1, L"Before", extra, true); }).find(L"Invalid index -1 for control"),
              std::wstring::npos);
    EXPECT_NE(error_of([&] { header->remove_tab(-1); }).find(L"Invalid index -1 for control"), std::wstring::npos);
    EXPECT_EQ(header->get_tab_count(), 3);
    header->remove_tab(2);
    EXPECT_EQ(header->get_tab_count(), 2);
    // Removing the last visible tab removes it and then finds nothing to show.
    EXPECT_NE(error_of([&] { header->remove_tab(1); }).find(L"Unexpected empty tab list"), std::wstring::npos);
    EXPECT_EQ(header->get_tab_count(), 1);
}

TEST_F(ControlFixture, SegmentedControlForwardsItsViewsChangesAndFitsItsLabels)
{
    form->show(SHOW_NORMAL);
    EXPECT_THROW(new SegmentedControl(form.get(), 0, false), Zelk::StateError);
    auto* control = new SegmentedControl(form.get(), 2, false);
    control->set_bounds({10, 10, 200, 34});
    SenderRecorder recorder;
    control->change_event.set_handler(bind(&recorder, &SenderRecorder::on_change));

    control->begin_update();
    control->begin_update();
    control->set_segment_text(0, L"Narrow", L"first");
    control->set_segment_text(1, L"Somewhat wider", L"second");
    control->end_update();
    EXPECT_EQ(control->get_bounds().width(), 190.0);
    control->end_update();
    const double width = control->get_bounds().width();
    EXPECT_NE(width, 190.0);
    // The view's segments are each 14 wider than their label and 3 apart, plus 2.
    Zelk::NSView_Wrapper& view = native_view(*control->get_view());
    OwnedFont fallback;
    Zelk::NativeFont& font = font_or_default(*control->get_view(), fallback);
    const std::wstring labels[] = {L"Narrow", L"Somewhat wider"};
    for (int i = 0; i < 2; ++i)
    {
        const double label =
            Utils::measure_text(nullptr, labels[i], {0, 0, 500, 30}, font, TF_NO_PREFIX | TF_SINGLE_LINE | TF_CENTER)
                .get_width()
                .get_value();
        EXPECT_DOUBLE_EQ(view.get_segment_width(i), label + 14) << i;
    }
    EXPECT_DOUBLE_EQ(width, view.get_segment_width(0) + 3 + view.get_segment_width(1) + 3 + 2);
    EXPECT_EQ(control->get_view()->get_bounds().top, 3.0);
    // An unbalanced end fits again and leaves the counter at 0.
    control->end_update();
    EXPECT_EQ(control->get_bounds().width(), width);

    control->set_selected_segment(1);
    control->set_selected_segment(1);
    EXPECT_TRUE(control->is_segment_selected(1));
    ASSERT_EQ(recorder.senders.size(), 2u);
    EXPECT_EQ(recorder.senders[0], control->get_view());
    control->change_event.set_suppressed(true);
    control->set_selected_segment(0);
    EXPECT_EQ(recorder.senders.size(), 2u);
    EXPECT_NE(error_of([&] { control->set_selected_segment(2); }).find(L"Unexpected segment index (2) for control"),
              std::wstring::npos);

    control->set_enabled(false);
    EXPECT_FALSE(control->get_view()->is_enabled());
    EXPECT_TRUE(native_view(*control).is_enabled());
}
