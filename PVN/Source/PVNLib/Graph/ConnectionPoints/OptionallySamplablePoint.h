// What a bool and an unsigned point share: they take a map only with the samplable flag (0x10), set at
// construction; without it a map class is incompatible and the point never has a samplable source.
#pragma once

#include "PVNLib/Graph/ConnectionPoint.h"

namespace PVNLib
{

class OptionallySamplablePoint : public ConnectionPoint
{
public:
    void dispose() override {}
    Map* get_map() const override;
    SamplableComponent* get_samplable_component() const override;
    int32_t check_class_connection(const ClassInfo& info) const override;
    bool has_samplable_source() const override;
    bool has_connected_component() const override;

    bool is_samplable() const { return m_is_samplable; }

protected:
    OptionallySamplablePoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption,
                             uint32_t type, uint32_t flags, uint32_t group_interface, RenderableComponent* owner);

    bool m_is_samplable = false;
};

} // namespace PVNLib
