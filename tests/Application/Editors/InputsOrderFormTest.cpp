// The "Order of Inputs" dialog run modally on the offscreen platform.
#include "Application/Editors/InputsOrderForm.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/CustomClassDefinition.h"

#include "support/ControlEvents.h"

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;
using PVNLib::ConnectionPointDescriptor;

class InputsOrderFormTest : public ApplicationFixture
{
protected:
    static PVNLib::CustomClassDefinition definition_of(const std::vector<ConnectionPointDescriptor>& inputs)
    {
        PVNLib::ComponentInterfaceDescription description;
        for (const ConnectionPointDescriptor& entry : inputs)
            description.add_descriptor(entry);
        return PVNLib::CustomClassDefinition(L"MyGroup", L"MapGroup",
                                             PVNLib::ClassInfo(L"MyGroup", L"My Group", L"Groups", 0, true, 0),
                                             description, Zelk::LocalizedString(L"My Group"));
    }

    static std::vector<std::wstring> rows(Controls::ListBox& list)
    {
        std::vector<std::wstring> texts;
        for (int index = 0; index < list.get_item_count(); ++index)
            texts.push_back(list.model().get_item_text(index) + (list.model().get_separator(index, true) ? L"^" : L"") +
                            (list.model().get_separator(index, false) ? L"_" : L""));
        return texts;
    }

    static std::vector<std::wstring> names(const PVNLib::CustomClassDefinition& definition)
    {
        std::vector<std::wstring> texts;
        for (const ConnectionPointDescriptor& entry : definition.get_interface_description())
            texts.push_back(entry.get_name());
        return texts;
    }
};

ConnectionPointDescriptor input(const std::wstring& name, std::uint32_t type, const std::wstring& caption = {},
                                std::uint32_t flags = 0)
{
    return ConnectionPointDescriptor(name, caption.empty() && name != L"Blank" ? name : caption, type, flags, 0, 0);
}

constexpr std::uint32_t TAKES_A_MAP = 0x10;

// The help link sits at the bottom left under the line, its top at 297 (its height is its text's).
TEST_F(InputsOrderFormTest, TheHelpLinkSitsAtTheBottomLeft)
{
    PVN::InputsOrderForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    const Controls::ControlRect link = form.get_help_link().get_bounds();
    EXPECT_EQ(form.get_help_link().get_text(), L"Help: Order of Inputs");
    EXPECT_EQ(link.left, 16);
    EXPECT_EQ(link.top, 297);
    guard.release();
}

// A row is drawn under the band of the group it is kept in; a list input, which the dialog never takes in, is
// refused while it is drawn, and a type past the list type by the grouping.
TEST_F(InputsOrderFormTest, RowsAreDrawnUnderTheirGroupAndAListInputIsRefused)
{
    using PVN::InputGroups;
    const struct
    {
        std::uint32_t type;
        std::uint32_t flags;
        InputGroups::Category category;
    } cases[] = {
        {0, 0, InputGroups::NUMERIC},         {0, TAKES_A_MAP, InputGroups::MAP}, {1, 0, InputGroups::NUMERIC},
        {1, TAKES_A_MAP, InputGroups::MAP},   {2, TAKES_A_MAP, InputGroups::MAP}, {3, 0, InputGroups::MAP},
        {4, 0, InputGroups::NUMERIC},         {4, TAKES_A_MAP, InputGroups::MAP}, {5, 0, InputGroups::CURVE},
        {5, TAKES_A_MAP, InputGroups::CURVE},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(PVN::InputsOrderForm::get_drawn_category(input(L"A", entry.type, L"", entry.flags)), entry.category)
            << entry.type << " " << entry.flags;
    try
    {
        PVN::InputsOrderForm::get_drawn_category(input(L"List", 6));
        ADD_FAILURE() << "a list input was drawn";
    }
    catch (const Zelk::LogicError& error)
    {
        EXPECT_EQ(error.get_message(), L"Connection point type '6' is not supported by the input editor");
    }
    EXPECT_THROW(PVN::InputsOrderForm::get_drawn_category(input(L"Other", 7)), Zelk::ArgumentError);
}

// An integer that takes a map heads the map group under the map group's title and colours, not under " Numeric
// Inputs" (which would name two groups alike): its band's title is shorter than the numeric group's below.
TEST_F(InputsOrderFormTest, AnIntegerThatTakesAMapHeadsTheMapGroupUnderItsTitle)
{
    const PVNLib::CustomClassDefinition definition =
        definition_of({input(L"Count", 1), input(L"Spread", 1, L"", TAKES_A_MAP)});
    PVN::InputsOrderForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        Controls::ListBox& list = form.get_list();
        EXPECT_EQ(rows(list), (std::vector<std::wstring>{L"Spread^_", L"Count^"}));
        const QImage image = list.get_handle().get_view()->get_native_view()->grab().toImage();
        const double band = list.model().get_separator_height(true);
        // The rightmost column of dark title ink in the band at the top of the row (the swatch lies left of 10).
        const auto title_end = [&](int index) {
            const int top = static_cast<int>(list.model().get_item_top(index));
            int end = -1;
            for (int y = top; y < top + static_cast<int>(band); ++y)
                for (int x = 12; x < image.width(); ++x)
                    if (ParvaneTest::rgb_at(image, x, y)[0] < 100)
                        end = std::max(end, x);
            return end;
        };
        const int map_title = title_end(0);
        const int numeric_title = title_end(1);
        EXPECT_GT(map_title, 12);
        EXPECT_LT(map_title, numeric_title);
        // The swatch in the map group's fill colour.
        const int top = static_cast<int>(list.model().get_item_top(0));
        EXPECT_EQ(ParvaneTest::rgb_at(image, 6, top + 7), (std::array<int, 3>{28, 255, 0}));
        press_key(form.get_form(), Qt::Key_Escape);
    }});
    EXPECT_EQ(form.execute(definition), nullptr);
    guard.release();
}

TEST_F(InputsOrderFormTest, ShowsTheGroupsAndMovesInsideThemUntilOk)
{
    const PVNLib::CustomClassDefinition definition = definition_of(
        {input(L"Curve", 5), input(L"Zeta", 3), input(L"Count", 1), input(L"Alpha", 3), input(L"Blank", 2)});
    PVN::InputsOrderForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    later({[&] {
               Controls::ListBox& list = form.get_list();
               EXPECT_EQ(rows(list), (std::vector<std::wstring>{L"Zeta^", L"Alpha_", L"Count^", L"_", L"Curve^"}));
               // The input without a caption is listed as " Untitled": its line carries text.
               const QImage image = list.get_handle().get_view()->get_native_view()->grab().toImage();
               const int top = static_cast<int>(list.model().get_item_top(3));
               bool inked = false;
               for (int y = top; y < top + static_cast<int>(list.model().get_line_height()); ++y)
                   for (int x = 12; x < image.width(); ++x)
                       inked = inked || ParvaneTest::rgb_at(image, x, y)[0] < 100;
               EXPECT_TRUE(inked);
               EXPECT_TRUE(form.get_custom_button().is_checked());
               // Up from the first numeric input does nothing though a map lies above it.
               form.get_list().set_selected_index(2);
               click_native(form.get_up_button());
               EXPECT_EQ(rows(form.get_list())[2], L"Count^");
               // Ctrl+End sends the input to the bottom of its group.
               press_key(form.get_form(), Qt::Key_End, Qt::ControlModifier);
               EXPECT_EQ(form.get_list().get_selected_index(), 3);
               EXPECT_EQ(rows(form.get_list())[3], L"Count_");
           },
           [&] {
               // Automatic sorts again and keeps the input selected.
               form.get_list().set_selected_index(0);
               click_native(form.get_automatic_button());
               EXPECT_TRUE(form.get_model().is_automatic());
               EXPECT_EQ(form.get_list().model().get_item_text(form.get_list().get_selected_index()), L"Zeta");
               EXPECT_EQ(form.get_list().get_selected_index(), 1);
               // Ctrl+Home on the last map input takes it to the top and switches to custom.
               press_key(form.get_form(), Qt::Key_Home, Qt::ControlModifier);
               EXPECT_EQ(form.get_list().get_selected_index(), 0);
               EXPECT_TRUE(form.get_custom_button().is_checked());
               press_key(form.get_form(), Qt::Key_Return);
           }});
    const std::unique_ptr<PVNLib::CustomClassDefinition> result = form.execute(definition);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(names(*result), (std::vector<std::wstring>{L"Zeta", L"Alpha", L"Blank", L"Count", L"Curve"}));
    EXPECT_EQ(names(definition), (std::vector<std::wstring>{L"Curve", L"Zeta", L"Count", L"Alpha", L"Blank"}));
    guard.release();
}

TEST_F(InputsOrderFormTest, AutomaticOrderOpensAutomaticAndCancelGivesNothing)
{
    PVN::InputsOrderForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        EXPECT_TRUE(form.get_automatic_button().is_checked());
        for (const Qt::KeyboardModifier held : {Qt::AltModifier, Qt::MetaModifier, Qt::ShiftModifier})
        {
            press_key(form.get_form(), Qt::Key_Escape, held);
            EXPECT_TRUE(form.get_form().is_visible()) << held;
        }
        press_key(form.get_form(), Qt::Key_Escape);
    }});
    EXPECT_EQ(form.execute(definition_of({input(L"Alpha", 3), input(L"Beta", 3), input(L"Count", 1)})), nullptr);
    EXPECT_THROW(form.execute(definition_of({input(L"List", 6)})), Zelk::LogicError);
    guard.release();
}

} // namespace

// The list's owner takes Control+Down (and Super+Down) for its move: the list leaves the key alone, so it does not
// travel on to the window, whose key handler would move the input a second time.
TEST_F(InputsOrderFormTest, ControlDownInTheListMovesTheInputOneStep)
{
    const PVNLib::CustomClassDefinition definition =
        definition_of({input(L"A", 3), input(L"B", 3), input(L"C", 3), input(L"D", 3)});
    PVN::InputsOrderForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        form.get_list().set_selected_index(0);
        ASSERT_TRUE(form.get_list().set_focus());
        press_key(form.get_form(), Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(form.get_list().get_selected_index(), 1);
        EXPECT_EQ(form.get_list().model().get_item_text(1), L"A");
        // Super (the Control key) moves as Ctrl does; Alt alone does not.
        press_key(form.get_form(), Qt::Key_Down, Qt::MetaModifier);
        EXPECT_EQ(form.get_list().get_selected_index(), 2);
        EXPECT_EQ(form.get_list().model().get_item_text(2), L"A");
        press_key(form.get_form(), Qt::Key_End, Qt::AltModifier);
        EXPECT_EQ(form.get_list().model().get_item_text(2), L"A");
        press_key(form.get_form(), Qt::Key_Escape);
    }});
    EXPECT_EQ(form.execute(definition), nullptr);
    guard.release();
}
