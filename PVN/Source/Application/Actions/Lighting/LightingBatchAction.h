// A lighting settings change and a lighting selection change as one step, applied while the lighting
// panel holds its refresh; undone last first.
#pragma once

#include "Application/Actions/BatchAction.h"

namespace PVN
{

class LightingBatchAction : public BatchAction
{
public:
    LightingBatchAction(FilterEditorOperations* form, State state);
    LightingBatchAction(const LightingBatchAction& other) = default;

    bool redo() override;
    bool undo() override;
    LightingBatchAction* clone() const override { return new LightingBatchAction(*this); }

private:
    template <class Step>
    bool bracketed(Step&& step);
};

} // namespace PVN
