// Input offering a choice among named entries, selected by a stored index or by a control through the list
// remapping; a map list (flag 0x10) also accepts a map.
#pragma once

#include "PVNLib/Graph/ConnectionPoints/StringListConnectionPoint.h"

namespace PVNLib
{

class ListConnectionPoint : public StringListConnectionPoint, public virtual Zelk::Features::NonCopyable
{
public:
    ListConnectionPoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption, uint32_t type,
                        uint32_t flags, uint32_t group_interface, RenderableComponent* owner);
    ~ListConnectionPoint() override;

    void dispose() override {}

    bool has_extended_values() const override { return m_is_map; }
    Map* get_map() const override;
    SamplableComponent* get_samplable_component() const override;
    bool can_take_control_value() const override { return true; }
    void set_value_from_control(const ControlComponent& control) override;

    int32_t check_class_connection(const ClassInfo& info) const override;
    bool has_samplable_source() const override;
    bool has_connected_component() const override;
    void connected_control_value_changed(const ControlComponent& control, bool force) override;

    std::wstring get_remapper_target_name() const override { return m_is_map ? L"Map List" : L"List"; }
    SensibleConnections get_sensible_connections() const override;

protected:
    Property get_own_property(const std::wstring& name, uint32_t interface_id) const override;

private:
    bool m_is_map = false;
};

} // namespace PVNLib
