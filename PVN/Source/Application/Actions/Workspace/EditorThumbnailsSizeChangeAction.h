// The workspace thumbnail size (0 small, 1 medium, 2 large) before and after a change.
#pragma once

#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

using EditorThumbnailsSizeChangeAction = ValueChangeAction<int32_t, &FilterEditorOperations::set_thumbnails_size>;

} // namespace PVN
