// The warning sign shown in place of a required input that has no source: a red disc with an exclamation
// mark cut out of it, on a white ("Warning") or a transparent ("TransparentWarning") background. Required colour
// and greyscale inputs create them in their component manager as placeholders; service instances only.
#pragma once

#include "PVNLib/Graph/Map.h"

#include <memory>

namespace PVNLib
{

// A rectangle with rounded corners and a soft edge; top is the smaller y.
struct RoundedRectangle
{
    double soft_edge = 0.0;
    double radius = 0.0;
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    // Sets the corner radius to half the smaller side and the soft edge to a fifth of it.
    void round_corners();
    // 0 outside, 1 inside deeper than the soft edge, the depth over the soft edge in between.
    double get_coverage(double x, double y) const;
};

class WarningComponentBase : public Map, public virtual Zelk::Features::NonCopyable
{
public:
    // ArgumentError "Only service instance for component %ls can be created." unless the creation parameters
    // ask for a service instance.
    WarningComponentBase(ComponentManager* manager, const ComponentCreateParams& params);
    ~WarningComponentBase() override;

    void release() override;
    void dispose() override {}
    Perks get_own_perks() const override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    bool can_generate_bounds(const MapBound& bound) const override { return true; }
    bool generate_bound() const override { return true; }

    // Lays the sign out around the centre (sample units) and declares its bound.
    void set_geometry(double center_x, double center_y);
    double get_outer_radius() const { return m_outer_radius; }
    double get_inner_radius() const { return m_inner_radius; }

protected:
    void sample_sign(SampleRecord& record, const double background[4]) const;

private:
    double m_center[2] = {0.0, 0.0};
    double m_outer_radius = 0.0;
    double m_outer_radius2 = 0.0;
    double m_inner_radius = 0.0;
    double m_inner_radius2 = 0.0;
    std::unique_ptr<RoundedRectangle> m_bar;
    std::unique_ptr<RoundedRectangle> m_dot;
};

class WarningComponent : public WarningComponentBase, public virtual Zelk::Features::NonCopyable
{
public:
    WarningComponent(ComponentManager* manager, const ComponentCreateParams& params);
    ~WarningComponent() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();
    // A warning sign is never stored: the registrar calls these only for a class kind that stores items.
    static void create_component_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item);
};

class WarningComponentTransparent : public WarningComponentBase, public virtual Zelk::Features::NonCopyable
{
public:
    WarningComponentTransparent(ComponentManager* manager, const ComponentCreateParams& params);
    ~WarningComponentTransparent() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();
    // A warning sign is never stored: the registrar calls these only for a class kind that stores items.
    static void create_component_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item);
};

} // namespace PVNLib
