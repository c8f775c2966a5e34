// The curve editor window on a curve of an example filter, offscreen: linking, Periodic, a drag,
// undo back to the original curve, closing rules and the point fields' sessions.
#include "Application/DialogTestSupport.h"
#include "Application/Editors/SegmentPictures.h"
#include "Controls/Widgets/WidgetTestSupport.h"

#include "Application/Services/CurveDefinitionValue.h"
#include "Application/Editors/CurveEditorForm.h"
#include "Application/Services/ServicesHost.h"
#include "Controls/CurveEditor/CurveEditorControl.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/CurveControl.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/TextPasteboard.h"
#include "Controls/Widgets/TrackBar.h"
#include "Controls/Widgets/ValueControl.h"
#include "Zelk_Core/HandlerGuard.h"
#include "Zelk_Core/Strings.h"

#include "support/ExceptionMessage.h"

#include "support/ControlEvents.h"
#include "support/CurvePointsText.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using namespace ParvaneApplicationTest;

namespace
{

// The curve of the example filter's curve control, read from the file's text: its symmetrical
// points, each with its position and first handle.
PVNLib::CurveDefinition example_curve()
{
    std::ifstream file(
        Zelk::Strings::to_utf8(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/engine/classes/CurveControl.pvxml"));
    std::stringstream text;
    text << file.rdbuf();
    const std::string content = text.str();
    std::vector<PVNLib::ControlPoint> points;
    for (const ParvaneTest::CurvePointText& read : ParvaneTest::read_curve_points_text(content))
    {
        PVNLib::ControlPoint p(read.type, read.x, read.y);
        p.set_symmetrical_handle({read.handle_x, read.handle_y}, true);
        points.push_back(p);
    }
    return PVNLib::CurveDefinition(points, 0, 0, false);
}

bool same_points(const PVNLib::CurveDefinition& a, const PVNLib::CurveDefinition& b)
{
    return a == b;
}

std::vector<std::pair<double, double>> positions(const PVNLib::CurveDefinition& curve)
{
    std::vector<std::pair<double, double>> result;
    for (const PVNLib::ControlPoint& point : curve.get_control_points())
        result.emplace_back(point.get_position().x, point.get_position().y);
    return result;
}

class CurveEditorFormTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        owner = std::make_unique<Controls::Form>(&application->get_environment(), Controls::FORM_CLOSABLE);
        control = new Controls::CurveControl(owner.get());
        PVNLib::CurveDefinition curve = example_curve();
        ASSERT_EQ(curve.get_control_points().size(), 3u);
        curve.set_left_continuation_type(1);
        curve.set_right_continuation_type(4);
        // The editor shows the curve as its point set keeps it (boundary points have no outer handle).
        PVNLib::ControlPointSet set(curve.get_control_points(), false);
        original = PVNLib::CurveDefinition(set.get_points(), 1, 4, false);
        control->set_curve(PVN::CurveDefinitionValue(curve));
    }
    void TearDown() override
    {
        owner->release();
        owner.reset();
        ApplicationFixture::TearDown();
    }

    PVNLib::CurveDefinition shown() const
    {
        return dynamic_cast<const PVN::CurveDefinitionValue*>(control->get_curve())->get_definition();
    }

    std::unique_ptr<Controls::Form> owner;
    Controls::CurveControl* control = nullptr;
    PVNLib::CurveDefinition original;
};

} // namespace

TEST_F(CurveEditorFormTest, ANewCurveControlHoldsTheDefaultCurve)
{
    // The application gives every new curve control the model's default: corner points at (0, 0) and (1, 1),
    // border-value continuations, not periodic.
    auto* fresh = new Controls::CurveControl(owner.get());
    const auto* value = dynamic_cast<const PVN::CurveDefinitionValue*>(fresh->get_curve());
    ASSERT_NE(value, nullptr);
    const PVNLib::CurveDefinition& curve = value->get_definition();
    EXPECT_EQ(positions(curve), (std::vector<std::pair<double, double>>{{0, 0}, {1, 1}}));
    EXPECT_EQ(curve.get_left_continuation_type(), 0);
    EXPECT_EQ(curve.get_right_continuation_type(), 0);
    EXPECT_FALSE(curve.is_periodic());
}

TEST_F(CurveEditorFormTest, LinkPeriodicAndADragUndoBackToTheOriginalCurve)
{
    ScriptedAlerts alerts;
    PVN::CurveEditorForm editor(nullptr, PVN::ServicesHost::get(), PARVANE_WORKSPACE_MARKS_DIR);
    Controls::CurveEditorControl& area = editor.get_curve_editor();
    const bool ok = [&] {
        later({[&] {
                   // The tools and the link are shown by their pictures.
                   Controls::SegmentedControl* tools = find_segmented_control(editor.get_form());
                   ASSERT_NE(tools, nullptr);
                   EXPECT_EQ(tools->get_segment_count(), 3u);
                   EXPECT_TRUE(segments_show_pictures(*tools));
                   EXPECT_TRUE(editor.get_lock_button().is_image_button());
                   EXPECT_TRUE(editor.get_unlock_button().is_image_button());
                   // Different types open unlinked.
                   EXPECT_FALSE(editor.is_continuation_locked());
                   EXPECT_TRUE(editor.get_unlock_button().is_visible());
                   EXPECT_FALSE(editor.get_lock_button().is_visible());
                   // The lock picture is held pressed, the unlock picture released, whichever shows.
                   EXPECT_TRUE(editor.get_lock_button().is_down());
                   EXPECT_FALSE(editor.get_unlock_button().is_down());
                   EXPECT_EQ(editor.get_left_continuation().get_selected_index(), 1);
                   EXPECT_EQ(editor.get_right_continuation().get_selected_index(), 4);
                   EXPECT_FALSE(editor.get_zoom_button().is_enabled());
                   // Linking copies the left type to the right in one step.
                   editor.get_unlock_button().perform_click();
                   EXPECT_TRUE(editor.is_continuation_locked());
                   EXPECT_EQ(shown().get_right_continuation_type(), 1);
                   EXPECT_FALSE(editor.get_right_continuation().is_enabled());
                   EXPECT_TRUE(editor.get_lock_button().is_visible());
                   EXPECT_TRUE(editor.get_lock_button().is_down());
                   EXPECT_FALSE(editor.get_unlock_button().is_down());
                   // Unlinking and linking again keep the pictures' states; unlinking records nothing.
                   const auto steps = editor.get_undo_list().get_count();
                   editor.get_lock_button().perform_click();
                   EXPECT_FALSE(editor.is_continuation_locked());
                   EXPECT_TRUE(editor.get_lock_button().is_down());
                   EXPECT_FALSE(editor.get_unlock_button().is_down());
                   EXPECT_TRUE(editor.get_right_continuation().is_enabled());
                   EXPECT_EQ(editor.get_undo_list().get_count(), steps);
                   editor.get_unlock_button().perform_click();
                   EXPECT_TRUE(editor.is_continuation_locked());
                   EXPECT_FALSE(editor.get_unlock_button().is_down());
               },
               [&] {
                   // Periodic sets both types to Repeat in the same step.
                   click_native(editor.get_periodic_check());
                   EXPECT_TRUE(shown().is_periodic());
                   EXPECT_EQ(shown().get_left_continuation_type(), 3);
                   EXPECT_EQ(shown().get_right_continuation_type(), 3);
                   EXPECT_FALSE(editor.get_left_continuation().is_enabled());
               },
               [&] {
                   // Drag the middle point; a close during the drag is refused.
                   const Zelk::NativePoint start = area.curve_to_view({0.5, 0.9});
                   WidgetTests::press(area, start);
                   WidgetTests::drag(area, {start.x + 10, start.y + 10});
                   WidgetTests::drag(area, {start.x + 30, start.y + 40});
                   EXPECT_TRUE(editor.get_undo_list().is_locked());
                   editor.get_cancel_button().perform_click();
                   EXPECT_TRUE(editor.get_form().is_visible());
                   WidgetTests::release(area, {start.x + 30, start.y + 40});
                   EXPECT_FALSE(editor.get_undo_list().is_locked());
                   EXPECT_GT(shown().get_control_points()[1].get_position().x, 0.55);
               },
               [&] {
                   // Undo every step: the original curve and an unmodified list, so Cancel asks nothing.
                   int steps = 0;
                   while (editor.get_undo_list().can_undo())
                   {
                       editor.undo();
                       ++steps;
                   }
                   // Link, Periodic, the selection of the point and its drag.
                   EXPECT_EQ(steps, 4);
                   EXPECT_TRUE(same_points(shown(), original));
                   EXPECT_FALSE(editor.get_undo_list().is_modified());
                   editor.get_cancel_button().perform_click();
               }});
        return editor.execute(*control);
    }();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(alerts.requests().empty());
    editor.release();
}

TEST_F(CurveEditorFormTest, CancelAfterAChangeAsksAndAPointFieldIsOneStep)
{
    ScriptedAlerts alerts({L"No", L"Yes"});
    PVN::CurveEditorForm editor(nullptr, PVN::ServicesHost::get(), PARVANE_WORKSPACE_MARKS_DIR);
    Controls::CurveEditorControl& area = editor.get_curve_editor();
    PVN::CurvePointPanel& panel = editor.get_point_panel();
    const bool ok = [&] {
        later({[&] {
                   // Select the middle point by a click.
                   WidgetTests::click(area, area.curve_to_view({0.5, 0.9}));
                   EXPECT_EQ(area.get_selection(), Controls::CurveSelection(Controls::CURVE_HIT_POINT, {1}));
                   EXPECT_TRUE(panel.get_point_group()->is_visible());
                   EXPECT_NEAR(panel.get_position_x()->get_real_value(), 0.5, 1e-9);
                   // A dragged field: live changes inside one session, one step at its end.
                   Controls::ValueControl& x = *panel.get_position_x();
                   x.begin_change();
                   x.set_real_value(0.6);
                   x.set_real_value(0.65);
                   EXPECT_EQ(panel.get_editing_field(), &x);
                   EXPECT_NEAR(shown().get_control_points()[1].get_position().x, 0.65, 1e-9);
                   x.end_change();
                   EXPECT_EQ(panel.get_editing_field(), nullptr);
                   editor.undo();
                   EXPECT_NEAR(shown().get_control_points()[1].get_position().x, 0.5, 1e-9);
                   editor.redo();
                   EXPECT_NEAR(shown().get_control_points()[1].get_position().x, 0.65, 1e-9);

                   // A field that changes while another field's value is being typed: what the typed field has
                   // applied is its own step first, then the other field's change is a step of its own, whether
                   // it completes at once or is dragged.
                   x.begin_change();
                   x.set_real_value(0.7);
                   Controls::ValueControl& y = *panel.get_position_y();
                   y.set_real_value(0.2);
                   EXPECT_EQ(panel.get_editing_field(), nullptr);
                   EXPECT_FALSE(editor.get_undo_list().is_locked());
                   x.begin_change();
                   x.set_real_value(0.75);
                   y.begin_change();
                   y.set_real_value(0.3);
                   EXPECT_EQ(panel.get_editing_field(), &y);
                   y.end_change();
                   EXPECT_EQ(panel.get_editing_field(), nullptr);
                   EXPECT_FALSE(editor.get_undo_list().is_locked());
                   const std::vector<std::pair<double, double>> undone = {
                       {0.75, 0.2}, {0.7, 0.2}, {0.7, 0.9}, {0.65, 0.9}};
                   for (const auto& [ux, uy] : undone)
                   {
                       editor.undo();
                       EXPECT_NEAR(shown().get_control_points()[1].get_position().x, ux, 1e-9);
                       EXPECT_NEAR(shown().get_control_points()[1].get_position().y, uy, 1e-9);
                   }
                   for (int redone = 0; redone < 4; ++redone)
                       editor.redo();
                   EXPECT_NEAR(shown().get_control_points()[1].get_position().x, 0.75, 1e-9);
                   EXPECT_NEAR(shown().get_control_points()[1].get_position().y, 0.3, 1e-9);
               },
               [&] {
                   // Cancel with changes asks; No keeps the window open.
                   editor.get_cancel_button().perform_click();
                   EXPECT_TRUE(editor.get_form().is_visible());
                   editor.get_cancel_button().perform_click();
               }});
        return editor.execute(*control);
    }();
    EXPECT_FALSE(ok);
    EXPECT_EQ(alerts.messages(), (std::vector<std::wstring>{L"Are you sure you want to cancel changes?",
                                                            L"Are you sure you want to cancel changes?"}));
    // Yes and No, Yes on Return, with the information sign.
    for (const PVNCommon::MessageBoxRequest& request : alerts.requests())
    {
        EXPECT_EQ(request.icon, PVNCommon::MessageBoxIcon::information);
        ASSERT_EQ(request.buttons.size(), 2u);
        EXPECT_EQ(request.default_button, 0);
    }
    editor.release();
}

// A close request while a point field's change is open is refused, whether the field is being dragged or holds a
// value pasted while the curve area kept the focus: Cancel, Escape and the close box leave the window open and the
// change open. Once the change has ended, Cancel asks about it and closes.
TEST_F(CurveEditorFormTest, ACloseWhileAPointFieldsChangeIsOpenIsRefused)
{
    ScriptedAlerts alerts({L"Yes"});
    PVN::CurveEditorForm editor(nullptr, PVN::ServicesHost::get(), PARVANE_WORKSPACE_MARKS_DIR);
    Controls::CurveEditorControl& area = editor.get_curve_editor();
    PVN::CurvePointPanel& panel = editor.get_point_panel();
    Controls::ValueControl& x = *panel.get_position_x();
    struct Session
    {
        const char* name;
        std::function<void()> open;
        std::function<void()> end;
    };
    const std::vector<Session> sessions = {
        {"a dragged field",
         [&] {
             x.begin_change();
             x.set_real_value(0.6);
         },
         [&] { x.end_change(); }},
        {"a value pasted while the curve area keeps the focus",
         [&] {
             QApplication::setActiveWindow(window_of(editor.get_form()).get_native_window());
             ASSERT_TRUE(area.set_focus());
             Controls::set_pasteboard_text(L"0.4");
             x.get_edit()->select_all(true);
             x.get_edit()->paste();
         },
         [&] {
             WidgetTests::click(area, area.curve_to_view({0.9, 0.1}));
         }},
    };
    const std::vector<std::pair<const char*, std::function<void()>>> requests = {
        {"Cancel", [&] { editor.get_cancel_button().perform_click(); }},
        {"Escape", [&] { press_key(editor.get_form(), Qt::Key_Escape); }},
        {"the close box", [&] { close_box(editor.get_form()); }},
    };
    const bool ok = [&] {
        later({[&] {
            [&] {
                for (const Session& session : sessions)
                {
                    SCOPED_TRACE(session.name);
                    const auto middle = area.get_curve().get_control_points()[1].get_position();
                    WidgetTests::click(area, area.curve_to_view({middle.x, middle.y}));
                    ASSERT_EQ(area.get_selection(), Controls::CurveSelection(Controls::CURVE_HIT_POINT, {1}));
                    session.open();
                    ASSERT_EQ(panel.get_editing_field(), &x);
                    for (const auto& [name, request] : requests)
                    {
                        SCOPED_TRACE(name);
                        request();
                        EXPECT_TRUE(editor.get_form().is_visible());
                        EXPECT_EQ(panel.get_editing_field(), &x);
                        EXPECT_TRUE(editor.get_undo_list().is_locked());
                    }
                    session.end();
                    EXPECT_EQ(panel.get_editing_field(), nullptr);
                    EXPECT_FALSE(editor.get_undo_list().is_locked());
                }
            }();
            EXPECT_EQ(alerts.messages(), std::vector<std::wstring>());
            editor.get_cancel_button().perform_click();
            if (editor.get_form().is_visible())
            {
                ADD_FAILURE() << "Cancel was refused";
                editor.get_form().end_modal();
            }
        }});
        return editor.execute(*control);
    }();
    EXPECT_FALSE(ok);
    EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{L"Are you sure you want to cancel changes?"});
    editor.release();
}

// A field's session whose step cannot be recorded (the points changed in number while it was open) still closes:
// the failure passes on, the undo list takes steps again, the curve is as the list describes it, and the window
// closes.
TEST_F(CurveEditorFormTest, AFieldSessionThatCannotBeRecordedClosesWithTheCurveAsTheUndoListSays)
{
    ScriptedAlerts alerts({L"Yes"});
    PVN::CurveEditorForm editor(nullptr, PVN::ServicesHost::get(), PARVANE_WORKSPACE_MARKS_DIR);
    Controls::CurveEditorControl& area = editor.get_curve_editor();
    PVN::CurvePointPanel& panel = editor.get_point_panel();
    const bool ok = [&] {
        later({[&] {
            [&] {
                WidgetTests::click(area, area.curve_to_view({0.5, 0.9}));
                ASSERT_EQ(area.get_selection(), Controls::CurveSelection(Controls::CURVE_HIT_POINT, {1}));
                const PVNLib::CurveDefinition before = area.get_curve();
                Controls::ValueControl& x = *panel.get_position_x();
                x.begin_change();
                x.set_real_value(0.6);
                ASSERT_EQ(panel.get_editing_field(), &x);
                // A point added while the field holds the session (as a step that the locked list does not record
                // would add it) leaves the session's record impossible to make.
                area.insert_point(area.make_add_point(0.25, 0.3));
                EXPECT_EQ(area.get_curve().get_control_points().size(), 4u);
                // The field's change completes: its step cannot be made, and the session closes all the same.
                EXPECT_NE(ParvaneTest::message_of([&] { x.end_change(); }), L"<no exception>");
                EXPECT_EQ(panel.get_editing_field(), nullptr);
                EXPECT_FALSE(editor.get_undo_list().is_locked());
                EXPECT_FALSE(area.is_point_change_open());
                // The points are where the list's last step left them (the end points' kinds are the set's own).
                EXPECT_EQ(positions(area.get_curve()), positions(before));
                EXPECT_EQ(positions(shown()), positions(before));
                // The list undoes back to the curve the window opened with.
                while (editor.get_undo_list().can_undo())
                    editor.undo();
                EXPECT_TRUE(same_points(shown(), original));
            }();
            editor.get_cancel_button().perform_click();
            if (editor.get_form().is_visible())
            {
                // A window that refuses every close would run on: the test ends it.
                ADD_FAILURE() << "Cancel was refused";
                editor.get_form().end_modal();
            }
        }});
        return editor.execute(*control);
    }();
    EXPECT_FALSE(ok);
    editor.release();
}

// Keys changed while another window had the focus: a moment after the window gains it, the curve area takes
// the keys held then (none), so a zoom-out left on from an Alt released elsewhere ends.
TEST_F(CurveEditorFormTest, GainingTheFocusReadsTheHeldKeysAgain)
{
    PVN::CurveEditorForm editor(nullptr, PVN::ServicesHost::get(), PARVANE_WORKSPACE_MARKS_DIR);
    Controls::CurveEditorControl& area = editor.get_curve_editor();
    const bool ok = [&] {
        later({[&] {
            area.set_tool_mode(Controls::CURVE_TOOL_ZOOM);
            const Controls::CursorWrapper* zoom_in = area.get_current_cursor();
            area.set_zoom_out_modifier(true);
            EXPECT_NE(area.get_current_cursor(), zoom_in);
            Controls::ControlNotificationEventArgs activated(&editor.get_form());
            editor.get_form().m_activated_event.raise(activated);
            // Before the timer's tick nothing changes.
            EXPECT_NE(area.get_current_cursor(), zoom_in);
            for (int pass = 0; pass < 20; ++pass)
                ParvaneTest::run_environment(application->get_environment(), 0.01, true);
            EXPECT_EQ(area.get_current_cursor(), zoom_in);
            editor.get_form().set_modal_result(2);
        }});
        return editor.execute(*control);
    }();
    EXPECT_FALSE(ok);
    editor.release();
}

// Ctrl+Z and Ctrl+Y are the window's only when they acted: with nothing to undo or redo the key goes on to
// the rest of the program, and the undo command itself refuses with the window's message.
TEST_F(CurveEditorFormTest, UndoAndRedoKeysAreHandledOnlyWhenTheyActed)
{
    PVN::CurveEditorForm editor(nullptr, PVN::ServicesHost::get(), PARVANE_WORKSPACE_MARKS_DIR);
    const bool ok = [&] {
        later({[&] {
            Controls::Form& form = editor.get_form();
            ASSERT_TRUE(editor.get_curve_editor().set_focus());
            EXPECT_FALSE(ParvaneTest::send_key(form, u'Z', Zelk::PMF_COMMAND));
            EXPECT_FALSE(ParvaneTest::send_key(form, u'Y', Zelk::PMF_COMMAND));
            EXPECT_EQ(ParvaneTest::message_of<Zelk::StateError>([&] { editor.undo(); }),
                      L"Unable to perform Undo operation");

            editor.get_unlock_button().perform_click();
            ASSERT_EQ(shown().get_right_continuation_type(), 1);
            ASSERT_TRUE(editor.get_curve_editor().set_focus());
            EXPECT_TRUE(ParvaneTest::send_key(form, u'Z', Zelk::PMF_COMMAND));
            EXPECT_EQ(shown().get_right_continuation_type(), 4);
            EXPECT_FALSE(ParvaneTest::send_key(form, u'Z', Zelk::PMF_COMMAND));
            EXPECT_TRUE(ParvaneTest::send_key(form, u'Y', Zelk::PMF_COMMAND));
            EXPECT_EQ(shown().get_right_continuation_type(), 1);
            EXPECT_FALSE(ParvaneTest::send_key(form, u'Y', Zelk::PMF_COMMAND));

            // Redo is the curve area's: with a point field's text focused it refuses, naming the field's type.
            [&] {
                Controls::CurveEditorControl& area = editor.get_curve_editor();
                WidgetTests::click(area, area.curve_to_view({0.5, 0.9}));
                ASSERT_EQ(area.get_selection(), Controls::CurveSelection(Controls::CURVE_HIT_POINT, {1}));
                QApplication::setActiveWindow(window_of(form).get_native_window());
                Controls::Edit& field = *editor.get_point_panel().get_position_x()->get_edit();
                ASSERT_TRUE(field.set_focus());
                EXPECT_EQ(ParvaneTest::message_of<Zelk::StateError>([&] { editor.redo(); }),
                          L"Unexpected edit control type Controls::Edit.");
            }();
            editor.get_ok_button().perform_click();
        }});
        return editor.execute(*control);
    }();
    EXPECT_TRUE(ok);
    editor.release();
}

// Super is the Control key: held, it makes H, S, Z and Escape keys with a modifier, which choose no tool and do not
// close the window, and with Z it undoes as Ctrl does.
TEST_F(CurveEditorFormTest, TheSuperKeyIsAModifierForToolKeysAndEscapeAndUndoesWithZ)
{
    PVN::CurveEditorForm editor(nullptr, PVN::ServicesHost::get(), PARVANE_WORKSPACE_MARKS_DIR);
    const bool ok = [&] {
        later({[&] {
            Controls::Form& form = editor.get_form();
            Controls::CurveEditorControl& area = editor.get_curve_editor();
            EXPECT_TRUE(area.set_focus());
            const std::int32_t tool = area.get_tool_mode();
            for (const char16_t key : {u'H', u'S', u'Z'})
            {
                EXPECT_FALSE(ParvaneTest::send_key(form, key, Zelk::PMF_CONTROL)) << char(key);
                EXPECT_EQ(area.get_tool_mode(), tool) << char(key);
            }
            EXPECT_FALSE(ParvaneTest::send_key(form, 27, Zelk::PMF_CONTROL));
            EXPECT_TRUE(form.is_visible());
            // Without it H chooses the hand.
            EXPECT_TRUE(ParvaneTest::send_key(form, u'H'));
            EXPECT_EQ(area.get_tool_mode(), Controls::CURVE_TOOL_PAN);

            editor.get_unlock_button().perform_click();
            EXPECT_EQ(shown().get_right_continuation_type(), 1);
            EXPECT_TRUE(area.set_focus());
            EXPECT_TRUE(ParvaneTest::send_key(form, u'Z', Zelk::PMF_CONTROL));
            EXPECT_EQ(shown().get_right_continuation_type(), 4);
            EXPECT_EQ(area.get_tool_mode(), Controls::CURVE_TOOL_PAN);
            editor.get_ok_button().perform_click();
        }});
        return editor.execute(*control);
    }();
    EXPECT_TRUE(ok);
    editor.release();
}

// A value pasted into a point field begins that field's change; whatever the window or its curve area does next
// takes the pasted value first, as a step of its own, and then acts as usual.
TEST_F(CurveEditorFormTest, APastedPointValueIsTakenBeforeTheNextAction)
{
    ScriptedAlerts alerts;
    const bool stops = Zelk::OS::set_handler_fault_stops(false);
    PVN::CurveEditorForm editor(nullptr, PVN::ServicesHost::get(), PARVANE_WORKSPACE_MARKS_DIR);
    Controls::CurveEditorControl& area = editor.get_curve_editor();
    PVN::CurvePointPanel& panel = editor.get_point_panel();
    struct Case
    {
        const char* action;
        std::function<void()> run;
        // The x of the point at index 1 after the action (below 0: moved right by the drag), the steps the list
        // then undoes back to the curve opened, and the number of points.
        double x;
        int steps;
        std::size_t points;
        // The paste goes into the field with the keyboard focus (else the curve area keeps the focus).
        bool field_focused = false;
    };
    const Zelk::NativePoint pasted_point = area.curve_to_view({0.4, 0.9});
    const std::vector<Case> cases = {
        {"a drag of the point",
         [&] {
             WidgetTests::press(area, pasted_point);
             WidgetTests::drag(area, {pasted_point.x + 10, pasted_point.y});
             WidgetTests::drag(area, {pasted_point.x + 30, pasted_point.y});
             WidgetTests::release(area, {pasted_point.x + 30, pasted_point.y});
         },
         -1, 3, 3},
        {"a click beside the curve",
         [&] {
             WidgetTests::click(area, area.curve_to_view({0.9, 0.1}));
         },
         0.4, 3, 3},
        {"the curve area losing the focus", [&] { WidgetTests::send_focus(area, false); }, 0.4, 2, 3},
        {"Periodic ticked", [&] { click_native(editor.get_periodic_check()); }, 0.4, 3, 3},
        // A wheel turn leaves the focus where it is: the other field's change is a step after the pasted one.
        {"a wheel turn over Position Y's track bar",
         [&] {
             Controls::TrackBar& bar = *panel.get_position_y()->get_track_bar();
             const double y = panel.get_position_y()->get_real_value();
             ParvaneTest::send_wheel(bar, -1, 5, 5);
             EXPECT_NE(panel.get_position_y()->get_real_value(), y);
         },
         0.4, 3, 3},
        // The box takes the focus from the field, whose value taken shows the curve again, the box included.
        {"Periodic ticked after a paste into the focused field",
         [&] {
             click_native(editor.get_periodic_check());
             EXPECT_TRUE(editor.get_periodic_check().is_checked());
             EXPECT_TRUE(shown().is_periodic());
         },
         0.4, 3, 3, true},
        // The point deleted: the last one takes its index.
        {"Delete", [&] { ParvaneTest::send_key(editor.get_form(), 0xF728); }, 1.0, 3, 2},
        {"Ctrl+Z", [&] { ParvaneTest::send_key(editor.get_form(), u'Z', Zelk::PMF_COMMAND); }, 0.5, 1, 3},
    };
    const bool ok = [&] {
        later({[&] {
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.action);
                [&] {
                    WidgetTests::click(area, area.curve_to_view({0.5, 0.9}));
                    ASSERT_EQ(area.get_selection(), Controls::CurveSelection(Controls::CURVE_HIT_POINT, {1}));
                    // Focus changes reach the controls of the active window only.
                    QApplication::setActiveWindow(window_of(editor.get_form()).get_native_window());
                    ASSERT_TRUE(area.set_focus());
                    Controls::Edit& field = *panel.get_position_x()->get_edit();
                    if (c.field_focused)
                    {
                        ASSERT_TRUE(field.set_focus());
                    }
                    Controls::set_pasteboard_text(L"0.4");
                    field.select_all(true);
                    field.paste();
                    ASSERT_EQ(panel.get_editing_field(), panel.get_position_x());
                    c.run();
                    EXPECT_EQ(alerts.messages(), std::vector<std::wstring>());
                    EXPECT_EQ(panel.get_editing_field(), nullptr);
                    EXPECT_FALSE(editor.get_undo_list().is_locked());
                    EXPECT_FALSE(area.is_point_change_open());
                    const PVNLib::CurveDefinition now = shown();
                    ASSERT_EQ(now.get_control_points().size(), c.points);
                    if (c.x >= 0)
                        EXPECT_NEAR(now.get_control_points()[1].get_position().x, c.x, 1e-9);
                    else
                        EXPECT_GT(now.get_control_points()[1].get_position().x, 0.45);
                }();
                int steps = 0;
                while (editor.get_undo_list().can_undo() && !editor.get_undo_list().is_locked() && steps < 10)
                {
                    editor.get_undo_list().undo();
                    ++steps;
                }
                EXPECT_EQ(steps, c.steps);
                EXPECT_TRUE(same_points(shown(), original));
                editor.get_undo_list().clear();
            }
            editor.get_cancel_button().perform_click();
            if (editor.get_form().is_visible())
                editor.get_form().end_modal();
        }});
        return editor.execute(*control);
    }();
    EXPECT_FALSE(ok);
    editor.release();
    Zelk::OS::set_handler_fault_stops(stops);
}

// The labels of the continuation group are right-aligned and sized to their text: each ends at x 68, six below
// its row, one line high, and as wide as its text (so "Rightward" starts further left than "Periodic").
TEST_F(CurveEditorFormTest, ContinuationLabelsEndAtTheirColumnAndTakeTheirTextsWidth)
{
    PVN::CurveEditorForm editor(nullptr, PVN::ServicesHost::get(), PARVANE_WORKSPACE_MARKS_DIR);
    const Controls::Control& group = *editor.get_left_continuation().get_parent();
    std::map<std::wstring, Controls::ControlRect> labels;
    for (Controls::ChildControl* child : group.get_children())
        if (auto* label = dynamic_cast<Controls::Label*>(child))
            labels[label->get_text()] = label->get_bounds();
    ASSERT_EQ(labels.size(), 3u);
    const std::vector<std::pair<std::wstring, double>> rows = {
        {L"Leftward", 22}, {L"Rightward", 45}, {L"Periodic", 68}};
    for (const auto& [text, row] : rows)
    {
        SCOPED_TRACE(Zelk::Strings::to_utf8(text));
        const Controls::ControlRect& bounds = labels.at(text);
        EXPECT_DOUBLE_EQ(bounds.right, 68);
        EXPECT_DOUBLE_EQ(bounds.top, row + 6);
        EXPECT_GT(bounds.left, 4);
        EXPECT_DOUBLE_EQ(bounds.height(), labels.at(L"Leftward").height());
    }
    EXPECT_LT(labels.at(L"Rightward").left, labels.at(L"Periodic").left);
    editor.release();
}

// The close box is a cancel like Cancel and Escape: after a recorded change it asks before the edits are dropped,
// "No" keeps the window open, and a later run starts the same way after an OK of the run before.
TEST_F(CurveEditorFormTest, TheCloseBoxAfterAChangeAsksBeforeDroppingIt)
{
    ScriptedAlerts alerts({L"No", L"Yes"});
    PVN::CurveEditorForm editor(nullptr, PVN::ServicesHost::get(), PARVANE_WORKSPACE_MARKS_DIR);
    const bool accepted = [&] {
        later({[&] { editor.get_ok_button().perform_click(); }});
        return editor.execute(*control);
    }();
    EXPECT_TRUE(accepted);
    const bool ok = [&] {
        later({[&] {
                   click_native(editor.get_periodic_check());
                   ASSERT_TRUE(editor.get_undo_list().is_modified());
                   close_box(editor.get_form());
                   EXPECT_TRUE(editor.get_form().is_visible());
               },
               [&] {
                   close_box(editor.get_form());
                   if (editor.get_form().is_visible())
                   {
                       ADD_FAILURE() << "the close box was refused after Yes";
                       editor.get_form().end_modal();
                   }
               }});
        return editor.execute(*control);
    }();
    EXPECT_FALSE(ok);
    EXPECT_EQ(alerts.messages(), (std::vector<std::wstring>{L"Are you sure you want to cancel changes?",
                                                            L"Are you sure you want to cancel changes?"}));
    editor.release();
}
