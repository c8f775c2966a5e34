// The controls order dialog on a small filter: the automatic order, moves by button and shortcut, switching
// between Automatic and Custom, the closing keys, and the one undo step its run makes.
#include "Application/Services/ServicesHost.h"
#include "Application/Dialogs/ControlsOrderForm.h"

#include "Application/Actions/RecordingForm.h"
#include "Application/DialogTestSupport.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"

#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;

// Gives each test a component manager to fill with controls. The dialog itself is a local of the
// test: run() takes the manager, the stored order as a list of control names and whether to start
// in Automatic, and its result says whether the dialog was confirmed.
class ControlsOrderFormTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        manager = std::make_unique<PVNLib::ComponentManager>(dispatcher);
    }
    void TearDown() override
    {
        // The manager was built on the dispatcher, so it is released and destroyed first, and the
        // base fixture is torn down last.
        manager->release();
        manager.reset();
        dispatcher.release();
        ApplicationFixture::TearDown();
    }
    // The name identifies the control in the stored order, while the caption is what the list
    // shows. An empty caption appears there as "Untitled".
    void add(const wchar_t* class_name, const wchar_t* name, const wchar_t* caption)
    {
        manager->create_component(class_name, name)->set_localized_name(Zelk::LocalizedString(caption));
    }
    // The captions of the list from top to bottom.
    static std::wstring captions(PVN::ControlsOrderForm& form)
    {
        std::wstring all;
        for (int index = 0; index < form.get_list().get_item_count(); ++index)
            all += (index == 0 ? L"" : L",") + form.get_list().model().get_item_text(index);
        return all;
    }
    // Gives the control names in list order, which stay distinct where captions may be empty or
    // alike.
    static std::wstring names(PVN::ControlsOrderForm& form)
    {
        std::wstring all;
        for (int index = 0; index < form.get_list().get_item_count(); ++index)
            all += (index == 0 ? L"" : L",") + form.get_control_name(index);
        return all;
    }
    // A slider "b", a check box, an angle and a slider "A", in that stored order.
    std::vector<std::wstring> four_controls()
    {
        add(L"SliderControl", L"s1", L"b");
        add(L"CheckboxControl", L"c1", L"");
        add(L"AngleControl", L"a1", L"Turn");
        add(L"SliderControl", L"s2", L"A");
        return {L"s1", L"c1", L"a1", L"s2"};
    }

    // Declared before the manager, so it is constructed before it and destroyed after it.
    PVNLib::TheComponentDispatcher dispatcher;
    std::unique_ptr<PVNLib::ComponentManager> manager;
};

TEST_F(ControlsOrderFormTest, MovesInCustomOrderAndKeepsThemAcrossAutomatic)
{
    const std::vector<std::wstring> stored = four_controls();
    PVN::ControlsOrderForm form(nullptr, PVN::ServicesHost::get().get_help_manager());
    Zelk::ReleaseGuard guard(form);
    later({[&] {
               // Automatic: kind, then name without case; "Untitled" for the unnamed check box; nothing moves.
               EXPECT_EQ(captions(form), L"A,b,Turn,Untitled");
               EXPECT_FALSE(form.get_move_up_button().is_enabled());
               EXPECT_FALSE(form.get_move_down_button().is_enabled());
               // Selects "b". Ctrl+Home must do nothing in Automatic, even with an item selected
               // that could move up.
               form.get_list().set_selected_index(1);
               press_key(form.get_form(), Qt::Key_Home, Qt::ControlModifier);
               EXPECT_EQ(captions(form), L"A,b,Turn,Untitled");
               click_native(form.get_custom_button());
           },
           [&] {
               EXPECT_FALSE(form.is_automatic());
               // Custom starts from the stored order s1, c1, a1, s2. "b" was selected at index 1
               // in Automatic and is now at 0, so the selection follows the control and not the
               // position.
               EXPECT_EQ(captions(form), L"b,Untitled,Turn,A");
               // The first item selected: only down.
               EXPECT_EQ(form.get_list().get_selected_index(), 0);
               EXPECT_FALSE(form.get_move_up_button().is_enabled());
               EXPECT_TRUE(form.get_move_down_button().is_enabled());
               // "A" is last. Ctrl+Home takes it to the top and the other three each move down one
               // place with their order kept.
               form.get_list().set_selected_index(3);
               press_key(form.get_form(), Qt::Key_Home, Qt::ControlModifier);
               EXPECT_EQ(captions(form), L"A,b,Untitled,Turn");
               EXPECT_EQ(form.get_list().get_selected_index(), 0);
               // The moved control is still selected, so Ctrl+End acts on "A" again and restores
               // the stored order. Ctrl+Up then lifts it past "Turn" only.
               press_key(form.get_form(), Qt::Key_End, Qt::ControlModifier);
               EXPECT_EQ(captions(form), L"b,Untitled,Turn,A");
               press_key(form.get_form(), Qt::Key_Up, Qt::ControlModifier);
               EXPECT_EQ(captions(form), L"b,Untitled,A,Turn");
               form.get_list().set_selected_index(0);
               click_native(form.get_move_down_button());
               EXPECT_EQ(captions(form), L"Untitled,b,A,Turn");
               // "b" has changed places with "Untitled", and the selection has gone down with it.
               EXPECT_EQ(form.get_list().get_selected_index(), 1);
               // Automatic shows its order, the selected control still selected; Custom brings the arrangement back.
               click_native(form.get_automatic_button());
           },
           [&] {
               // Automatic is worked out from kind and name again, whatever was moved in Custom.
               // "b" is at index 1 in both orders, which is why the selected index is the same
               // before and after the switch.
               EXPECT_EQ(captions(form), L"A,b,Turn,Untitled");
               EXPECT_EQ(form.get_list().get_selected_index(), 1);
               click_native(form.get_custom_button());
           },
           [&] {
               EXPECT_EQ(captions(form), L"Untitled,b,A,Turn");
               EXPECT_EQ(form.get_list().get_selected_index(), 1);
               press_key(form.get_form(), Qt::Key_Return);
           }});
    EXPECT_TRUE(form.run(*manager, stored, true));
    EXPECT_FALSE(form.is_automatic());
    // The same arrangement as "Untitled,b,A,Turn", read as control names. It stays readable after
    // the dialog has closed.
    EXPECT_EQ(names(form), L"c1,s1,s2,a1");
    // Four controls have the indexes 0 to 3, so 4 is the first one past the end. Both a bad target
    // and a bad source are refused with an exception.
    EXPECT_THROW(form.move_control(0, 4), Zelk::ArgumentError);
    EXPECT_THROW(form.move_control(-1, 0), Zelk::ArgumentError);

    // One undo step from the stored order to the new one.
    ParvaneTest::RecordingForm editor;
    PVN::ControlsOrderChangeAction action = form.make_change_action(&editor, stored, true, true);
    EXPECT_FALSE(action.is_empty());
    action.redo();
    action.undo();
    // redo() leaves the first entry and undo() the second, so the two must run in this order.
    EXPECT_EQ(editor.take(), (std::vector<std::wstring>{L"order 0 4", L"order 1 4"}));
    // With the last argument false the action is empty, although the order in the dialog still
    // differs from the stored one.
    EXPECT_TRUE(form.make_change_action(&editor, stored, true, false).is_empty());
    guard.release();
}

// In Custom with two controls or more the move buttons follow only the first and the last item: with no item
// selected both are on, and they, like the shortcuts, move nothing.
TEST_F(ControlsOrderFormTest, WithoutASelectionTheMoveButtonsStayOnAndMoveNothing)
{
    const std::vector<std::wstring> stored = four_controls();
    PVN::ControlsOrderForm form(nullptr, PVN::ServicesHost::get().get_help_manager());
    Zelk::ReleaseGuard guard(form);
    // run() is called with false, so the dialog opens in Custom and no switch is needed before the
    // buttons are tried.
    later({[&] {
        form.get_list().model().clear_selection();
        EXPECT_EQ(form.get_list().get_selected_index(), -1);
        EXPECT_TRUE(form.get_move_up_button().is_enabled());
        EXPECT_TRUE(form.get_move_down_button().is_enabled());
        click_native(form.get_move_up_button());
        click_native(form.get_move_down_button());
        press_key(form.get_form(), Qt::Key_End, Qt::ControlModifier);
        // After both buttons and the shortcut the list still has the stored order.
        EXPECT_EQ(captions(form), L"b,Untitled,Turn,A");
        close_box(form.get_form());
    }});
    EXPECT_FALSE(form.run(*manager, stored, false));
    guard.release();
}

TEST_F(ControlsOrderFormTest, EscapeCancelsWithoutModifiersOnly)
{
    const std::vector<std::wstring> stored = four_controls();
    PVN::ControlsOrderForm form(nullptr, PVN::ServicesHost::get().get_help_manager());
    Zelk::ReleaseGuard guard(form);
    // Both modified Escapes go out in one pass and visibility is checked in the next, so a close
    // they had caused would have taken effect by then.
    later({[&] {
               press_key(form.get_form(), Qt::Key_Escape, Qt::ControlModifier);
               press_key(form.get_form(), Qt::Key_Escape, Qt::ShiftModifier);
           },
           [&] {
               EXPECT_TRUE(form.get_form().is_visible());
               press_key(form.get_form(), Qt::Key_Escape);
           }});
    EXPECT_FALSE(form.run(*manager, stored, false));
    guard.release();
}

TEST_F(ControlsOrderFormTest, NoControlsOrOneLeavesTheMoveButtonsOff)
{
    // Both rounds share one manager, so the empty case has to come first: the control added in the
    // second round stays for the rest of the test.
    for (int count : {0, 1})
    {
        if (count == 1)
            add(L"SliderControl", L"only", L"Only");
        std::vector<std::wstring> stored;
        if (count == 1)
            stored.push_back(L"only");
        PVN::ControlsOrderForm form(nullptr, PVN::ServicesHost::get().get_help_manager());
        Zelk::ReleaseGuard guard(form);
        later({[&] {
            EXPECT_EQ(form.get_list().get_item_count(), count);
            EXPECT_FALSE(form.get_move_up_button().is_enabled());
            EXPECT_FALSE(form.get_move_down_button().is_enabled());
            // Ctrl+Down must be harmless with no item at all and with a single item that has
            // nowhere to go.
            press_key(form.get_form(), Qt::Key_Down, Qt::ControlModifier);
            close_box(form.get_form());
        }});
        EXPECT_FALSE(form.run(*manager, stored, false));
        guard.release();
    }
}

// Needs no fixture, because the hint comes from a static function that uses neither a dialog nor
// the application.
TEST(ControlsOrderHint, NamesTheCtrlKey)
{
    EXPECT_EQ(PVN::ControlsOrderForm::make_shortcuts_hint(),
              L"Ctrl+Up = move up\nCtrl+Down = move down\nCtrl+Home = send to top\nCtrl+End = send to bottom");
}

} // namespace
