// Runs one action (normally a batch) inside one update lock of the editor window, so that the window
// refreshes once after all of it.
#pragma once

#include "Application/Actions/BaseAction.h"

#include <memory>

namespace PVN
{

class FilterEditorOperations;

class SingleUIUpdateGuard : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    SingleUIUpdateGuard(FilterEditorOperations* form, State state);
    SingleUIUpdateGuard(const SingleUIUpdateGuard& other);
    ~SingleUIUpdateGuard() override = default;

    // Keeps a clone; refused when an action is already held.
    void set_action(const BaseAction& action);
    bool redo() override;
    bool undo() override;
    bool is_empty() const override;
    SingleUIUpdateGuard* clone() const override { return new SingleUIUpdateGuard(*this); }

private:
    BaseAction& get_action() const;
    template <class Step>
    void locked(Step&& step);

    FilterEditorOperations* m_form;
    std::unique_ptr<BaseAction> m_action;
};

} // namespace PVN
