// An undoable change of the filter editors: applies itself (redo) and takes itself back (undo). Command
// handlers build one on the stack, apply it, and hand it to an UndoRedoList, which keeps a clone.
#pragma once

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <string>

namespace PVN
{

class BaseAction : public Zelk::Mixins::TypeConvertible, public virtual Zelk::Mixins::Clonable<BaseAction>
{
public:
    enum State : int32_t
    {
        Applied = 0,
        NotApplied = 1,
    };

    explicit BaseAction(bool chained = false, bool revertible = false, bool chain_barrier = false);
    BaseAction(const BaseAction& other) = default;
    BaseAction& operator=(const BaseAction&) = delete;
    ~BaseAction() override = default;

    // Base versions check and flip the state, clear the error and answer !is_empty(). Overrides call
    // their direct base first and change nothing when it answers false.
    virtual bool redo();
    virtual bool undo();
    // True when the action makes no net change.
    virtual bool is_empty() const;
    virtual bool can_merge(const BaseAction& next) const;
    virtual void merge(const BaseAction& next);
    // Flips the state without applying anything; only for revertible actions.
    virtual State revert();
    BaseAction* clone() const override = 0;

    State get_state() const { return m_state; }
    void set_state(State state) { m_state = state; }
    bool is_chained() const { return m_chained; }
    bool is_chain_barrier() const { return m_chain_barrier; }
    bool is_revertible() const { return m_revertible; }

    bool has_error() const { return !m_error.empty(); }
    const std::wstring& get_error() const;
    // Records a partial failure of the last redo or undo for the caller to show.
    void set_error(const std::wstring& message);

protected:
    // The base step of redo (forward) or undo, then the change. When the base step answers false nothing
    // else happens; otherwise the state is flipped and stays so whatever the change answers or throws,
    // so that the entry matches the position at which the list left it.
    template <class Change>
    bool run_step(bool forward, Change&& change)
    {
        if (!(forward ? BaseAction::redo() : BaseAction::undo()))
            return false;
        return change();
    }

private:
    State m_state = NotApplied;
    bool m_chained;
    bool m_chain_barrier;
    bool m_revertible;
    std::wstring m_error;
};

} // namespace PVN
