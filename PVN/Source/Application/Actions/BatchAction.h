// Several actions of one command as one undo step; optionally with the window's rendering suspended
// while they run, and the messages the sub-actions recorded shown once all ran.
#pragma once

#include "Application/Actions/BaseAction.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace PVN
{

class FilterEditorOperations;

class BatchAction : public BaseAction, public virtual Zelk::Features::NonAssignable
{
public:
    enum UndoOrder : int32_t
    {
        Reverse = 0,
        Forward = 1,
    };

    BatchAction(FilterEditorOperations* form, State state, bool suspend_rendering, const UndoOrder& undo_order);
    BatchAction(const BatchAction& other);
    ~BatchAction() override = default;

    bool redo() override;
    bool undo() override;
    bool is_empty() const override;
    BatchAction* clone() const override { return new BatchAction(*this); }

    // Stores a clone of a sub-action unless it is empty; refused once the batch has run.
    void add(const BaseAction& action);
    uint64_t get_count() const { return m_actions.size(); }
    const BaseAction& get_action(uint64_t index) const { return *m_actions.at(index); }

protected:
    FilterEditorOperations* get_form() const { return m_form; }

private:
    template <class Body>
    void run(Body&& body);
    void show_errors();

    FilterEditorOperations* m_form;
    std::vector<std::unique_ptr<BaseAction>> m_actions;
    bool m_suspend_rendering;
    bool m_executed = false;
    UndoOrder m_undo_order;
};

} // namespace PVN
