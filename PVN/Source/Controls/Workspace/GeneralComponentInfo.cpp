#include "Controls/Workspace/GeneralComponentInfo.h"

#include "Controls/Workspace/InfoArea.h"

#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace Controls
{

GeneralComponentInfo::GeneralComponentInfo(FilterEditor* owner, PVNLib::FilterComponent& component)
    : FilterItemInfo(owner), m_component(component)
{
}

const PVNLib::FilterItem* GeneralComponentInfo::get_filter_item() const
{
    return &m_component;
}

PVNLib::FilterItem* GeneralComponentInfo::get_filter_item()
{
    return &m_component;
}

FilterEditorItemData::Point GeneralComponentInfo::get_info_area_position(const InfoArea& area) const
{
    const Point position = get_position();
    double y = double(position.y) + get_height() + 7;
    for (const auto& entry : get_info_areas())
    {
        if (entry.get() == &area)
            return {position.x, y};
        y += entry->get_height() + 7;
    }
    throw Zelk::ArgumentError(Zelk::Strings::format(L"Info area '%ls' could not be found in component info '%ls'(%ls).",
                                                    area.get_name().c_str(), m_component.get_name().c_str(),
                                                    Zelk::describe_object(&m_component).c_str()));
}

} // namespace Controls
