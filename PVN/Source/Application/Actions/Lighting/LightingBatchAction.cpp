#include "Application/Actions/Lighting/LightingBatchAction.h"

#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

LightingBatchAction::LightingBatchAction(FilterEditorOperations* form, State state)
    : BatchAction(form, state, false, Reverse)
{
}

template <class Step>
bool LightingBatchAction::bracketed(Step&& step)
{
    get_form()->begin_lighting_update();
    bool result = false;
    try
    {
        result = step();
    }
    catch (...)
    {
        get_form()->end_lighting_update();
        throw;
    }
    get_form()->end_lighting_update();
    return result;
}

bool LightingBatchAction::redo()
{
    return bracketed([&] { return BatchAction::redo(); });
}

bool LightingBatchAction::undo()
{
    return bracketed([&] { return BatchAction::undo(); });
}

} // namespace PVN
