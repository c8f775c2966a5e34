// The number of pastes that shifts the next paste, before and after; chained to its neighbours.
#pragma once

#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

// A class rather than an alias, so that a class derived from it names its base by this name.
class PasteOffsetChangeAction : public ValueChangeAction<int32_t, &FilterEditorOperations::set_paste_offset,
                                                         ValueActionRules{ValueChain::Chained}>
{
public:
    using ValueChangeAction::ValueChangeAction;
    PasteOffsetChangeAction* clone() const override { return new PasteOffsetChangeAction(*this); }
};

} // namespace PVN
