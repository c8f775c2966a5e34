#include "Controls/Workspace/FilterItemInfo.h"

#include "Controls/Workspace/ComponentInfoArea.h"
#include "Controls/Workspace/ConnectionPointInfo.h"
#include "Controls/Workspace/ConnectionPointInfoArea.h"
#include "Controls/Workspace/GeneralComponentInfo.h"
#include "Controls/Workspace/GroupWarningInfoArea.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace Controls
{

FilterItemInfo::FilterItemInfo(FilterEditor* owner) : FilterEditorItemData(owner)
{
}

FilterItemInfo::~FilterItemInfo()
{
    // Areas first, front to back, each giving its shadow back while the owner still stands.
    for (auto& area : m_areas)
        area.reset();
}

void FilterItemInfo::invalidate(double previous_scale, double new_scale)
{
    FilterEditorItemData::invalidate(previous_scale, new_scale);
    for (auto& area : m_areas)
        area->invalidate(previous_scale, new_scale);
}

FilterEditorItemData::Point FilterItemInfo::get_connector_origin_in_view(const WorkspaceView& view) const
{
    return workspace_to_screen(get_connector_origin(), view);
}

InfoArea& FilterItemInfo::get_info_area(uint32_t index) const
{
    if (index == 0 || index > m_areas.size())
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid info area index %u.", index));
    return *m_areas[index - 1];
}

InfoArea& FilterItemInfo::add_info_area(const InfoAreaDescriptor& descriptor, bool at_front)
{
    std::unique_ptr<InfoArea> area;
    if (dynamic_cast<GeneralComponentInfo*>(this) != nullptr)
    {
        if (descriptor.type == 2 || descriptor.type == 3)
            area = std::make_unique<GroupWarningInfoArea>(*this, descriptor);
        else
            area = std::make_unique<ComponentInfoArea>(*this, descriptor);
    }
    else if (dynamic_cast<ConnectionPointInfo*>(this) != nullptr)
        area = std::make_unique<ConnectionPointInfoArea>(*this, descriptor);
    else
        throw Zelk::StateError(
            Zelk::Strings::format(L"Unexpected info area owner type %ls.", Zelk::describe_object(this).c_str()));
    InfoArea& result = *area;
    if (at_front)
        m_areas.insert(m_areas.begin(), std::move(area));
    else
        m_areas.push_back(std::move(area));
    return result;
}

uint32_t FilterItemInfo::find_info_area(const std::wstring& name) const
{
    for (size_t index = 0; index < m_areas.size(); ++index)
        if (m_areas[index]->get_name() == name)
            return static_cast<uint32_t>(index + 1);
    return 0;
}

void FilterItemInfo::remove_info_area(uint32_t index)
{
    get_info_area(index);
    m_areas.erase(m_areas.begin() + (index - 1));
}

void FilterItemInfo::set_info_area(uint32_t index, const InfoAreaDescriptor& descriptor)
{
    InfoArea& area = get_info_area(index);
    area.set_name(descriptor.name);
    area.set_kind(descriptor.kind);
    area.mark_dirty();
}

void FilterItemInfo::select_info_area(uint32_t index, bool selected)
{
    get_info_area(index).set_selected(selected);
}

uint32_t FilterItemInfo::index_of(const InfoArea& area) const
{
    for (size_t index = 0; index < m_areas.size(); ++index)
        if (m_areas[index].get() == &area)
            return static_cast<uint32_t>(index + 1);
    return 0;
}

} // namespace Controls
