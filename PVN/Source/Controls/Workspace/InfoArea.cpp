#include "Controls/Workspace/InfoArea.h"

#include "Controls/MaskedBitmap.h"
#include "Controls/Workspace/InfoAreaRendering.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace Controls
{

InfoArea::InfoArea(FilterItemInfo& owner, const InfoAreaDescriptor& descriptor)
    : FilterEditorItemData(owner.get_owner()), m_owner_info(owner), m_descriptor(descriptor)
{
}

const PVNLib::FilterItem* InfoArea::get_filter_item() const
{
    return static_cast<const FilterItemInfo&>(m_owner_info).get_filter_item();
}

PVNLib::FilterItem* InfoArea::get_filter_item()
{
    return m_owner_info.get_filter_item();
}

GeneralComponentInfo* InfoArea::get_component_info()
{
    return m_owner_info.get_component_info();
}

FilterEditorItemData::Point InfoArea::get_position() const
{
    return m_owner_info.get_info_area_position(*this);
}

bool InfoArea::is_visible(const WorkspaceView&) const
{
    return m_owner_info.is_info_area_visible(*this);
}

bool InfoArea::is_hittable(const WorkspaceView&) const
{
    return m_owner_info.is_info_area_visible(*this);
}

uint32_t InfoArea::get_info_area_index() const
{
    const uint32_t index = m_owner_info.index_of(*this);
    if (index == 0)
        throw Zelk::StateError(Zelk::Strings::format(L"Info area '%ls' could not be found in filter item info %p(%ls).",
                                                     m_descriptor.name.c_str(), static_cast<const void*>(&m_owner_info),
                                                     Zelk::describe_object(&m_owner_info).c_str()));
    return index;
}

void InfoArea::set_name(const std::wstring& name)
{
    m_descriptor.name = name;
    mark_dirty();
}

void InfoArea::set_kind(int32_t kind)
{
    m_descriptor.kind = kind;
    mark_dirty();
}

void InfoArea::set_type(int32_t type)
{
    m_descriptor.type = type;
    mark_dirty();
}

void InfoArea::set_descriptor(const InfoAreaDescriptor& descriptor)
{
    m_descriptor = descriptor;
    mark_dirty();
}

} // namespace Controls
