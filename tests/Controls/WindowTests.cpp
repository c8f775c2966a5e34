#include "Controls/ControlTestSupport.h"

#include "Controls/SystemServices.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QWidget>
#include <QWindow>

using namespace Controls;
using namespace ControlsTests;

namespace
{

struct DropCollector
{
    std::vector<std::vector<std::wstring>> drops;
    void on_drop(const SystemDropEventArgs& arguments) { drops.push_back(arguments.paths); }
};

} // namespace

TEST_F(ControlFixture, ModalAndModelessShowingKeepTheirRules)
{
    Form orphan(&environment);
    EXPECT_THROW(orphan.show_modeless(SHOW_NORMAL), Zelk::StateError);
    orphan.hide_modeless(); // invisible: nothing to do
    EXPECT_THROW(orphan.Window::show_modal(SHOW_HIDE), Zelk::ArgumentError);
    EXPECT_THROW(orphan.show_modal(SHOW_HIDE), Zelk::ArgumentError);
    orphan.end_modal(); // not modal: nothing
    orphan.release();
    // A window without a parent shown as a top-level window goes without a complaint.
    Form shown(&environment);
    shown.show(SHOW_NORMAL);
    ASSERT_TRUE(shown.is_visible());
    EXPECT_NO_THROW(shown.release());
    // Nor does closing it: the close request hides it (hiding it as a modeless child would refuse, and the window
    // could not be closed at all).
    Form closed(&environment);
    closed.show(SHOW_NORMAL);
    ASSERT_TRUE(closed.is_visible());
    Zelk::NativeEvent close_top(Zelk::EC_EVENT_CLASS_FORM, Zelk::EC_EVENT_FORM_CLOSE_QUERY);
    EXPECT_NO_THROW(window_of(closed)->send_event(close_top));
    EXPECT_FALSE(closed.is_visible());
    closed.release();

    form->show(SHOW_NORMAL);
    auto dialog = std::make_unique<Form>(&environment, FORM_RESIZABLE | FORM_CLOSABLE, form.get());
    // The window part's modal state, without a modal run.
    dialog->Window::show_modal(SHOW_NORMAL);
    EXPECT_TRUE(dialog->is_modal());
    EXPECT_THROW(dialog->Window::show_modal(SHOW_NORMAL), Zelk::StateError);
    EXPECT_THROW(dialog->hide_modeless(), Zelk::StateError);
    EXPECT_TRUE(form->is_blocked());
    EXPECT_FALSE(form->is_enabled());
    form->set_enabled(true); // ignored while the modal child is up
    EXPECT_FALSE(form->is_enabled());

    // A close request hides the modal window and re-enables its parent.
    Zelk::NativeEvent close(Zelk::EC_EVENT_CLASS_FORM, Zelk::EC_EVENT_FORM_CLOSE_QUERY);
    EXPECT_TRUE(window_of(*dialog)->send_event(close));
    EXPECT_FALSE(dialog->is_modal());
    EXPECT_FALSE(dialog->is_visible());
    EXPECT_FALSE(form->is_blocked());
    EXPECT_TRUE(form->is_enabled());
    dialog->release();
}

TEST_F(ControlFixture, CentringKeepsTheWindowOnItsReferenceAndFilesDroppedOnItAreRaisedInOrder)
{
    auto child = std::make_unique<Form>(&environment, FORM_RESIZABLE | FORM_CLOSABLE, form.get());
    child->set_bounds({0, 0, 100, 60});
    child->center(true);
    const ControlRect parent = form->get_bounds();
    const ControlRect centred = child->get_bounds();
    EXPECT_EQ(centred.left, parent.left + std::trunc((parent.width() - 100) / 2));
    EXPECT_EQ(centred.top, parent.top + std::trunc((parent.height() - 60) / 2));

    // Larger than the display: clamped so that left and top are not negative.
    const ControlRect display = Utils::get_display_bounds(*form);
    form->set_bounds({0, 0, display.width() + 400, 100});
    form->center(false);
    EXPECT_GE(form->get_bounds().left, 0);

    DropCollector collector;
    form->m_system_drop_event.set_handler(Zelk::Events::make_invoke_adapter(&collector, &DropCollector::on_drop));
    Zelk::NativeEvent drop(Zelk::EC_EVENT_CLASS_WINDOW, Zelk::EC_EVENT_WINDOW_DROP_FILES);
    drop.set_array(Zelk::EC_PARAM_FILES,
                   std::make_shared<const Zelk::NativeStringArray>(Zelk::NativeStringArray{u"/c", u"/a", u"/b"}));
    EXPECT_TRUE(window_of(*form)->send_event(drop));
    ASSERT_EQ(collector.drops.size(), 1u);
    EXPECT_EQ(collector.drops[0], (std::vector<std::wstring>{L"/c", L"/a", L"/b"}));
    EXPECT_EQ(form->get_scale_factor(), 1);
    child->release();
}

// Another program's window (here one of the test's own, which the wrapper knows only by its X id) as the parent
// of a modal dialog, as the host editor's window is: the dialog is its transient, its parent is blocked while it
// shows, and freeing the wrapper leaves the other window alone. Only where the platform has other programs'
// windows (the run on X; the offscreen platform has none and gives an empty handle).
TEST_F(ControlFixture, AModalDialogOverAForeignWindowIsItsTransient)
{
    QWidget other;
    other.resize(200, 100);
    other.show();
    NativeHandle handle = NativeHandle::of_foreign_window(other.winId());
    if (!handle.is_valid())
    {
        EXPECT_EQ(handle.kind, HANDLE_WINDOW);
        GTEST_SKIP() << "the platform has no foreign windows";
    }
    QWindow* foreign = handle.get_window()->get_foreign_window();
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(foreign->winId(), other.winId());
    auto host = std::make_unique<Window>(nullptr, handle, false);
    auto dialog = std::make_unique<Form>(&environment, FORM_CLOSABLE, host.get());
    dialog->Window::show_modal(SHOW_NORMAL);
    QWidget* shown = window_of(*dialog)->get_native_window();
    ASSERT_NE(shown->windowHandle(), nullptr);
    EXPECT_EQ(shown->windowHandle()->transientParent(), foreign);
    EXPECT_TRUE(host->is_blocked());
    dialog->end_modal();
    EXPECT_FALSE(host->is_blocked());
    dialog->release();
    dialog.reset();
    host->release();
    host.reset();
    NativeHandle::release_foreign_window(handle);
    EXPECT_FALSE(handle.is_valid());
    EXPECT_TRUE(other.isVisible());
}
