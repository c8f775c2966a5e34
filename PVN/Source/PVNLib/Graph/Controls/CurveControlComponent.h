// The curve control: a hand-drawn curve held and sampled by its "CurveControlSamplingSource" service curve,
// which the control hands out to the points it drives. Inside a group, a curve connected to the group's input
// replaces the drawn one.
#pragma once

#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"

namespace PVNLib
{

// A forward declaration is enough here because the header uses the type only through a pointer and
// a reference.
class CurveControlSamplingSource;

// Copying is barred because two controls would then hold the same source pointer, and each would
// ask the manager to remove that component.
class CurveControlComponent : public ControlComponent, public virtual Zelk::Features::NonCopyable
{
public:
    CurveControlComponent(ComponentManager* manager, const ComponentCreateParams& params);
    // Calls prepare_destruction() from this class, where virtual calls still reach the overrides
    // below; from the base destructor they would not.
    ~CurveControlComponent() override;

    void release() override;
    void dispose() override;
    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    // Stays true after release as well, although get_samplable_source() throws by then.
    bool has_samplable_source() const override { return true; }
    void fetch_preset(FetchItemHolder& holder) override;
    void store_preset(StoreItemHolder& holder) const override;
    void store_preset_value(StoreItemHolder& holder, const Property& value) const override;
    Property read_preset_value(const Serialization::DataItem& item) const override;
    RenderableComponent* get_samplable_source() override;
    const RenderableComponent* get_samplable_source() const override;
    uint32_t get_control_type() const override { return CONTROL_CURVE; }
    // StateError "Sampling source is not initialized" after release.
    Curve* get_curve() const override;
    // The bodies of the five remapped getters come from a single macro in the .cpp file.
    bool get_remapped_bool(const ConnectionPoint& point) const override;
    uint32_t get_remapped_unsigned(const ConnectionPoint& point) const override;
    double get_remapped_real(const ConnectionPoint& point) const override;
    double get_remapped_value(const ConnectionPoint& point) const override;
    RGBAColor get_remapped_color(const ConnectionPoint& point) const override;
    void on_proxy_changed() override;

    CurveControlSamplingSource& get_sampling_source() const;

    static const ClassInfo& get_class_info_static();
    // Matches the empty description that the constructor passes to the base class.
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item) {}

private:
    // Shared by fetch() and fetch_preset(), since both keep the curve in the item in the same
    // form.
    void read_curve(const Serialization::DataItem& item);
    void delete_sampling_source();

    // Obtained from the manager and removed through it by name, never deleted directly. Null
    // before creation and after release() or dispose().
    CurveControlSamplingSource* m_sampling_source = nullptr;
};

} // namespace PVNLib
