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

class ApplicationResources;
class ServicesHost;

// Each takes the application's services or resources, null for a panel shown on its own (no markers, the
// button's plain face, the image id as its caption).
Controls::Utils::SwatchMarkers application_swatch_markers(ServicesHost* services);
// The image-menu button's pictures from the resources folder.
void set_map_button_images(Controls::MappableControl& control, ServicesHost* services);
// The image's caption for a non-empty image id, else an empty caption.
void set_map_source_caption(Controls::MappableControl& control, const std::wstring& image_id,
                            ApplicationResources* resources);

} // namespace PVN
