#include "Application/Editors/MapControlValueConversion.h"

namespace PVN
{

Controls::MapImagePlacement to_control_placement(const PVNLib::ImagePlacement& placement)
{
    return {placement.get_horizontal_anchor(), placement.get_vertical_anchor(), placement.get_placement_mode(),
            placement.get_tiling_mode()};
}

PVNLib::ImagePlacement to_model_placement(const Controls::MapImagePlacement& placement)
{
    return {placement.horizontal_anchor, placement.vertical_anchor, placement.placement_mode, placement.tiling_mode};
}

Controls::MapControlImageSettings to_control_settings(const PVNLib::MapControlImageSettings& settings)
{
    return {settings.is_external_images_enabled(), settings.get_input_image(), settings.is_hdr_enabled(),
            to_control_placement(settings.get_placement())};
}

PVNLib::MapControlImageSettings to_model_settings(const Controls::MapControlImageSettings& settings)
{
    return {settings.external_images_mode, settings.image_name, settings.hdr, to_model_placement(settings.placement)};
}

Controls::ColorMapControlValue to_control_value(const PVNLib::ColorMapControlValue& value)
{
    const PVNLib::RGBAColor& color = value.get_color();
    return {to_control_settings(value.get_settings()), {color.r, color.g, color.b, color.a}, value.is_alpha_enabled()};
}

PVNLib::ColorMapControlValue to_model_value(const Controls::ColorMapControlValue& value)
{
    PVNLib::ColorMapControlValue model;
    model.assign(to_model_settings(value.settings));
    model.set_alpha_enabled(value.alpha_enabled);
    model.set_color(value.color.red, value.color.green, value.color.blue, value.color.alpha);
    return model;
}

Controls::GrayscaleMapControlValue to_control_value(const PVNLib::GrayscaleMapControlValue& value)
{
    return {to_control_settings(value.get_settings()), value.get_value()};
}

PVNLib::GrayscaleMapControlValue to_model_value(const Controls::GrayscaleMapControlValue& value)
{
    PVNLib::GrayscaleMapControlValue model;
    model.assign(to_model_settings(value.settings));
    model.set_value(value.gray);
    return model;
}

} // namespace PVN
