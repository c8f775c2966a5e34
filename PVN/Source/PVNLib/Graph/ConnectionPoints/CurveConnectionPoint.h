// Input of a function of one variable. A required point (flag 0x8) takes a connected curve component or,
// while nothing is connected, a "DefaultCurve" service component it creates. A non-required point offers curve
// presets by name ("Linear" first) and yields the component manager's shared curve of the selected one; a
// connected curve or curve control replaces the selection, a numeric control selects through the list
// remapping.
#pragma once

#include "PVNLib/Graph/ConnectionPoints/StringListConnectionPoint.h"

namespace PVNLib
{

class CurveConnectionPoint : public StringListConnectionPoint, public virtual Zelk::Features::NonCopyable
{
public:
    CurveConnectionPoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption,
                         uint32_t type, uint32_t flags, uint32_t group_interface, RenderableComponent* owner);
    ~CurveConnectionPoint() override;

    void release() override;
    void dispose() override;

    Curve* get_curve() const override;
    SamplableComponent* get_samplable_component() const override;

    int32_t check_class_connection(const ClassInfo& info) const override;
    bool has_samplable_source() const override;
    bool has_connected_component() const override;
    Perks get_connected_component_perks(PerksMemo& memo) const override;
    void connected_control_value_changed(const ControlComponent& control, bool force) override;

    void add_string(const std::wstring& text) override;
    std::wstring get_remapper_target_name() const override;
    SensibleConnections get_sensible_connections() const override;

    bool has_default_curve() const { return m_default_curve != nullptr; }
    RenderableComponent* get_default_curve() const { return m_default_curve; }
    uint32_t get_stored_value() const { return get_stored_index(); }
    // The component manager's shared curve of the preset at the index, held for this point.
    Curve* get_preset_curve(uint32_t index) const;

protected:
    void on_proxy_control_changed() override;
    void on_visibility_changed() override;

    bool offers_strings() const override { return !m_is_required; }
    void check_list_use(ListUse use) const override;
    Property get_own_property(const std::wstring& name, uint32_t interface_id) const override;
    std::vector<ListItem> make_list_items() const override;

private:
    void create_default_curve();
    // Undoes a failed construction: release, then dispose.
    void abandon_construction();

    RenderableComponent* m_default_curve = nullptr;
    bool m_is_required = false;
    bool m_initially_self_supplied = false;
};

} // namespace PVNLib
