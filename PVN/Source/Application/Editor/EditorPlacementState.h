// The form's memory of where its value dialogs were closed and its own random generator, which places the
// components made by a double click in the palette.
#pragma once

#include "Application/Panels/EditorDialogPlacement.h"
#include "Application/Panels/EditorLayout.h"

#include <cstdint>

namespace PVN
{

struct EditorPlacementState
{
    EditorDialogPlacement dialogs;
    std::uint32_t random_state = EditorLayout::seed_random_state();
};

} // namespace PVN
