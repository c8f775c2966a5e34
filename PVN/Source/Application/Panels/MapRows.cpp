#include "Application/Panels/MapRows.h"

#include "Application/Startup/LocalApplication.h"

#include "Controls/Widgets/MappableControl.h"

#include <algorithm>
#include <filesystem>

namespace PVN
{

Controls::Utils::SwatchMarkers application_swatch_markers()
{
    Controls::Utils::SwatchMarkers markers;
    if (LocalApplication::has_instance())
    {
        const ControlImages::ControlBitmaps bitmaps = LocalApplication::get_instance().get_control_bitmaps();
        std::copy(bitmaps.begin(), bitmaps.end(), markers.markers);
    }
    return markers;
}

void set_map_button_images(Controls::MappableControl& control)
{
    if (!LocalApplication::has_instance())
        return;
    LocalApplication& application = LocalApplication::get_instance();
    const std::wstring image = application.get_resource_path(L"InputImageMenu.bmp");
    // Until the program ships the picture the button keeps its plain face.
    if (!std::filesystem::exists(std::filesystem::path(image)))
        return;
    control.set_button_image(image);
    control.set_button_disabled_image(application.get_resource_path(L"InputImageMenuDisabled.png"));
}

void set_map_source_caption(Controls::MappableControl& control, const std::wstring& image_id)
{
    if (image_id.empty())
        control.set_source_text(std::wstring());
    else if (LocalApplication::has_instance())
        control.set_source_text(LocalApplication::get_instance().get_image_display_name(image_id));
    else
        control.set_source_text(image_id);
}

} // namespace PVN
