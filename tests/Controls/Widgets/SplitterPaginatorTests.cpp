#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/Widgets/OwnedFont.h"
#include "Controls/Widgets/PaginatorControl.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/Splitter.h"
#include "Zelk_Graphics/ColorBlend.h"

#include <QCoreApplication>

#include <cmath>
#include <string>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;

namespace
{

struct Destroyed
{
    int count = 0;
    void on_destroyed(const ControlNotificationEventArgs&) { ++count; }
};

class SplitterFixture : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        form->show(SHOW_NORMAL);
        left = new Panel(form.get(), 0);
        left->set_bounds({0, 0, 100, 200});
        right = new Panel(form.get(), 0);
        right->set_bounds({109, 0, 300, 200});
        splitter = new Splitter(form.get(), SPLITTER_VERTICAL, 0);
        splitter->set_bounds({100, 0, 150, 200});
        splitter->bind_control(left);
        splitter->bind_control(right);
        splitter->set_origin();
    }

    void drag_bar(double distance)
    {
        press(*splitter, {4, 100});
        drag(*splitter, {4 + distance, 100});
        release(*splitter, {4 + distance, 100});
    }

    Panel* left = nullptr;
    Panel* right = nullptr;
    Splitter* splitter = nullptr;
};

} // namespace

// Each call of set_origin makes the current place position 0, also after the bar has moved from an earlier origin:
// a double click then returns to the place of the last call.
TEST_F(SplitterFixture, EverySetOriginMakesTheCurrentPlaceZero)
{
    drag_bar(30);
    splitter->set_origin();
    EXPECT_EQ(splitter->get_position(), 0.0);
    drag_bar(-20);
    EXPECT_EQ(splitter->get_position(), -20.0);
    splitter->set_position(0);
    EXPECT_EQ(splitter->get_bounds().left, 130.0);
    EXPECT_EQ(left->get_bounds().width(), 130.0);
}

TEST_F(SplitterFixture, DraggingSharesTheSpaceWithinTheLimits)
{
    EXPECT_EQ(splitter->get_bounds(), (ControlRect{100, 0, 109, 200}));
    drag_bar(30);
    EXPECT_EQ(left->get_bounds().width(), 130.0);
    EXPECT_EQ(right->get_bounds().width(), 161.0);
    EXPECT_EQ(splitter->get_bounds().left, 130.0);
    EXPECT_EQ(splitter->get_position(), 30.0);

    drag_bar(-1000);
    EXPECT_EQ(left->get_bounds().width(), 1.0);
    drag_bar(1000);
    EXPECT_EQ(right->get_bounds().width(), 1.0);

    // A double click goes back to the origin.
    send_mouse(*splitter, Zelk::EC_EVENT_MOUSE_DOWN, 1, {4, 100}, 1, 0, 2);
    release(*splitter, {4, 100});
    EXPECT_EQ(left->get_bounds().width(), 100.0);
    EXPECT_EQ(right->get_bounds().width(), 191.0);

    // A right control at most 120 wide lets the bar move 20 to the left only.
    right->set_size_limits(0, 0, 120, 0);
    right->set_bounds({109, 0, 209, 200});
    drag_bar(-30);
    EXPECT_EQ(splitter->get_bounds().left, 80.0);
    EXPECT_EQ(right->get_bounds().width(), 120.0);
}

TEST_F(SplitterFixture, BindingChecksAndDestroyedEventsGoBack)
{
    auto* other = new Panel(form.get(), 0);
    other->set_bounds({0, 0, 50, 150});
    EXPECT_THROW(splitter->bind_control(other), Zelk::RuntimeError);
    other->set_bounds({105, 0, 130, 200});
    EXPECT_THROW(splitter->bind_control(other), Zelk::RuntimeError);
    other->set_bounds({0, 0, 50, 200});
    try
    {
        splitter->bind_control(other);
        FAIL() << "no error";
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_NE(error.get_message().find(L"Left/top-side control already assigned for splitter"), std::wstring::npos);
    }

    // A bound control keeps its own destroyed handler, called through the splitter and given
    // back when the splitter goes.
    Destroyed destroyed;
    auto* splitter2 = new Splitter(form.get(), SPLITTER_VERTICAL, 0);
    splitter2->set_bounds({50, 0, 59, 200});
    other->m_disposing_event.set_handler(bind(&destroyed, &Destroyed::on_destroyed));
    splitter2->bind_control(other);
    EXPECT_NE(other->m_disposing_event.get_handler(), nullptr);
    splitter2->release();
    delete splitter2;
    ASSERT_NE(other->m_disposing_event.get_handler(), nullptr);
    other->release();
    delete other;
    EXPECT_EQ(destroyed.count, 1);
}

TEST_F(SplitterFixture, ThicknessAndAnchoredPositions)
{
    splitter->set_bounds({120, 0, 200, 200});
    EXPECT_EQ(splitter->get_bounds().width(), 9.0);
    auto* anchored = new Splitter(form.get(), SPLITTER_VERTICAL, 0);
    anchored->set_anchors(ANCHOR_RIGHT | ANCHOR_TOP);
    anchored->set_bounds({200, 0, 209, 50});
    const double position = anchored->get_position();
    anchored->move_by(-10);
    EXPECT_EQ(anchored->get_position(), position + 10);

    // A plain bar is the window background, without grip.
    splitter->set_plain(true);
    Canvas canvas(9, 200, 1, {0, 0, 0});
    paint(*splitter, canvas);
    EXPECT_EQ(canvas.at(4, 100), rgb(Utils::get_system_color(1)));
}

TEST_F(SplitterFixture, TheBarIsShadedAcrossItsThicknessAndCarriesThreeGripDots)
{
    // Each unit across the bar darkens the background by its share, the second is white; then the whole strip
    // is darkened by 0.09 (vertical bar) or 0.03 (horizontal bar). Darkening rounds c - c * k, halves to even.
    const double shares[9] = {0.19, -1, 0.0, 0.01, 0.02, 0.04, 0.06, 0.08, 0.31};
    const auto darken = [](Rgb c, double k) {
        for (int& v : c)
            v = int(std::nearbyint(v - v * k));
        return c;
    };
    const Rgb background = rgb(Utils::get_system_color(1));
    const auto entry = [&](int i, double f) {
        return darken(i == 1 ? Rgb{255, 255, 255} : darken(background, shares[i]), f);
    };

    Canvas vertical(9, 200, 1, {0, 0, 0});
    paint(*splitter, vertical);
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(vertical.at(x, 10), entry(x, 0.09)) << x;
    // The grip: rows going up from 200 / 2 + 4, two dot rows, a gap row, three times; the dot's first part darkens
    // its four columns from x = 3 by 0.3, 0.18, 0.14 and 0.14, its second part is the plain background.
    const double dot[4] = {0.3, 0.18, 0.14, 0.14};
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < 4; ++k)
        {
            const Rgb expected = m % 3 == 0 ? darken(background, dot[k]) : m % 3 == 1 ? background : entry(3 + k, 0.09);
            EXPECT_EQ(vertical.at(3 + k, 104 - m), expected) << m << " " << k;
        }

    auto* horizontal = new Splitter(form.get(), SPLITTER_HORIZONTAL, 0);
    horizontal->set_bounds({0, 210, 100, 300});
    Canvas across(100, 9, 1, {0, 0, 0});
    paint(*horizontal, across);
    for (int y = 0; y < 9; ++y)
        EXPECT_EQ(across.at(90, y), entry(y, 0.03)) << y;
    // Its grip: columns from 100 / 2 - 4, rows from 3.
    EXPECT_EQ(across.at(46, 3), darken(background, 0.3));
    EXPECT_EQ(across.at(47, 6), background);
}

// Under the pointer each unit of the strip takes the selection colour's hue and chroma with its own luma, half-way:
// the colour blend mode of the graphics layer, the one the engine's colour blend mode is.
TEST_F(SplitterFixture, TheBarUnderThePointerIsTintedByTheColourBlendMode)
{
    Canvas plain(9, 200, 1, {0, 0, 0});
    paint(*splitter, plain);
    hover(*splitter, {4, 100});
    Canvas tinted(9, 200, 1, {0, 0, 0});
    paint(*splitter, tinted);

    const Rgb selection = rgb(Utils::get_system_color(4));
    const auto unit = [](int v) { return v / 255.0; };
    for (int x = 0; x < 9; ++x)
    {
        const Rgb entry = plain.at(x, 10);
        Zelk::Graphics::BlendColor blended;
        Zelk::Graphics::BlendMaths::color_mode<false>(blended, {unit(entry[0]), unit(entry[1]), unit(entry[2]), 1.0},
                                                      {unit(selection[0]), unit(selection[1]), unit(selection[2]), 1.0},
                                                      0.5);
        const Rgb expected{int(std::nearbyint(blended.red * 255)), int(std::nearbyint(blended.green * 255)),
                           int(std::nearbyint(blended.blue * 255))};
        EXPECT_EQ(tinted.at(x, 10), expected) << x;
    }
}

namespace
{

class PaginatorFixture : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        form->show(SHOW_NORMAL);
        paginator = new PaginatorControl(form.get());
        paginator->set_caption(L"Pages:");
        paginator->page_changed_event.set_handler(bind(&recorder, &Recorder::on_change));
    }

    // The first paint makes the back buffer and lays the pages out.
    void show(double width)
    {
        paginator->set_bounds({10, 10, 10 + width, 30});
        Canvas canvas(width, 20);
        paint(*paginator, canvas);
    }

    Zelk::NativePoint centre(std::int32_t page)
    {
        const auto& cell = paginator->get_page_cells()[std::size_t(page)];
        return {(cell.left + cell.right) / 2, 10};
    }

    PaginatorControl* paginator = nullptr;
    Recorder recorder;
};

} // namespace

TEST_F(PaginatorFixture, FewPagesFitOneScreen)
{
    paginator->set_page_count(3);
    show(300);
    ASSERT_EQ(paginator->get_screens().size(), 1u);
    const auto& screen = paginator->get_screens()[0];
    EXPECT_EQ(screen.first_page, 0);
    EXPECT_EQ(screen.last_page, 2);
    EXPECT_FALSE(screen.has_previous);
    EXPECT_FALSE(screen.has_next);
    recorder.calls.clear();
    click(*paginator, centre(1));
    EXPECT_EQ(paginator->get_current_page(), 1);
    EXPECT_EQ(recorder.count("change"), 1u);

    // The same count still selects page 0; no pages keep the current page.
    paginator->set_page_count(3);
    EXPECT_EQ(paginator->get_current_page(), 0);
    paginator->set_page_count(0);
    EXPECT_EQ(paginator->get_current_page(), 0);
}

// A new page count shows no screen until page 0 is selected: the selection is a page change even when page 0 was
// current before; the same count selects page 0 with no change.
TEST_F(PaginatorFixture, ANewPageCountSelectsPageZeroAsAChange)
{
    paginator->set_page_count(3);
    show(300);
    ASSERT_EQ(paginator->get_current_page(), 0);
    const struct
    {
        std::int32_t count;
        std::size_t changes;
    } cases[] = {{5, 1}, {5, 0}, {2, 1}};
    for (const auto& step : cases)
    {
        recorder.calls.clear();
        paginator->set_page_count(step.count);
        EXPECT_EQ(recorder.count("change"), step.changes) << step.count;
        EXPECT_EQ(paginator->get_current_page(), 0);
        EXPECT_EQ(paginator->get_current_screen(), 0);
    }
}

// A double click with the left button selects the page as a press does, and its release leaves the mouse free.
TEST_F(PaginatorFixture, ADoubleClickSelectsLikeAPressAndFreesTheMouseAtItsRelease)
{
    paginator->set_page_count(3);
    show(300);
    click(*paginator, centre(1));
    hover(*paginator, centre(2));
    send_mouse(*paginator, Zelk::EC_EVENT_MOUSE_DOWN, 1, centre(2), 1, 0, 2);
    EXPECT_EQ(paginator->get_current_page(), 2);
    release(*paginator, centre(2));
    EXPECT_EQ(Form::get_capture_view(), nullptr);
}

TEST_F(PaginatorFixture, ManyPagesSplitIntoScreensWithArrows)
{
    paginator->set_page_count(40);
    show(160);
    const auto& screens = paginator->get_screens();
    ASSERT_GE(screens.size(), 3u);
    EXPECT_TRUE(screens.front().has_next);
    EXPECT_FALSE(screens.front().has_previous);
    EXPECT_TRUE(screens[1].has_previous && screens[1].has_next);
    EXPECT_TRUE(screens.back().has_previous);
    EXPECT_FALSE(screens.back().has_next);
    EXPECT_EQ(screens.back().last_page, 39);

    // ">" on the first screen selects the first page of the second.
    const std::int32_t last_of_first = screens.front().last_page;
    const auto& last_cell = paginator->get_page_cells()[std::size_t(last_of_first)];
    click(*paginator, {last_cell.right + 3, 10});
    EXPECT_EQ(paginator->get_current_page(), last_of_first + 1);
    EXPECT_EQ(paginator->get_current_screen(), 1);

    // Hovering a number highlights it; the empty area clears the highlight.
    hover(*paginator, centre(last_of_first + 1));
    EXPECT_EQ(paginator->get_hover(), last_of_first + 1);
    hover(*paginator, {155, 10});
    EXPECT_EQ(paginator->get_hover(), PaginatorControl::HIT_NONE);

    EXPECT_NO_THROW(paginator->set_current_page(40));
    EXPECT_EQ(paginator->get_current_screen(), -1);
    EXPECT_THROW(paginator->set_current_page(-1), Zelk::ArgumentError);
    EXPECT_THROW(paginator->set_current_page(41), Zelk::ArgumentError);
    EXPECT_THROW(paginator->end_update(), Zelk::StateError);
}

// A layout that groups the pages into other screens (here the control grows) shows the screen that holds the current
// page, whatever number that screen had before.
TEST_F(PaginatorFixture, ANewLayoutShowsTheScreenOfTheCurrentPage)
{
    paginator->set_page_count(40);
    show(160);
    paginator->set_current_page(20);
    const std::int32_t narrow_screen = paginator->get_current_screen();
    show(260);
    const auto& screens = paginator->get_screens();
    const std::int32_t current = paginator->get_current_screen();
    ASSERT_GE(current, 0);
    ASSERT_LT(std::size_t(current), screens.size());
    EXPECT_NE(current, narrow_screen);
    EXPECT_LE(screens[std::size_t(current)].first_page, 20);
    EXPECT_GE(screens[std::size_t(current)].last_page, 20);
}

TEST_F(PaginatorFixture, PageCellsAreTheirLabelsPlusPaddingsInARowAfterTheCaption)
{
    paginator->set_page_count(40);
    show(160);
    // A cell is its label's width (the control's font, one line) plus the paddings 5 and 4; the caption cell is the
    // caption's width alone. Cells follow each other from the caption's right edge, and from the right edge of the
    // "<" cell on every later screen; a screen ends before a cell that would reach the width less the ">" cell.
    OwnedFont fallback;
    Zelk::NativeFont& font = font_or_default(*paginator, fallback);
    const auto measured = [&](const std::wstring& text) {
        return double(
            Utils::measure_text(nullptr, text, {0, 0, 160, 20}, font, TF_NO_PREFIX | TF_SINGLE_LINE).get_width());
    };
    const auto cell_width = [&](const std::wstring& label) { return measured(label) + 5 + 4; };
    const double caption = measured(L"Pages:");
    const double limit = 160 - cell_width(L">");
    const auto& cells = paginator->get_page_cells();
    const auto& screens = paginator->get_screens();
    ASSERT_GE(screens.size(), 2u);
    for (std::size_t s = 0; s + 1 < screens.size(); ++s)
    {
        const auto& screen = screens[s];
        const double start = s == 0 ? caption : caption + cell_width(L"<");
        EXPECT_DOUBLE_EQ(cells[std::size_t(screen.first_page)].left, start) << s;
        for (std::int32_t page = screen.first_page; page <= screen.last_page; ++page)
        {
            const auto& cell = cells[std::size_t(page)];
            EXPECT_DOUBLE_EQ(cell.right - cell.left, cell_width(std::to_wstring(page + 1))) << page;
            if (page > screen.first_page)
            {
                EXPECT_DOUBLE_EQ(cell.left, cells[std::size_t(page) - 1].right) << page;
            }
        }
        const double end = cells[std::size_t(screen.last_page)].right;
        EXPECT_LT(end, limit) << s;
        EXPECT_GE(end + cell_width(std::to_wstring(screen.last_page + 2)), limit) << s;
    }
}

TEST_F(PaginatorFixture, PagesWiderThanAnEmptyScreenGetOneScreenEach)
{
    paginator->set_caption(L"");
    paginator->set_page_count(3);
    show(12);
    EXPECT_EQ(paginator->get_screens().size(), 3u);
    for (const auto& screen : paginator->get_screens())
        EXPECT_EQ(screen.first_page, screen.last_page);

    // A new layout with other screens shows the screen that holds the current page.
    paginator->set_current_page(2);
    show(400);
    EXPECT_EQ(paginator->get_current_screen(), 0);
}
