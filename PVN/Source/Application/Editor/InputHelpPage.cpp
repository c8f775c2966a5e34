#include "Application/Editor/InputHelpPage.h"

#include "PVNLib/Graph/ConnectionPoints/ColorConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/CurveConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/GrayscaleConnectionPoint.h"

#include <algorithm>

namespace PVN
{

namespace
{

std::wstring kind_caption(const PVNLib::ConnectionPoint& point)
{
    if (!point.is_required())
        return point.get_remapper_target_name();
    if (const auto* color = dynamic_cast<const PVNLib::ColorConnectionPoint*>(&point))
        return color->is_hdr() ? L"HDR Color" : L"Color";
    if (const auto* grayscale = dynamic_cast<const PVNLib::GrayscaleConnectionPoint*>(&point))
        return grayscale->is_hdr() ? L"Value" : L"Slider";
    if (dynamic_cast<const PVNLib::CurveConnectionPoint*>(&point) != nullptr)
        return L"List";
    return point.get_remapper_target_name();
}

} // namespace

std::wstring input_help_page(const PVNLib::ConnectionPoint& point)
{
    std::wstring page = kind_caption(point);
    std::erase(page, L' ');
    return page;
}

} // namespace PVN
