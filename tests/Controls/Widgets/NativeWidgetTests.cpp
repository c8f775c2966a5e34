#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ProgressBar.h"
#include "Controls/Widgets/RadioButton.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSButton_Wrapper.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QWheelEvent>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;

namespace
{

std::wstring argument_error(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const Zelk::ArgumentError& error)
    {
        return error.get_message();
    }
    return L"<no error>";
}

// The message with the control's reference text cut out.
std::wstring without_reference(std::wstring message)
{
    const std::size_t start = message.find(L"<Controls::");
    if (start == std::wstring::npos)
        return message;
    const std::size_t end = message.find(L'>', start);
    const std::size_t address_end = message.find_first_not_of(L"@0123456789abcdefx", end + 1);
    message.replace(start, address_end - start, L"#");
    return message;
}

} // namespace

TEST_F(ControlFixture, ComboBoxChecksStyleBeforeType)
{
    struct Case
    {
        std::int32_t type;
        std::uint32_t style;
        const wchar_t* error;
    };
    const Case cases[] = {
        {1, 1, L"<no error>"},
        {1, 2, L"ComboBox style 2 (control '#') is not supported by the current control implementation."},
        {0, 2, L"ComboBox style 2 (control '#') is not supported by the current control implementation."},
        {1, 3, L"Invalid ComboBox style 3 for control #."},
        {0, 0, L"ComboBox type 0 (control '#') is not supported by the current control implementation."},
        {5, 0, L"Invalid ComboBox type 5 for control #."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(without_reference(argument_error([&] { new ComboBox(form.get(), c.type, c.style); })), c.error)
            << c.type << " " << c.style;
}

TEST_F(ControlFixture, ComboBoxItemsAndSelection)
{
    auto* combo = new ComboBox(form.get(), 1, 0);
    Recorder recorder;
    combo->change_event.set_handler(bind(&recorder, &Recorder::on_change));
    combo->clear();
    for (const wchar_t* title : {L"Normal", L"Screen", L"Screen"})
        combo->add_item(title);
    combo->insert_item(L"Last", 3);
    EXPECT_EQ(combo->get_count(), 4);
    EXPECT_EQ(combo->get_item_text(3), L"Last");
    EXPECT_NE(argument_error([&] { combo->remove_item(4); }).find(L"Invalid index 4 for control"), std::wstring::npos);
    EXPECT_NE(argument_error([&] { combo->set_selected_index(4); }).find(L"Invalid index 4 for control"),
              std::wstring::npos);

    combo->set_text(L"Screen");
    EXPECT_EQ(combo->get_selected_index(), 1);
    EXPECT_EQ(combo->get_text(), L"Screen");
    combo->set_text(L"Absent");
    EXPECT_EQ(combo->get_selected_index(), -1);
    EXPECT_NE(argument_error([&] { combo->get_text(); }).find(L"Invalid index 4294967295"), std::wstring::npos);
    combo->set_selected_index(-1);
    EXPECT_EQ(recorder.count("change"), 3u);

    // A choice made by the user is reported; the wheel never changes the choice.
    send_action(*combo);
    EXPECT_EQ(recorder.count("change"), 4u);
    combo->set_selected_index(0);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(native_view(*combo).get_native_view(), &wheel);
    EXPECT_EQ(combo->get_selected_index(), 0);
    combo->remove_item(0);
    combo->clear();
    EXPECT_EQ(combo->get_count(), 0);
}

TEST_F(ControlFixture, RadioButtonsClearTheirSiblingsOnAClickOnly)
{
    auto* first_panel = new Panel(form.get(), 0);
    auto* second_panel = new Panel(form.get(), 0);
    auto* a = new RadioButton(first_panel);
    auto* b = new RadioButton(first_panel);
    auto* label = new Panel(first_panel, 0);
    auto* c = new RadioButton(second_panel);
    (void)label;
    b->set_checked(true);
    c->set_checked(true);
    a->set_checked(true);
    EXPECT_TRUE(b->is_checked());

    Recorder recorder;
    a->click_event.set_handler(bind(&recorder, &Recorder::on_click));
    a->click_event.set_suppressed(true);
    auto* native = qobject_cast<QAbstractButton*>(native_view(*a).get_native_view());
    native->click();
    EXPECT_TRUE(a->is_checked());
    EXPECT_FALSE(b->is_checked());
    EXPECT_TRUE(c->is_checked());
    EXPECT_EQ(recorder.count("click"), 0u);
    a->click_event.set_suppressed(false);
    native->click();
    EXPECT_EQ(recorder.count("click"), 1u);
    EXPECT_TRUE(a->is_checked());
}

TEST_F(ControlFixture, GroupBoxHoldsItsControlsUnderItsTitle)
{
    auto* box = new GroupBox(form.get());
    box->set_bounds({10, 10, 210, 110});
    box->set_text(L"Quality");
    auto* radio = new RadioButton(box);
    radio->set_bounds({10, 20, 150, 40});
    EXPECT_EQ(radio->get_parent(), box);
    EXPECT_TRUE(native_view(*box).get_native_view()->isAncestorOf(native_view(*radio).get_native_view()));
    EXPECT_EQ(Zelk::Strings::from_utf16(native_view(*box).get_text()), L"Quality");
}

TEST_F(ControlFixture, ProgressBarRangePositionAndDimming)
{
    auto* bar = new ProgressBar(form.get());
    bar->set_bounds({0, 0, 100, 20});
    bar->set_position(100);
    EXPECT_EQ(bar->get_position(), 100);
    bar->set_range(0, 50);
    std::int32_t minimum = -1, maximum = -1;
    bar->get_range(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 50);

    // Dimmed: the window background at 70 % over whatever the bar drew.
    bar->set_dimmed(true);
    Canvas canvas(100, 20, 1, {0, 0, 0});
    paint(*bar, canvas);
    const Rgb background = rgb(Utils::get_system_color(1));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(canvas.at(50, 10)[i], background[i] * 0.7, 2) << i;
}
