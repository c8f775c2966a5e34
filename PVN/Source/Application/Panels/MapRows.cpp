/*
 * Supplies the application-dependent parts of a map row: the swatch markers, the two faces of the
 * image-menu button and the input image's caption. The functions keep no state between calls.
 */
#include "Application/Panels/MapRows.h"

#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/MappableControl.h"

#include <algorithm>
#include <array>

namespace PVN
{

Controls::Utils::SwatchMarkers application_swatch_markers(ServicesHost* services)
{
    Controls::Utils::SwatchMarkers markers;
    if (services != nullptr)
    {
        // The array fixes the number of entries copied at 12, so markers.markers needs room for
        // that many.
        const std::array<const Controls::MaskedBitmap*, 12> bitmaps = services->get_control_bitmaps();
        std::copy(bitmaps.begin(), bitmaps.end(), markers.markers);
    }
    return markers;
}

void set_map_button_images(Controls::MappableControl& control, ServicesHost* services)
{
    if (services == nullptr)
        return;
    control.set_button_image(services->get_resource_path(L"InputImageMenu.bmp"));
    control.set_button_disabled_image(services->get_resource_path(L"InputImageMenuDisabled.png"));
}

void set_map_source_caption(Controls::MappableControl& control, const std::wstring& image_id,
                            ApplicationResources* resources)
{
    // The empty id is tested first, so a row without an image never asks the resources for a
    // display name.
    if (image_id.empty())
        control.set_source_text(std::wstring());
    else if (resources != nullptr)
        control.set_source_text(resources->get_image_display_name(image_id));
    else
        control.set_source_text(image_id);
}

} // namespace PVN
