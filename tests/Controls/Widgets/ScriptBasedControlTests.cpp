#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/TextDrawing.h"
#include "Controls/Widgets/ScriptBasedControl.h"
#include "Controls/Widgets/ScriptMarkupSupport.h"

#include <QCoreApplication>

#include <cmath>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;

namespace
{

struct Messages
{
    std::vector<std::wstring> received;
    void on_message(const MessageEventArgs& arguments) { received.push_back(arguments.message); }
};

class RichTextFixture : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        form->show(SHOW_NORMAL);
    }

    ScriptBasedControl* make_text(const std::wstring& text, const ControlRect& bounds = {10, 10, 290, 110})
    {
        auto* control = new ScriptBasedControl(form.get());
        control->set_bounds(bounds);
        control->set_visible(true);
        control->message_event.set_handler(bind(&messages, &Messages::on_message));
        control->set_script(markup(text));
        QCoreApplication::processEvents();
        return control;
    }

    // The middle of an item's rectangle (its first line's when it wraps).
    static Zelk::NativePoint middle_of(const ScriptItem& item)
    {
        const ScriptRect rect = item.m_fragment_rects.empty() ? item.m_rect : item.m_fragment_rects.front();
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    // The width of the item's text as one line in its own font.
    double one_line_width(const ScriptBasedControl& control, const ScriptItem& item)
    {
        const Utils::WindowDrawContext context(control.get_handle());
        return Utils::measure_text(context.get_context(), item.m_text, {0, 0, 0, 0}, *item.m_font, 0x50)
            .get_width()
            .get_value();
    }

    Messages messages;
};

} // namespace

// A link under the mouse is underlined and a click reports its identifier; a click elsewhere
// reports nothing, or the first link when clicks anywhere count; a muted event reports nothing.
TEST_F(RichTextFixture, ClicksReportTheLinkUnderTheMouse)
{
    ScriptBasedControl* text = make_text(L"Read <link=docs>the guide</link> or <link=news>the news</link>.");
    ASSERT_EQ(text->get_items().size(), 5u);
    EXPECT_EQ(text->get_first_link(), L"docs");
    const Zelk::NativePoint on_news = middle_of(text->get_items()[3]);
    const Zelk::NativePoint nowhere{270, 90};

    hover(*text, on_news);
    ASSERT_EQ(text->get_hot_item(), &text->get_items()[3]);
    EXPECT_EQ(FontInfo::from_font(text->get_items()[3].m_font.get()).style & 8, 8);
    click(*text, on_news);
    EXPECT_EQ(messages.received, std::vector<std::wstring>{L"news"});

    hover(*text, nowhere);
    EXPECT_EQ(text->get_hot_item(), nullptr);
    EXPECT_EQ(FontInfo::from_font(text->get_items()[3].m_font.get()).style & 8, 0);
    click(*text, nowhere);
    EXPECT_EQ(messages.received.size(), 1u);

    text->set_click_anywhere(true);
    click(*text, nowhere);
    EXPECT_EQ(messages.received, (std::vector<std::wstring>{L"news", L"docs"}));

    text->message_event.set_suppressed(true);
    hover(*text, on_news);
    click(*text, on_news);
    EXPECT_EQ(messages.received.size(), 2u);
}

// Text taller than the control shows the vertical scroller and wraps inside what it leaves.
TEST_F(RichTextFixture, TallTextWrapsBesideTheScroller)
{
    std::wstring words;
    for (int i = 0; i < 60; ++i)
        words += L"word ";
    ScriptBasedControl* text = make_text(words, {10, 10, 210, 60});
    text->set_margins(4, 2, 6.5, 3);
    text->set_script(markup(words));
    ASSERT_TRUE(text->is_scroll_bar_shown(SCROLL_VERTICAL));
    const double right = 200 - ScrollableControl::get_scroll_bar_width() - 6;
    const ScriptItem& item = text->get_items().front();
    ASSERT_GT(item.m_fragment_rects.size(), 3u);
    for (const ScriptRect& rect : item.m_fragment_rects)
        EXPECT_LE(rect.right, right);
    EXPECT_EQ(text->get_content_size().height, item.m_rect.bottom + 3);
}

TEST_F(RichTextFixture, BackgroundBlendsTowardsTheWindowBackground)
{
    ScriptBasedControl* text = make_text(L"");
    text->set_background_color(4);
    struct Case
    {
        std::uint32_t blend;
        Rgb expected;
    };
    const Case cases[] = {
        {0, rgb(Utils::get_system_color(4))},
        {50, rgb(Utils::blend_system_colors(4, 1, 50))},
        {150, rgb(Utils::get_system_color(1))},
    };
    for (const Case& test : cases)
    {
        text->set_background_blend(test.blend);
        Canvas canvas(280, 100);
        paint(*text, canvas);
        EXPECT_TRUE(near(canvas.at(140, 50), test.expected, 1)) << test.blend;
    }
}

// Fitting measures the text as unwrapped lines: the widest line and the lines' heights.
TEST_F(RichTextFixture, FittingSizesTheControlToItsText)
{
    ScriptBasedControl* text = make_text(L"Hello <b>world</b><br><size=Large>Title");
    text->set_margins(5.5, 7, 4.5, 9);
    const auto& items = text->get_items();
    ASSERT_EQ(items.size(), 4u);
    const double first = one_line_width(*text, items[0]) + one_line_width(*text, items[1]);
    const double widest = std::max(first, one_line_width(*text, items[3]));

    const Zelk::NativeSize size = text->fit_size();
    EXPECT_DOUBLE_EQ(size.width, widest + 10);
    EXPECT_EQ(text->get_bounds().width(), size.width);
    EXPECT_EQ(text->get_bounds().height(), size.height);
    EXPECT_GT(size.height, items[3].m_line_height);

    // A control lower than its text shows the scroller and grows by its width.
    text->set_bounds({10, 10, 100, 20});
    const double width = text->fit_width();
    EXPECT_DOUBLE_EQ(width, widest + 5 + 4 + ScrollableControl::get_scroll_bar_width());
    EXPECT_TRUE(text->is_scroll_bar_shown(SCROLL_VERTICAL));
}

TEST_F(RichTextFixture, ContentOfNoTextIsItsMargins)
{
    auto* text = new ScriptBasedControl(form.get());
    text->set_margins(5, 7, 5, 9);
    EXPECT_EQ(text->get_content_size().height, 16);
    EXPECT_EQ(text->set_script(markup(L"<br><br>")), 2u);
    EXPECT_EQ(text->get_content_size().height, 0);
    EXPECT_THROW(text->set_item_hot(nullptr, true), Zelk::StateError);
}
