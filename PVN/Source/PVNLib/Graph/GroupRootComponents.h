// The inner result components of map and curve groups: whatever feeds their "Source" input is the output
// of the group they sit in. Also the naming helpers that both group kinds share.
#pragma once

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ComponentPerks.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/Map.h"

#include "Zelk_Core/Languages.h"

#include <string>

namespace PVNLib
{

class ClassInfo;
class TheComponentDispatcher;

class MapGroupRootComponent : public Map, public virtual Zelk::Features::NonCopyable
{
public:
    MapGroupRootComponent(ComponentManager* manager, const ComponentCreateParams& params);
    ~MapGroupRootComponent() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    // Tells the group the root belongs to, so that a change inside reaches the group's consumers.
    void propagate_change(ConnectionPoint* point) override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item) {}

private:
    Map* m_source = nullptr;
};

class CurveGroupRootComponent : public Curve, public virtual Zelk::Features::NonCopyable
{
public:
    CurveGroupRootComponent(ComponentManager* manager, const ComponentCreateParams& params);
    ~CurveGroupRootComponent() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void propagate_change(ConnectionPoint* point) override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item) {}

private:
    Curve* m_source = nullptr;
};

// ---- Naming and perks shared by the group components ----

// The class display name, followed by " 'name'" when the group class has a non-empty name.
std::wstring make_group_display_name(const ClassInfo& info, const Zelk::LocalizedString& name);
// The "Name" property of a group: the localized name of its class.
Property make_group_name_property(IPropertyNotifier& notifier, const Zelk::LocalizedString& name,
                                  uint32_t interface_id);
// Gives the group class a new name by replacing its definition with a renamed copy, so every instance
// of the class shows it.
void rename_group_class(TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                        const Zelk::LocalizedString& name);
// Flag by flag: a flag set in either set of perks.
Perks merge_perks(const Perks& own, const Perks& other);

} // namespace PVNLib
