// What the settings panels' map rows share: the application's swatch markers, the image-menu button's
// pictures and the caption of an input image.
#pragma once

#include "Controls/Widgets/ColorSwatches.h"

#include <string>

namespace Controls
{
class MappableControl;
} // namespace Controls

namespace PVN
{

Controls::Utils::SwatchMarkers application_swatch_markers();
// The image-menu button's pictures from the resources folder.
void set_map_button_images(Controls::MappableControl& control);
// The image's caption for a non-empty image id, else an empty caption.
void set_map_source_caption(Controls::MappableControl& control, const std::wstring& image_id);

} // namespace PVN
