#include "Application/Panels/ConnectionRowText.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/CurveGroup.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/MapGroup.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

using Zelk::Strings::format;

std::wstring get_connected_component_caption(const PVNLib::FilterItem& item)
{
    const PVNLib::ClassInfo& info = item.get_class_info();
    const PVNLib::ComponentManager* manager = item.get_component_manager();
    if (manager == nullptr)
        return info.get_display_name();
    const std::wstring name =
        manager->get_component_dispatcher().get_custom_class(info.get_class_name()).get_display_name().get_value();
    return name.empty() ? info.get_display_name() : format(L"'%ls'", name.c_str());
}

std::wstring connected_component_text(const PVNLib::Property& property)
{
    const PVNLib::FilterItem* item = property.get_item_reference();
    if (item == nullptr)
        throw Zelk::StateError(format(L"Empty connected component in property '%ls'.", property.get_name().c_str()));
    if (dynamic_cast<const PVNLib::ControlComponent*>(item) != nullptr)
    {
        std::wstring name = PVNLib::ControlComponent::get_name_property(*item).get_localized_string().get_value();
        if (name.empty())
            name = L"Untitled";
        return format(L"Controlled by %ls", name.c_str());
    }
    const PVNLib::ClassInfo& info = item->get_class_info();
    const bool group = dynamic_cast<const PVNLib::MapGroup*>(item) != nullptr ||
                       dynamic_cast<const PVNLib::CurveGroup*>(item) != nullptr;
    const auto caption = [&] { return group ? get_connected_component_caption(*item) : info.get_display_name(); };
    switch (info.get_class_type())
    {
    case PVNLib::CLASS_TYPE_MAP:
        return format(L"Mapped with %ls", caption().c_str());
    case PVNLib::CLASS_TYPE_CURVE:
    case PVNLib::CLASS_TYPE_VALUE:
        return format(L"Supplied by %ls", caption().c_str());
    case PVNLib::CLASS_TYPE_NON_RENDERABLE:
        return L"Non-renderable component";
    default:
        return L"";
    }
}

} // namespace PVN
