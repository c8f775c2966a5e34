// The applied and the undone actions of one editor window: a current position, the position at which
// the document was saved, and the lock that a control holds while it edits interactively.
#pragma once

#include "Application/Actions/BaseAction.h"

#include "Controls/Control.h"

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Controls
{
class ChildControl;
}

namespace PVN
{

class UndoRedoList : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    class LockChangeEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        LockChangeEventArgs(UndoRedoList* list, bool locked) : m_list(list), m_is_locked(locked) {}
        UndoRedoList* m_list;
        bool m_is_locked;
    };

    UndoRedoList() = default;
    ~UndoRedoList() override;

    void release() override;
    void dispose() override;

    // Stores a clone of an applied action, folds it into the last entry, or drops it when it is empty;
    // discards the redo tail first.
    void add(const BaseAction& action);
    // One step each, following the chain flags; nothing happens while the list is locked.
    void undo();
    void redo();
    bool can_undo() const { return m_position > 0; }
    bool can_redo() const;
    bool is_modified() const;
    void mark_saved() { m_saved_position = m_position; }
    void clear();

    bool is_locked() const { return m_locking_control != nullptr; }
    void begin_editing_session(Controls::ChildControl* control);
    void end_editing_session(Controls::ChildControl* control);
    // Makes the locking control, if any, commit its edit and ends the session.
    void finish_editing_session();
    Controls::ChildControl* get_locking_control() const { return m_locking_control; }

    int64_t get_position() const { return m_position; }
    int64_t get_saved_position() const { return m_saved_position; }
    uint64_t get_count() const { return m_actions.size(); }
    const BaseAction& get_action(uint64_t index) const { return *m_actions.at(index); }

    Controls::ControlEvent& on_change() { return m_on_change; }
    Controls::ControlEvent& on_lock_change() { return m_on_lock_change; }

private:
    void raise_change();
    void raise_lock_change(bool locked);

    Controls::ControlEvent m_on_change;
    Controls::ControlEvent m_on_lock_change;
    std::vector<std::unique_ptr<BaseAction>> m_actions;
    int64_t m_position = -1;
    int64_t m_saved_position = -1;
    Controls::ChildControl* m_locking_control = nullptr;
};

} // namespace PVN
