// The export channel the preview shows and the channels it renders, before and after a change. An undo
// chain stops in front of it, so it is undone only by its own step.
#pragma once

#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

// The channel shown, the mask of the channels rendered.
using RenderExportChannelsChangeAction =
    ValueChangeAction<std::tuple<uint64_t, uint64_t>, &FilterEditorOperations::show_channels,
                      ValueActionRules{ValueChain::Barrier}>;

} // namespace PVN
