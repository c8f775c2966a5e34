// Several curve actions as one step: redone first to last, undone last to first, the messages their
// runs recorded shown over the curve editor afterwards. It does not suspend rendering.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Actions/Curves/CurveEditorOperations.h"

#include <memory>
#include <vector>

namespace PVN
{

class CurveEditorBatchAction : public BaseAction, public virtual Zelk::Features::NonAssignable
{
public:
    CurveEditorBatchAction(CurveEditorOperations* form, State state);
    CurveEditorBatchAction(const CurveEditorBatchAction& other);

    void add(const BaseAction& action);
    bool redo() override;
    bool undo() override;
    bool is_empty() const override;
    CurveEditorBatchAction* clone() const override { return new CurveEditorBatchAction(*this); }

private:
    CurveEditorOperations* m_form;
    std::vector<std::unique_ptr<BaseAction>> m_actions;
    bool m_executed = false;
};

} // namespace PVN
