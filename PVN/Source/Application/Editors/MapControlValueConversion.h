// The map controls of the control library hold their own copies of the filter model's map values;
// these conversions carry a value to a control and the control's value back.
#pragma once

#include "Controls/Widgets/MapControlValues.h"
#include "PVNLib/Core/ControlValues.h"

namespace PVN
{

Controls::MapImagePlacement to_control_placement(const PVNLib::ImagePlacement& placement);
PVNLib::ImagePlacement to_model_placement(const Controls::MapImagePlacement& placement);
Controls::MapControlImageSettings to_control_settings(const PVNLib::MapControlImageSettings& settings);
PVNLib::MapControlImageSettings to_model_settings(const Controls::MapControlImageSettings& settings);
Controls::ColorMapControlValue to_control_value(const PVNLib::ColorMapControlValue& value);
PVNLib::ColorMapControlValue to_model_value(const Controls::ColorMapControlValue& value);
Controls::GrayscaleMapControlValue to_control_value(const PVNLib::GrayscaleMapControlValue& value);
PVNLib::GrayscaleMapControlValue to_model_value(const Controls::GrayscaleMapControlValue& value);

} // namespace PVN
