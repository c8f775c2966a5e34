// Whether a preset brings another built-in picture than the one a document shows. Only in standalone mode (the
// host editor supplies the picture otherwise), and only from a built-in picture to a different built-in picture:
// an empty id (a render that no preset has set yet) would be opened as a file named "" and fail, and an id that
// names a file would let a filter's preset open any file.
#pragma once

#include "PVNLib/Filters/StandardImages.h"

#include <string>

namespace PVN::PresetPictureRule
{

inline bool needs_other_picture(bool local, const std::wstring& shown, const std::wstring& preset)
{
    return local && !shown.empty() && is_standard_image(shown) && !preset.empty() && is_standard_image(preset) &&
           preset != shown;
}

} // namespace PVN::PresetPictureRule
