// The "Input Editor" run modally on the offscreen platform: the fields take over what was typed, the balloon
// lists the broken rules, and OK hands back the edited definition only when every input is valid.
#include "Application/Editors/InputEditorForm.h"
#include "Application/Editors/InputErrorSign.h"
#include "Application/Editors/InputsValidatorBalloon.h"
#include "Application/Editors/InputsValidatorBalloonControl.h"
#include "Application/Services/ServicesHost.h"

#include "Application/DialogTestSupport.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/Form.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/CustomClassDefinition.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;
using PVN::InputEditorForm;
using PVNLib::ConnectionPointDescriptor;

// Wraps the inputs in a script class definition, the form in which execute() takes them. Every
// test gets the same class names, so only the inputs differ. They are added in the order given,
// which is the stored order that the loading tests start from; an empty list gives a component
// without inputs.
PVNLib::CustomClassDefinition definition_of(const std::vector<ConnectionPointDescriptor>& inputs)
{
    PVNLib::ComponentInterfaceDescription description;
    for (const ConnectionPointDescriptor& entry : inputs)
        description.add_descriptor(entry);
    return PVNLib::CustomClassDefinition(L"ScriptMap_1", L"ScriptMap",
                                         PVNLib::ClassInfo(L"ScriptMap_1", L"Script", L"Scripts", 0, true, 0),
                                         description, Zelk::LocalizedString(L"Script"));
}

// An input of type 1 with its unsigned range set. Tests that need valid bounds use this helper;
// input() below leaves the range unset, so its sliders report a maximum of 0.
ConnectionPointDescriptor slider(const std::wstring& name, const std::wstring& caption, std::uint32_t min,
                                 std::uint32_t max)
{
    ConnectionPointDescriptor descriptor(name, caption, 1, 0, 0, 0);
    descriptor.set_unsigned_range(min, max);
    return descriptor;
}

// Reads the captions from the form's storage, not from the list on screen. Where the two have to
// agree, a test must read the list's model as well, as the one about moves does.
std::vector<std::wstring> captions(const InputEditorForm& form)
{
    std::vector<std::wstring> texts;
    for (const auto& item : form.get_storage().get_items())
        texts.push_back(item.caption);
    return texts;
}

class InputEditorFormTest : public ApplicationFixture
{
};

// The script identifier falls back to the caption when no name is given, so input(L"A", 1) is
// named A as well. The name has to be passed where captions repeat and the entries must still be
// told apart.
ConnectionPointDescriptor input(const std::wstring& caption, std::uint32_t type, std::uint32_t flags = 0,
                                const std::wstring& name = {})
{
    return ConnectionPointDescriptor(name.empty() ? caption : name, caption, type, flags, 0, 0);
}

// Works on insert_item() directly, without running the form. Type 3 opens the map group, types 1,
// 2 and 4 are numeric unless they take a map, and type 5 closes the list. So Colour, inserted
// third, still ends up before Slider and Curve.
TEST_F(InputEditorFormTest, InsertionKeepsTheGroupsTogetherInArrivalOrder)
{
    InputEditorForm form(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(form);
    form.insert_item(input(L"Slider", 4));
    form.insert_item(input(L"Curve", 5));
    EXPECT_EQ(form.insert_item(input(L"Colour", 3)).caption, L"Colour");
    EXPECT_EQ(captions(form), (std::vector<std::wstring>{L"Colour", L"Slider", L"Curve"}));
    // Any input but a curve that takes a map is in the map group; it goes before the first input that is no
    // colour map or greyscale map, so a greyscale map that comes later still goes before it.
    form.insert_item(input(L"Angle", 2, PVNLib::CONNECTION_POINT_SAMPLABLE));
    // Worked through: Angle has gone in before Slider, giving Colour, Angle, Slider, Curve. The
    // first entry that is neither a colour map nor a greyscale map is now Angle, so Grey lands
    // between Colour and Angle although it arrived later.
    form.insert_item(input(L"Grey", 4, PVNLib::CONNECTION_POINT_SAMPLABLE));
    form.insert_item(input(L"Last", 5));
    EXPECT_EQ(captions(form), (std::vector<std::wstring>{L"Colour", L"Grey", L"Angle", L"Slider", L"Curve", L"Last"}));
    try
    {
        // Type 6 belongs to no group. The insertion has to throw before it touches the storage,
        // which is why the size is checked to be 6 still after the catch.
        form.insert_item(input(L"List", 6));
        ADD_FAILURE() << "no exception";
    }
    catch (const Zelk::LogicError& error)
    {
        EXPECT_EQ(error.get_message(), L"Connection point type '6' is not supported by the input editor.");
    }
    EXPECT_EQ(form.get_storage().size(), 6u);
    guard.release();
}

// Loading only groups the inputs and keeps the stored order inside each group, while Automatic
// sorts inside the groups too. The form counts as automatic after loading only if both orders come
// out the same, as in the first case; in the second, B before A is enough to make it false.
TEST_F(InputEditorFormTest, LoadingTellsTheAutomaticOrderAndAutomaticSortsEveryKind)
{
    struct Case
    {
        std::vector<ConnectionPointDescriptor> stored;
        bool automatic;
        // The script identifiers as loaded, and after Automatic.
        std::vector<std::wstring> loaded;
        // For the third case the expected sequence of types is 3, 4 with a map, 4 without, 2, 1,
        // 0, 5. Types are therefore not in plain numeric order, and the caption decides only
        // between inputs of the same kind: Beta of type 2 comes before Alpha of type 1.
        std::vector<std::wstring> sorted;
    };
    const Case cases[] = {
        {{input(L"Map", 3), input(L"A", 1), input(L"B", 1)}, true, {L"Map", L"A", L"B"}, {L"Map", L"A", L"B"}},
        {{input(L"B", 1), input(L"Curve", 5), input(L"A", 1), input(L"Map", 3)},
         false,
         {L"Map", L"B", L"A", L"Curve"},
         {L"Map", L"A", L"B", L"Curve"}},
        // Every kind: by type, greyscale maps before greyscale sliders, then by caption.
        {{input(L"Alpha", 5, 0, L"C"), input(L"Alpha", 0, 0, L"B"), input(L"Alpha", 1, 0, L"I"), input(L"Beta", 2),
          input(L"Alpha", 4, 0, L"S"), input(L"Alpha", 4, PVNLib::CONNECTION_POINT_SAMPLABLE, L"G"), input(L"Zeta", 3)},
         false,
         {L"G", L"Zeta", L"B", L"I", L"Beta", L"S", L"C"},
         {L"Zeta", L"G", L"S", L"Beta", L"I", L"B", L"C"}},
    };
    for (const Case& test : cases)
    {
        // Made anew for each case, so that every run has its own Yes ready if Escape asks about
        // changes that Automatic has made.
        ScriptedAlerts alerts({L"Yes"});
        InputEditorForm form(nullptr, PVN::ServicesHost::get());
        Zelk::ReleaseGuard guard(form);
        // Identifiers are compared here instead of captions, because five inputs of the third case
        // share the caption Alpha.
        const auto names = [&] {
            std::vector<std::wstring> texts;
            for (const auto& item : form.get_storage().get_items())
                texts.push_back(item.name);
            return texts;
        };
        // execute() does not return until the form closes, so the steps must be queued before it
        // is called. They hold references to locals of this loop pass, which is sound because the
        // run ends before those locals go away. The last step has to close the form, or execute()
        // would keep waiting.
        later({[&] {
            EXPECT_EQ(form.is_automatic_order(), test.automatic);
            EXPECT_EQ(names(), test.loaded);
            click_native(form.get_automatic_button());
            EXPECT_TRUE(form.is_automatic_order());
            EXPECT_EQ(names(), test.sorted);
            press_key(form.get_form(), Qt::Key_Escape);
        }});
        // A cancelled run gives a null pointer, not an unchanged copy of the definition.
        EXPECT_EQ(form.execute(definition_of(test.stored)), nullptr);
        guard.release();
    }

    using PVN::InputEditorFormHelpers::InputItem;
    // With equal types the caption decides: a prefix comes before the longer text, and capitals
    // come before small letters, so Zed precedes alpha ('Z' is 0x5A, 'a' is 0x61). Equal items
    // must compare false both ways, since a sort needs a strict ordering.
    EXPECT_TRUE(InputEditorForm::compare_automatic_order(InputItem(input(L"ab", 1)), InputItem(input(L"abc", 1))));
    EXPECT_FALSE(InputEditorForm::compare_automatic_order(InputItem(input(L"abc", 1)), InputItem(input(L"ab", 1))));
    EXPECT_TRUE(InputEditorForm::compare_automatic_order(InputItem(input(L"Zed", 1)), InputItem(input(L"alpha", 1))));
    EXPECT_FALSE(InputEditorForm::compare_automatic_order(InputItem(input(L"Same", 1)), InputItem(input(L"Same", 1))));
}

// With no inputs there is nothing to select, so the index is -1, the snippet is empty and the hint
// takes the place of the fields. OK must still return a definition, one with zero inputs; null
// would mean that the user cancelled.
TEST_F(InputEditorFormTest, EmptyComponentShowsTheHintAndOkGivesNoInputs)
{
    InputEditorForm form(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        EXPECT_TRUE(form.get_empty_text().is_visible());
        EXPECT_FALSE(form.get_field(InputEditorForm::FIELD_DISPLAY_NAME).is_visible());
        EXPECT_EQ(form.get_list().get_selected_index(), -1);
        EXPECT_EQ(form.get_snippet().get_text(), L"");
        // The move buttons show their pictures.
        EXPECT_TRUE(form.get_move_up_button().is_image_button());
        EXPECT_TRUE(form.get_move_down_button().is_image_button());
        press_key(form.get_form(), Qt::Key_Return);
    }});
    const auto result = form.execute(definition_of({}));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->get_interface_description().size(), 0u);
    // No step is queued for this run, so nothing would close the form. The unsupported type has to
    // throw while the definition is loaded, before the form starts to wait for the user.
    EXPECT_THROW(form.execute(definition_of({ConnectionPointDescriptor(L"L", L"L", 6, 0, 0, 0)})), Zelk::LogicError);
    guard.release();
}

// A slider stored without its range (a definition written before ranges were kept) is handed back as it came:
// OK without a change gives the definition again, and the ranges that were stored stay.
TEST_F(InputEditorFormTest, OkKeepsInputsStoredWithoutARange)
{
    // Type 4 keeps its range as doubles and type 1 as unsigned numbers, so each kind appears once
    // with a range and once without. An unset range reads back as 0, and OK must accept that
    // instead of treating it as a bound the user typed wrong.
    ConnectionPointDescriptor level = input(L"Level", 4);
    ConnectionPointDescriptor ranged = input(L"Ranged", 4);
    ranged.set_double_range(0.25, 2.0);
    InputEditorForm form(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(form);
    later({[&] { press_key(form.get_form(), Qt::Key_Return); }});
    // Declared outside the assertion, because ASSERT_NO_THROW puts its statement in a block of its
    // own and a variable declared there would be gone afterwards. The form is released before the
    // result is read, so the definition handed back must not depend on the form.
    std::unique_ptr<PVNLib::CustomClassDefinition> result;
    ASSERT_NO_THROW(
        result = form.execute(definition_of({input(L"Count", 1), slider(L"Steps", L"Steps", 2, 9), level, ranged})));
    guard.release();
    ASSERT_NE(result, nullptr);
    const PVNLib::ComponentInterfaceDescription& inputs = result->get_interface_description();
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs.get_descriptor(L"Count").get_unsigned_maximum(), 0u);
    EXPECT_EQ(inputs.get_descriptor(L"Steps").get_unsigned_minimum(), 2u);
    EXPECT_EQ(inputs.get_descriptor(L"Steps").get_unsigned_maximum(), 9u);
    EXPECT_EQ(inputs.get_descriptor(L"Level").get_double_maximum(), 0.0);
    // Compared exactly: 0.25 and 2.0 are powers of two and have no rounding error, so any
    // difference would mean that the form had changed the stored range.
    EXPECT_EQ(inputs.get_descriptor(L"Ranged").get_double_minimum(), 0.25);
    EXPECT_EQ(inputs.get_descriptor(L"Ranged").get_double_maximum(), 2.0);
}

// Three steps take one input through a harmless edit, a valid rename, a broken name and its
// repair. The edited text is taken over by end_display_name_editing(), so every set_text() on the
// field is followed by that call.
TEST_F(InputEditorFormTest, RenamingResortsAndABrokenNameShowsTheBalloonUntilFixed)
{
    ScriptedAlerts alerts;
    const auto definition =
        definition_of({ConnectionPointDescriptor(L"CURVE", L"Curve", 5, 0, 0, 0), slider(L"COUNT", L"Count", 1, 10),
                       ConnectionPointDescriptor(L"ANGLE", L"Angle", 2, 0, 0, 0)});
    InputEditorForm form(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(form);
    // The first step lets the window's shown notice pass, which hides the balloon, as it does before a user types.
    later({[] {},
           [&] {
               // Grouped in stored order; that is not the automatic order.
               EXPECT_EQ(captions(form), (std::vector<std::wstring>{L"Count", L"Angle", L"Curve"}));
               // Both inputs are in the numeric group, where type 2 sorts before type 1. Automatic
               // therefore moves Angle in front of Count, and index 1, selected next, is Count.
               EXPECT_FALSE(form.is_automatic_order());
               click_native(form.get_automatic_button());
               EXPECT_EQ(captions(form), (std::vector<std::wstring>{L"Angle", L"Count", L"Curve"}));
               form.get_list().set_selected_index(1);
               // The snippet calls the input by its script identifier COUNT, not by its caption
               // Count. That is why renaming the caption later leaves the identifier alone.
               EXPECT_NE(form.get_snippet().get_text().find(L"value = get_intslider_input(COUNT)"), std::wstring::npos);
               // Only spaces around the same name: nothing changes.
               form.get_field(InputEditorForm::FIELD_DISPLAY_NAME).set_text(L"  Count ");
               form.end_display_name_editing();
               EXPECT_FALSE(form.get_balloon().is_visible());
               // A rename re-sorts and keeps the input selected.
               form.get_field(InputEditorForm::FIELD_DISPLAY_NAME).set_text(L"Amount");
               form.end_display_name_editing();
               // Amount would precede Angle if captions alone were compared ('m' before 'n'). It
               // stays second because the type is compared first, and the selection stays on it.
               EXPECT_EQ(captions(form), (std::vector<std::wstring>{L"Angle", L"Amount", L"Curve"}));
               EXPECT_EQ(form.get_list().get_selected_index(), 1);
               // A name that breaks two rules: the balloon runs until the window shown again hides it.
               later({[&] {
                          EXPECT_TRUE(form.get_balloon().is_visible());
                          EXPECT_TRUE(form.get_sign(InputEditorForm::FIELD_DISPLAY_NAME).is_visible());
                          // The text "3 Dots!" breaks one rule with the exclamation mark and
                          // another with the leading 3. Both lines are expected in this order,
                          // with the control's format mark 0 between them.
                          EXPECT_EQ(
                              form.get_balloon().get_control().get_balloon_text(),
                              std::wstring(L"- Only letters, digits, underscores, spaces and hyphens are allowed.") +
                                  Controls::ScriptBasedControl::get_format(0) +
                                  L"- Must not begin with a digit, hyphen or underscore.");
                          // Raises the window's shown event by hand, with true for shown, to bring
                          // about the hiding without really hiding and showing the window. The
                          // step after it closes the balloon in any case, so that a failed
                          // expectation cannot leave the run waiting.
                          Controls::ShowEventArgs shown(&form.get_form(), true);
                          form.get_form().m_after_show_event.raise(shown);
                      },
                      [&] { form.get_balloon().hide(); }});
               form.get_field(InputEditorForm::FIELD_DISPLAY_NAME).set_text(L"3 Dots!");
               form.end_display_name_editing();
           },
           [&] {
               // The field keeps its sign.
               EXPECT_FALSE(form.get_balloon().is_visible());
               EXPECT_TRUE(form.get_sign(InputEditorForm::FIELD_DISPLAY_NAME).is_visible());
               // Sorting again while the name is still wrong must not lose the error: OK pressed
               // right after it is refused, the alert appears and the form stays open.
               click_native(form.get_automatic_button());
               press_key(form.get_form(), Qt::Key_Return);
               EXPECT_TRUE(form.get_form().is_visible());
               EXPECT_EQ(alerts.messages().back(),
                         L"There are errors in entered data (denoted by red warning signs).\nAll errors must be fixed "
                         L"before proceeding.");
               form.get_field(InputEditorForm::FIELD_DISPLAY_NAME).set_text(L"Dots");
               form.end_display_name_editing();
               EXPECT_FALSE(form.get_balloon().is_visible());
               EXPECT_FALSE(form.get_sign(InputEditorForm::FIELD_DISPLAY_NAME).is_visible());
               press_key(form.get_form(), Qt::Key_Return);
           }});
    const auto result = form.execute(definition);
    ASSERT_NE(result, nullptr);
    const PVNLib::ComponentInterfaceDescription& inputs = result->get_interface_description();
    ASSERT_EQ(inputs.size(), 3u);
    // The result follows the form's order Angle, Dots, Curve, so index 1 is the renamed input. Its
    // identifier and its range come through the rename unchanged.
    EXPECT_EQ(inputs.get_descriptors()[1].get_caption(), L"Dots");
    EXPECT_EQ(inputs.get_descriptors()[1].get_name(), L"COUNT");
    EXPECT_EQ(inputs.get_descriptors()[1].get_unsigned_maximum(), 10u);
    // The form works on its own copy. Index 1 of the definition passed in is COUNT in the stored
    // order CURVE, COUNT, ANGLE, and it must still carry the old caption.
    EXPECT_EQ(definition.get_interface_description().get_descriptors()[1].get_caption(), L"Count");
    guard.release();
}

// The balloon runs over the editor, which waits until Escape closes it; then the user types the field right.
TEST_F(InputEditorFormTest, TheBalloonRunsOverTheEditorUntilEscapeClosesIt)
{
    const auto definition = definition_of({slider(L"COUNT", L"Count", 1, 10)});
    InputEditorForm form(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(form);
    // Set by the inner step and read after end_display_name_editing() returns. If that call did
    // not wait for the balloon, the inner step would not have run yet and the flag would still be
    // false.
    bool shown = false;
    later({[] {},
           [&] {
               later({[&] {
                          shown = form.get_balloon().is_visible();
                          // While the balloon runs the editor is disabled, so Escape has to go to
                          // the balloon's own form. It closes the balloon only; the editor is
                          // enabled again afterwards and keeps the sign at the wrong field.
                          EXPECT_FALSE(form.get_form().is_enabled());
                          press_key(form.get_balloon().get_form(), Qt::Key_Escape);
                      },
                      // Whatever the step above found, the run ends with the balloon closed.
                      [&] { form.get_balloon().hide(); }});
               form.get_field(InputEditorForm::FIELD_DISPLAY_NAME).set_text(L"3 Dots!");
               form.end_display_name_editing();
               // Back once the balloon is closed.
               EXPECT_TRUE(shown);
               EXPECT_FALSE(form.get_balloon().is_visible());
               EXPECT_TRUE(form.get_form().is_enabled());
               EXPECT_TRUE(form.get_sign(InputEditorForm::FIELD_DISPLAY_NAME).is_visible());
           },
           [&] {
               form.get_field(InputEditorForm::FIELD_DISPLAY_NAME).set_text(L"Dots");
               form.end_display_name_editing();
               EXPECT_FALSE(form.get_balloon().is_visible());
               press_key(form.get_form(), Qt::Key_Return);
           }});
    const auto result = form.execute(definition);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->get_interface_description().get_descriptors()[0].get_caption(), L"Dots");
    guard.release();
}

TEST_F(InputEditorFormTest, TypedBoundsAreReadAsUnsignedNumbersWithinTheirRange)
{
    const auto definition = definition_of({slider(L"COUNT", L"Count", 5, 10)});
    InputEditorForm form(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(form);
    // After the window's shown notice, which hides the balloon.
    later({[] {},
           [&] {
               // Two of the four texts hold no digits at the start, and 99999999999999999999 is
               // larger than 2^64 - 1 (18446744073709551615), so none of these gives a number.
               // From "5 px" the 5 is read, which equals the stored bound. In all four cases the
               // field shows 5 again and no balloon comes up.
               Controls::Edit& minimum = form.get_field(InputEditorForm::FIELD_MINIMUM);
               // Texts without a number keep the bound and show it again; what follows the digits is dropped.
               for (const wchar_t* text : {L"x5", L"", L"99999999999999999999", L"5 px"})
               {
                   minimum.set_text(text);
                   form.end_minimum_editing();
                   EXPECT_EQ(minimum.get_text(), L"5") << text;
               }
               EXPECT_FALSE(form.get_balloon().is_visible());
               // 2^32 + 5 over a stored 5: a change, out of range; the balloon runs until a right bound hides it.
               later({[&] {
                          EXPECT_EQ(form.get_storage().at(0).minimum, 5u);
                          // The typed number is kept apart in a wider field. Cut to 32 bits,
                          // 4294967301 would become 5, equal to the stored minimum, and the
                          // mistake would pass as no change at all. The stored bound stays 5 until
                          // a valid number is entered.
                          EXPECT_EQ(form.get_storage().at(0).m_typed_minimum, 4294967301ull);
                          EXPECT_TRUE(form.get_balloon().is_visible());
                          EXPECT_NE(form.get_balloon().get_control().get_balloon_text().find(
                                        L"- Must be between 1 and 2^32-3."),
                                    std::wstring::npos);
                          // Corrects the bound while the outer end_minimum_editing() is still
                          // waiting for the balloon. A valid number both stores the bound and
                          // hides the balloon, which lets the outer call return.
                          form.get_field(InputEditorForm::FIELD_MINIMUM).set_text(L"2");
                          form.end_minimum_editing();
                          EXPECT_FALSE(form.get_balloon().is_visible());
                      },
                      [&] { form.get_balloon().hide(); }});
               minimum.set_text(L"4294967301");
               form.end_minimum_editing();
               // When the outer call resumes it must not write back its own out-of-range number or
               // the old 5; the 2 entered in between stands.
               EXPECT_EQ(form.get_storage().at(0).minimum, 2u);
           },
           [&] { press_key(form.get_form(), Qt::Key_Return); }});
    const auto result = form.execute(definition);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->get_interface_description().get_descriptors()[0].get_unsigned_minimum(), 2u);
    guard.release();
}

TEST_F(InputEditorFormTest, NewInputAndTheCapOfAHundred)
{
    // The answers are used in order: No for Escape, which keeps the form open, then Yes for the
    // close box, which ends the run.
    ScriptedAlerts alerts({L"No", L"Yes"});
    InputEditorForm form(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(form);
    later({[&] {
               // The add-input dialog runs on top: type its name and confirm.
               later({[&] {
                   // Finds the dialog through the environment, as the form gives no access to it.
                   // The check against the editor itself makes sure that the name is not typed
                   // into the wrong window.
                   Controls::Form* running = Controls::Form::get_running_form(*form.get_form().get_environment());
                   ASSERT_NE(running, nullptr);
                   ASSERT_NE(running, &form.get_form());
                   auto* name = window_of(*running).get_native_window()->findChild<QLineEdit*>();
                   ASSERT_NE(name, nullptr);
                   QTest::keyClicks(name, "Amount");
                   press_key(*running, Qt::Key_Return);
               }});
               click_native(form.get_new_button());
           },
           [&] {
               ASSERT_EQ(form.get_storage().size(), 2u);
               const auto& added = form.get_storage().at(form.get_list().get_selected_index());
               EXPECT_EQ(added.caption, L"Amount");
               // The stored input already has the identifier AMOUNT, so the new one cannot take it
               // although its caption would lead there; it gets AMOUNTT. The captions Amount and
               // Amount 1 differ and do not clash.
               EXPECT_EQ(added.name, L"AMOUNTT");
               // The first type, "Color Map", is chosen when the dialog opens.
               EXPECT_EQ(added.type, 3u);
               // A change makes Cancel ask; No keeps the form with its edits, Yes closes.
               press_key(form.get_form(), Qt::Key_Escape);
               EXPECT_TRUE(form.get_form().is_visible());
               EXPECT_EQ(form.get_storage().size(), 2u);
               close_box(form.get_form());
           }});
    EXPECT_EQ(form.execute(definition_of({slider(L"AMOUNT", L"Amount 1", 1, 10)})), nullptr);
    EXPECT_EQ(alerts.messages(), (std::vector<std::wstring>{L"Are you sure you want to cancel changes?",
                                                            L"Are you sure you want to cancel changes?"}));
    guard.release();

    // Exactly at the limit: 100 inputs load without complaint, and the next one is refused with an
    // alert before anything is added.
    std::vector<ConnectionPointDescriptor> hundred;
    for (int index = 0; index < 100; ++index)
        hundred.push_back(slider(L"S" + std::to_wstring(index), L"Slider " + std::to_wstring(index), 1, 10));
    ScriptedAlerts limit;
    InputEditorForm full(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard full_guard(full);
    later({[&] {
        full.add_input();
        EXPECT_EQ(full.get_storage().size(), 100u);
        press_key(full.get_form(), Qt::Key_Escape);
    }});
    EXPECT_EQ(full.execute(definition_of(hundred)), nullptr);
    // The cap message is the only one, which also shows that the refused input did not count as a
    // change: Escape closed the form without asking.
    EXPECT_EQ(limit.messages(),
              (std::vector<std::wstring>{L"The maximum allowed number of connection points is exceeded."}));
    full_guard.release();
}

// The signs' pictures: read with their size check, the big one drawn with its first pixel's colour left out.
TEST_F(InputEditorFormTest, TheErrorSignPicturesAreCheckedForTheirSize)
{
    const std::wstring resources = application->get_resource_path(L"");
    auto big = PVN::InputErrorSign::read_picture(resources, L"ErrorIconBig.bmp", 1, PVN::InputErrorSign::SIZE,
                                                 L"Invalid dimensions for warning bitmap.", true);
    // A target of scale 1, so units and pixels are the same and pixel(3, 8) can be looked up
    // directly. Of the channels, 0 is red and 2 is blue; the disc must be high in the first and
    // low in the last.
    Controls::BitmapWrapper target({16, 16}, 1);
    big->draw(target.get_context(), {0, 0, 16, 16}, {0, 0});
    const auto pixel = [&](int x, int y) { return target.get_bitmap().get_row(y)[x]; };
    // The disc is red; the corner keeps what lay under it, not the picture's key colour.
    EXPECT_GT(pixel(3, 8).channels[0], 180);
    EXPECT_LT(pixel(3, 8).channels[2], 80);
    EXPECT_NE(pixel(0, 0).channels[0], 255);
    target.release();
    big->release();
    auto small = PVN::InputErrorSign::read_picture(resources, L"ErrorSmall.tga", 1, PVN::InputErrorSign::SMALL_SIZE,
                                                   L"Invalid dimensions for small warning bitmap.", false);
    small->release();
    // A picture of another size is refused with the caller's message.
    try
    {
        PVN::InputErrorSign::read_picture(resources, L"ErrorIconBig.bmp", 1, PVN::InputErrorSign::SMALL_SIZE,
                                          L"Invalid dimensions for small warning bitmap.", false);
        ADD_FAILURE() << "a 16-point picture passed as a 9-point one";
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Invalid dimensions for small warning bitmap.");
    }
}

// Whether the point lies in one of the rectangles of the sign's shape.
bool in_shape(const Controls::Region& shape, double x, double y)
{
    if (shape.get_native_region() == nullptr)
        return false;
    // The left and top edges count as inside, the right and bottom ones as outside, so rectangles
    // that touch do not share a point. For a sign 16 units wide, x = 15.5 is inside and x = 16 is
    // not.
    for (const Zelk::NativeRect& rect : shape.get_native_region()->get_rects())
        if (x >= rect.min_x() && x < rect.max_x() && y >= rect.min_y() && y < rect.max_y())
            return true;
    return false;
}

// A change of the window's backing scale reads the signs' pictures again for the new scale and gives each sign
// its cut-corner shape. On two displays (the two-scales run) the window is moved to the one of scale 2.
TEST_F(InputEditorFormTest, AScaleChangeReadsTheSignPicturesAgainAndCutsTheSignsCorners)
{
    InputEditorForm form(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(form);
    const auto signs = {InputEditorForm::FIELD_DISPLAY_NAME, InputEditorForm::FIELD_SCRIPT_IDENTIFIER,
                        InputEditorForm::FIELD_MINIMUM, InputEditorForm::FIELD_MAXIMUM};
    // Kept only as an address to compare with. The event below replaces the pictures, so it must
    // not be followed afterwards.
    const Controls::BitmapWrapper* before = &form.get_sign(InputEditorForm::FIELD_DISPLAY_NAME).get_picture();
    Controls::ControlNotificationEventArgs changed(&form.get_form());
    form.get_form().m_scale_changed_event.raise(changed);
    // Rows of one unit: 4, 3, 2 and 1 units cut at both ends of the top and bottom four rows.
    const struct
    {
        // Examples: row 0 loses 4 units at each end, so x = 3.5 is out, 4 and 11.5 are in and 12
        // is out. Row 3 loses 1, so 0.5 is out and 1 is in. Rows 4 to 11 are whole, and row 12
        // loses 1 again, which puts x = 0 out and x = 1 in.
        double x, y;
        bool inside;
    } points[] = {{0, 0, false},  {3.5, 0, false},     {4, 0, true},    {11.5, 0, true},  {12, 0, false},
                  {0, 3, false},  {0.5, 3.5, false},   {1, 3.5, true},  {2, 1, false},    {2, 2, true},
                  {0, 4, true},   {15.5, 8, true},     {0, 11.5, true}, {0, 12.5, false}, {1, 12.5, true},
                  {0, 13, false}, {15.5, 15.5, false}, {4, 15.5, true}, {8, 8, true},     {16, 8, false}};
    for (InputEditorForm::Field field : signs)
    {
        const PVN::InputErrorSign& sign = form.get_sign(field);
        EXPECT_NE(&sign.get_picture(), before) << field;
        // The event was raised without a real change of scale, so the pictures are new but still
        // 16 pixels wide, one for each unit.
        EXPECT_EQ(sign.get_picture().get_bitmap().get_width(), 16) << field;
        const Controls::Region shape = sign.get_clip_region();
        for (const auto& point : points)
            EXPECT_EQ(in_shape(shape, point.x, point.y), point.inside) << field << " at " << point.x << ", " << point.y;
    }

    form.get_form().show(Controls::SHOW_NORMAL);
    // The bounds are left, top, right and bottom, hence the position added to the width and
    // height. The window needs the events processed before it knows the scale of the display it
    // has been moved to.
    form.get_form().set_bounds({1100, 20, 1100 + InputEditorForm::WIDTH, 20 + InputEditorForm::HEIGHT});
    QCoreApplication::processEvents();
    if (form.get_form().get_scale_factor() < 2)
        GTEST_SKIP() << "one display scale only";
    // Reached only at scale 2 or more, because GTEST_SKIP returns from the test. The sign keeps
    // its 16 units, which makes 32 pixels at scale 2.
    for (InputEditorForm::Field field : signs)
        EXPECT_EQ(form.get_sign(field).get_picture().get_bitmap().get_width(), 32) << field;
}

TEST_F(InputEditorFormTest, MovesCarryTheRowsWhileTheGroupBandsStayWithThePositions)
{
    const auto definition =
        definition_of({ConnectionPointDescriptor(L"MAP", L"Map", 3, 0, 0, 0), slider(L"COUNT", L"Count", 1, 10),
                       ConnectionPointDescriptor(L"ANGLE", L"Angle", 2, 0, 0, 0),
                       ConnectionPointDescriptor(L"FLAG", L"Flag", 0, 0, 0, 0)});
    InputEditorForm form(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(form);
    // The texts as the list shows them. Comparing them with captions() after each move shows that
    // the list and the storage were changed together.
    const auto rows = [&] {
        std::vector<std::wstring> texts;
        const Controls::ListBoxModel& model = form.get_list().model();
        for (int index = 0; index < model.get_item_count(); ++index)
            texts.push_back(model.get_item(index).text);
        return texts;
    };
    // The separator marks by position, above and below each row. They draw the borders of the
    // groups, and a move stays inside a group, so the marks must stay put while the texts change
    // places.
    const auto bands = [&] {
        std::vector<std::pair<bool, bool>> marks;
        const Controls::ListBoxModel& model = form.get_list().model();
        for (int index = 0; index < model.get_item_count(); ++index)
            marks.push_back({model.get_item(index).separator_above, model.get_item(index).separator_below});
        return marks;
    };
    later({[] {},
           [&] {
               const auto before = bands();
               // The first numeric input cannot go up into the map group.
               form.get_list().set_selected_index(1);
               // Count at index 1 is the first row below Map. The click must leave the order as it
               // is, and the selection too, since the next click moves the same input down.
               click_native(form.get_move_up_button());
               EXPECT_EQ(captions(form), (std::vector<std::wstring>{L"Map", L"Count", L"Angle", L"Flag"}));
               click_native(form.get_move_down_button());
               EXPECT_EQ(captions(form), (std::vector<std::wstring>{L"Map", L"Angle", L"Count", L"Flag"}));
               EXPECT_EQ(rows(), captions(form));
               EXPECT_EQ(form.get_list().get_selected_index(), 2);
               click_native(form.get_move_down_button());
               EXPECT_EQ(captions(form), (std::vector<std::wstring>{L"Map", L"Angle", L"Flag", L"Count"}));
               EXPECT_EQ(rows(), captions(form));
               EXPECT_EQ(form.get_list().get_selected_index(), 3);
               EXPECT_EQ(bands(), before);
               // Automatic order would be Map, Angle, Count, Flag, by types 3, 2, 1, 0. The first
               // move down happens to reach it; the second puts Flag before Count and breaks it
               // again.
               EXPECT_FALSE(form.is_automatic_order());
               press_key(form.get_form(), Qt::Key_Escape);
           }});
    form.execute(definition);
    guard.release();
}

} // namespace
