// The undo list on a counter that the actions move: chains, barriers, the saved position, the editing
// lock and the list's events.
#include "Application/Actions/UndoRedoList.h"

#include "Controls/ChildControl.h"
#include "Controls/Form.h"
#include "Controls/NativeHandle.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include "support/ExceptionMessage.h"
#include "support/QtTestApplication.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using ParvaneTest::message_of;

// Appends its name to a shared history on redo and removes it on undo.
class StepAction : public PVN::BaseAction, public Zelk::Features::NonAssignable
{
public:
    StepAction(std::vector<std::wstring>* history, std::wstring name, bool chained = false, bool barrier = false,
               bool empty = false)
        : BaseAction(chained, false, barrier), m_history(history), m_name(std::move(name)), m_empty(empty)
    {
    }
    bool redo() override
    {
        if (!BaseAction::redo())
            return false;
        m_history->push_back(L"+" + m_name);
        return true;
    }
    bool undo() override
    {
        if (!BaseAction::undo())
            return false;
        m_history->push_back(L"-" + m_name);
        return true;
    }
    bool is_empty() const override { return m_empty; }
    StepAction* clone() const override { return new StepAction(*this); }

private:
    std::vector<std::wstring>* m_history;
    std::wstring m_name;
    bool m_empty;
};

class Counter
{
public:
    void on_change(const Zelk::Events::BaseEventArgs&) { ++changes; }
    void on_lock(const PVN::UndoRedoList::LockChangeEventArgs& arguments) { locks.push_back(arguments.m_is_locked); }
    int changes = 0;
    std::vector<bool> locks;
};

class UndoRedoListTest : public ::testing::Test
{
protected:
    UndoRedoListTest()
    {
        list.on_change().set_handler(Zelk::Events::make_invoke_adapter(&counter, &Counter::on_change));
        list.on_lock_change().set_handler(Zelk::Events::make_invoke_adapter(&counter, &Counter::on_lock));
    }
    ~UndoRedoListTest() override { list.release(); }

    // Applies an action as a handler does and adds it.
    void add(const std::wstring& name, bool chained = false, bool barrier = false)
    {
        StepAction action(&history, name, chained, barrier);
        action.redo();
        list.add(action);
    }
    std::vector<std::wstring> take()
    {
        std::vector<std::wstring> lines;
        lines.swap(history);
        return lines;
    }

    std::vector<std::wstring> history;
    Counter counter;
    PVN::UndoRedoList list;
};

TEST_F(UndoRedoListTest, FreshListHasNothingToUndoOrRedo)
{
    EXPECT_FALSE(list.can_undo());
    EXPECT_FALSE(list.can_redo());
    EXPECT_FALSE(list.is_modified());
    EXPECT_EQ(message_of([&] { list.undo(); }), L"Unable to perform undo action.");
    EXPECT_EQ(message_of([&] { list.redo(); }), L"Unable to perform redo action.");
}

TEST_F(UndoRedoListTest, EmptyActionLeavesListAndEventsAlone)
{
    StepAction empty(&history, L"e", false, false, true);
    list.add(empty);
    EXPECT_EQ(list.get_count(), 0u);
    EXPECT_EQ(list.get_position(), -1);
    EXPECT_EQ(counter.changes, 0);
}

TEST_F(UndoRedoListTest, StoresAClone)
{
    {
        StepAction action(&history, L"a");
        action.redo();
        list.add(action);
    }
    take();
    list.undo();
    EXPECT_EQ(take(), std::vector<std::wstring>{L"-a"});
    EXPECT_EQ(list.get_action(0).get_state(), PVN::BaseAction::NotApplied);
}

TEST_F(UndoRedoListTest, ChainedEntryGoesWithItsNeighbours)
{
    add(L"A");
    add(L"P", true);
    add(L"B");
    take();
    list.undo();
    EXPECT_EQ(take(), std::vector<std::wstring>{L"-B"});
    list.undo();
    EXPECT_EQ(take(), (std::vector<std::wstring>{L"-P", L"-A"}));
    EXPECT_EQ(list.get_position(), 0);
    list.redo();
    EXPECT_EQ(take(), std::vector<std::wstring>{L"+A"});
    list.redo();
    EXPECT_EQ(take(), (std::vector<std::wstring>{L"+P", L"+B"}));
}

TEST_F(UndoRedoListTest, UndoChainStopsInFrontOfABarrier)
{
    add(L"A");
    add(L"C", false, true);
    add(L"S", true);
    take();
    list.undo();
    EXPECT_EQ(take(), std::vector<std::wstring>{L"-S"});
    EXPECT_EQ(list.get_position(), 2);
    list.undo();
    EXPECT_EQ(take(), std::vector<std::wstring>{L"-C"});
}

TEST_F(UndoRedoListTest, SavedPositionAndDiscardedTail)
{
    add(L"1");
    add(L"2");
    list.mark_saved();
    list.undo();
    EXPECT_TRUE(list.is_modified());
    list.redo();
    EXPECT_FALSE(list.is_modified());

    add(L"3");
    list.mark_saved();
    list.undo();
    list.undo();
    add(L"4");
    EXPECT_EQ(list.get_count(), 2u);
    EXPECT_EQ(list.get_position(), 2);
    EXPECT_EQ(list.get_saved_position(), -2);
    for (int step = 0; step < 2; ++step)
    {
        EXPECT_TRUE(list.is_modified());
        list.undo();
    }
    EXPECT_TRUE(list.is_modified());
}

// Chained entries (the view's own steps: a selection, the view shown) leave the list unmodified; an entry that
// is not chained, done or undone past the saved position, makes it modified.
TEST_F(UndoRedoListTest, ChainedEntriesAloneLeaveTheListUnmodified)
{
    add(L"view", true);
    EXPECT_FALSE(list.is_modified());
    add(L"change");
    EXPECT_TRUE(list.is_modified());
    list.mark_saved();
    add(L"selection", true);
    add(L"viewport", true);
    EXPECT_FALSE(list.is_modified());
    // Undo takes the chained entries back together with the change before them.
    list.undo();
    EXPECT_EQ(list.get_position(), 1);
    EXPECT_TRUE(list.is_modified());
    list.redo();
    EXPECT_FALSE(list.is_modified());
}

TEST_F(UndoRedoListTest, UndoingEverythingWithoutSaveIsUnmodified)
{
    add(L"1");
    add(L"2");
    EXPECT_TRUE(list.is_modified());
    list.undo();
    list.undo();
    EXPECT_FALSE(list.is_modified());
    EXPECT_EQ(counter.changes, 4);
}

// A control with an in-place edit that ends its session when asked to finish (or not, when stubborn).
class EditingChild : public Controls::ChildControl
{
public:
    EditingChild(Controls::Control* parent, PVN::UndoRedoList* list) : Controls::ChildControl(parent), m_list(list)
    {
        construct_or_release([&] {
            attach_handle(
                Controls::NativeHandle::of_view(Zelk::NSView_Wrapper::create_custom_view({0, 0, 0, 0}, false, false)));
        });
    }
    ~EditingChild() override { prepare_destruction(); }
    void finish_editing() override
    {
        ++finishes;
        if (!stubborn)
            m_list->end_editing_session(this);
    }
    int finishes = 0;
    bool stubborn = false;

private:
    PVN::UndoRedoList* m_list;
};

TEST_F(UndoRedoListTest, EditingSessionLocksTheList)
{
    ZelkQtTests::application();
    Zelk::OS::Environment environment;
    Controls::Form form(&environment);
    EditingChild first(&form, &list);
    EditingChild second(&form, &list);

    add(L"1");
    take();
    const int changes = counter.changes;
    // No control is the holder of an unlocked list: a session for none changes nothing.
    list.begin_editing_session(nullptr);
    EXPECT_FALSE(list.is_locked());
    EXPECT_TRUE(counter.locks.empty());
    list.begin_editing_session(&first);
    list.begin_editing_session(&first);
    EXPECT_EQ(counter.locks, std::vector<bool>{true});
    EXPECT_EQ(first.finishes, 0);
    list.undo();
    list.redo();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(counter.changes, changes);
    StepAction action(&history, L"x");
    action.redo();
    EXPECT_EQ(message_of([&] { list.add(action); }).rfind(L"Unable to add action to locked undo redo list", 0), 0u);
    EXPECT_NE(message_of([&] { list.end_editing_session(&second); }).find(L"Unable to end editing session for control"),
              std::wstring::npos);

    // Another control takes over: the holder is asked to finish first.
    list.begin_editing_session(&second);
    EXPECT_EQ(first.finishes, 1);
    EXPECT_EQ(list.get_locking_control(), &second);
    EXPECT_EQ(counter.locks, (std::vector<bool>{true, false, true}));

    // A holder that does not finish keeps the lock.
    second.stubborn = true;
    EXPECT_NE(
        message_of([&] { list.begin_editing_session(&first); }).find(L"Unable to start editing session for control"),
        std::wstring::npos);
    second.stubborn = false;
    list.finish_editing_session();
    EXPECT_FALSE(list.is_locked());
    EXPECT_EQ(counter.locks, (std::vector<bool>{true, false, true, false, true, false}));
    first.release();
    second.release();
    form.release();
}

TEST_F(UndoRedoListTest, FailingRedoLeavesTheEntryNextToRedo)
{
    // An entry whose redo fails: its state is unchanged and the position stays in front of it.
    class Failing : public StepAction
    {
    public:
        using StepAction::StepAction;
        bool redo() override
        {
            if (get_state() == Applied)
                return StepAction::redo();
            if (fail)
                throw Zelk::RuntimeError(L"refused");
            return StepAction::redo();
        }
        Failing* clone() const override { return new Failing(*this); }
        bool fail = false;
    };
    Failing action(&history, L"f");
    action.redo();
    action.fail = true;
    list.add(action);
    list.undo();
    EXPECT_EQ(message_of([&] { list.redo(); }), L"refused");
    EXPECT_EQ(list.get_position(), 0);
    EXPECT_TRUE(list.can_redo());
}

TEST(BaseActionTest, RevertAndErrors)
{
    std::vector<std::wstring> history;
    StepAction plain(&history, L"p");
    EXPECT_NE(message_of([&] { plain.revert(); }).find(L"Unable to revert unrevertible action"), std::wstring::npos);
    EXPECT_NE(message_of([&] { plain.undo(); }).find(L"Cannot perform an undo action in action"), std::wstring::npos);
    plain.redo();
    EXPECT_NE(message_of([&] { plain.redo(); }).find(L"Cannot perform a redo action in action"), std::wstring::npos);
    EXPECT_FALSE(plain.has_error());
    EXPECT_NE(message_of([&] { plain.get_error(); }).find(L"Unable to get error message for action"),
              std::wstring::npos);
    EXPECT_NE(message_of([&] { plain.set_error(L""); }).find(L"Cannot set empty error message"), std::wstring::npos);
    plain.set_error(L"half done");
    EXPECT_NE(message_of([&] { plain.set_error(L"again"); }).find(L"Error state was already assigned"),
              std::wstring::npos);
    plain.undo();
    EXPECT_FALSE(plain.has_error());
}

} // namespace
