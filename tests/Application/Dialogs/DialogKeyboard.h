// A dialog with the keyboard alone: the focus starts on the first field of the focus order, Tab walks the
// fields in that order and comes back round, Return does what the default button does and Escape cancels.
// Each dialog is a case of a table; a dialog whose first focus or whose Return the dialog itself sets
// otherwise says so in its case.
#pragma once

#include "Application/DialogTestSupport.h"

#include "Controls/ChildControl.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListView.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Widgets/PushButton.h"

#include "Zelk_Core/Object.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ParvaneApplicationTest
{

// Tab as the user presses it: to the widget that has the focus.
inline void press_tab(Controls::Form& form)
{
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr)
        target = window_of(form).get_native_window();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCoreApplication::sendEvent(target, &release);
}

// A control the focus visits: its place in the focus order, whether it is a push button, and whether the user
// sees where the focus is: the widget that holds it, reached by Tab, looks otherwise once Tab moved on (a list
// without a selected row, unmarked, is not judged).
struct FocusStop
{
    std::uint32_t order;
    bool button;
    bool drawn = true;
    bool unmarked = false;
};

// A list, a list view or a tree shows its focus in its selected row's colours only: without a selected row the
// focus leaves no mark on it, and its look is not judged.
inline bool shows_focus_by_selection_only(Controls::ChildControl* control)
{
    if (auto* list = dynamic_cast<Controls::ListBox*>(control))
        return list->get_selected_index() < 0;
    if (auto* view = dynamic_cast<Controls::ListView*>(control))
        return view->model().get_selected_index() < 0;
    if (auto* tree = dynamic_cast<Controls::TreeView*>(control))
        return tree->model().get_selected_item() == nullptr;
    return false;
}

// How many pixels of two pictures of one widget differ.
inline int changed_pixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return changed;
}

// The controls the focus visits from where it is when the dialog opens until it comes back there; empty when
// no field has the focus. The first control's look is judged when Tab brings the focus back to it and moves on.
inline std::vector<FocusStop> tab_round(Controls::Form& form)
{
    std::vector<FocusStop> stops;
    Controls::ChildControl* first = form.get_focused_control(true);
    if (first == nullptr)
        return stops;
    const auto picture = [](QWidget* widget) { return widget->grab().toImage(); };
    Controls::ChildControl* now = first;
    for (int step = 0; step < 40; ++step)
    {
        stops.push_back({now->get_focus_order(), dynamic_cast<Controls::PushButton*>(now) != nullptr, true,
                         shows_focus_by_selection_only(now)});
        press_tab(form);
        now = form.get_focused_control(true);
        if (now == nullptr || now == first)
            break;
    }
    // Round again, now that the focus moves by the keyboard: each stop's widget with the focus and without.
    for (FocusStop& stop : stops)
    {
        QPointer<QWidget> holder = QApplication::focusWidget();
        if (holder == nullptr)
        {
            stop.drawn = false;
            press_tab(form);
            continue;
        }
        QApplication::processEvents();
        const QImage focused = picture(holder);
        press_tab(form);
        QApplication::processEvents();
        // A dialog of one stop keeps the focus where it is; there is nothing to compare with.
        if (holder != nullptr && holder == QApplication::focusWidget())
            continue;
        stop.drawn = stop.unmarked || (holder != nullptr && changed_pixels(focused, picture(holder)) > 0);
    }
    return stops;
}

// What is wrong with a round: the focus must start on the field that comes first in the focus order (the
// buttons are where the round ends), or on the control of the order `start` where the dialog puts it, and Tab
// must follow the focus order, coming round once.
inline std::string round_fault(const std::vector<FocusStop>& stops, std::uint32_t start = 0)
{
    if (stops.empty())
        return "no field has the focus when the dialog opens";
    std::size_t descents = 0;
    for (std::size_t i = 1; i < stops.size(); ++i)
        descents += stops[i].order < stops[i - 1].order ? 1 : 0;
    if (descents > 1)
        return "Tab leaves the focus order";
    const FocusStop* first_field = nullptr;
    for (const FocusStop& stop : stops)
        if (!stop.button && (first_field == nullptr || stop.order < first_field->order))
            first_field = &stop;
    const std::uint32_t expected = start != 0 ? start : first_field != nullptr ? first_field->order : 0;
    if (expected != 0 && stops.front().order != expected)
        return "the focus starts at " + std::to_string(stops.front().order) + ", not on " +
               (start != 0 ? "its first control " : "the first field ") + std::to_string(expected);
    std::string undrawn;
    for (const FocusStop& stop : stops)
        if (!stop.drawn)
            undrawn += " " + std::to_string(stop.order);
    if (!undrawn.empty())
        return "the focus is not seen on the controls of the focus order" + undrawn;
    return "";
}

// A dialog built and run once; the look runs while it is on screen and ends the run with a key.
struct KeyboardCase
{
    const char* name;
    std::function<bool(const std::function<void(Controls::Form&)>& look)> run;
    // The focus order of the control where the dialog itself puts the first focus; 0: its first field.
    std::uint32_t start = 0;
    // Whether Return did what the default button does, asked right after it; by default the dialog closed.
    std::function<bool(Controls::Form&)> returned;
    // What the run answers after Return: the default button's answer.
    bool return_accepts = true;
};

template <class Dialog, class Build, class Run>
KeyboardCase dialog_case(const char* name, Build build, Run run)
{
    KeyboardCase made;
    made.name = name;
    made.run = [build, run](const std::function<void(Controls::Form&)>& look) {
        std::unique_ptr<Dialog> dialog = build();
        Zelk::ReleaseGuard guard(*dialog);
        // Once the dialog is on screen and its own first steps ran.
        later({[] {}, [] {}, [&] { look(dialog->get_form()); }});
        const bool accepted = run(*dialog);
        guard.release();
        return accepted;
    };
    return made;
}

// Each case twice: Tab round the fields and Escape, then Return where the focus starts.
inline void check_keyboard(const std::vector<KeyboardCase>& cases)
{
    for (const KeyboardCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::vector<FocusStop> round;
        EXPECT_FALSE(test.run([&](Controls::Form& form) {
            round = tab_round(form);
            press_key(form, Qt::Key_Escape);
        }));
        EXPECT_EQ(round_fault(round, test.start), "");
        bool returned = false;
        const bool accepted = test.run([&](Controls::Form& form) {
            press_key(form, Qt::Key_Return);
            returned = test.returned ? test.returned(form) : form.get_modal_result() != 0;
            // A dialog that stays open ends here, so that the table goes on.
            if (form.get_modal_result() == 0)
                press_key(form, Qt::Key_Escape);
        });
        EXPECT_TRUE(returned) << "Return does not do what the default button does";
        EXPECT_EQ(accepted, test.return_accepts);
    }
}

} // namespace ParvaneApplicationTest
