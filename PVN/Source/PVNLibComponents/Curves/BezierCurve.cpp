// Bezier curve: the curve the user draws, a chain of quadratic segments through control points with handles.
// It has no inputs; its shape is the property "Curve", stored in filter files and in curve presets (it takes
// no part in the component defaults).
#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Core/Property.h"
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/CurveControlSamplingSource.h"
#include "PVNLib/Graph/PointCurve.h"

#include "Zelk_Core/Exception.h"

namespace PVNLib
{

class BezierCurve : public CurveFrame<BezierCurve>
{
public:
    BezierCurve(ComponentManager* manager, const ComponentCreateParams& params) : CurveFrame(manager, params)
    {
        construct([&] {
            CurveDefinition definition = m_curve.get_definition();
            definition.set_control_points(CurveControlSamplingSource::make_default_definition().get_control_points());
            m_curve.set_definition(definition);
        });
    }

    ~BezierCurve() override { prepare_destruction(); }

    // The point curve first; the component is released even when that fails, and the first error follows.
    void release() override
    {
        Zelk::DeferredException deferred;
        deferred.run([&] { m_curve.release(); });
        deferred.run([&] { Curve::release(); });
        deferred.raise_if_any();
    }

    void get_properties(PropertiesList& properties, uint32_t interface_mask) const override
    {
        Curve::get_properties(properties, interface_mask);
        if (has_property_interface(interface_mask, 1))
            properties.push_back(get_property(L"Curve", get_property_interface_id(interface_mask, 1)));
    }

    Property get_property(const std::wstring& name, uint32_t interface_id) const override
    {
        if (name != L"Curve")
            return Curve::get_property(name, interface_id);
        Property property(const_cast<BezierCurve&>(*this), L"Curve", L"Curve", PROPERTY_CURVE, 1, interface_id, false);
        property.set_curve(m_curve.get_definition());
        return property;
    }

    void set_property(const Property& property) override
    {
        if (property.get_name() != L"Curve")
        {
            Curve::set_property(property);
            return;
        }
        if (PointCurveBase::points_equal(property.get_curve(), m_curve.get_definition()))
            return;
        m_curve.set_definition(property.get_curve());
        notify_changed(nullptr);
    }

    void fetch(FetchItemHolder& holder) override
    {
        Curve::fetch(holder);
        read_curve(holder.get_item());
    }

    void store(StoreItemHolder& holder) const override
    {
        Curve::store(holder);
        m_curve.get_definition().store(holder.get_item());
    }

    void fetch_preset(FetchItemHolder& holder) override
    {
        Curve::fetch_preset(holder);
        read_curve(holder.get_item());
    }

    void store_preset(StoreItemHolder& holder) const override
    {
        Curve::store_preset(holder);
        m_curve.get_definition().store(holder.get_item());
    }

    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        m_curve.sample(record);
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"BezierCurve", L"Bezier Curve", L"Curves", PLACEMENT_CURVES, true,
                                    CLASS_TYPE_CURVE, CLASS_DOMAIN_NORMAL, 1, 1, 0, false);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description() { return {}; }

    static void create_component_schema(Serialization::Schema& item)
    {
        FilterComponent::create_component_schema(item);
        CurveDefinition::create_schema(item);
        get_class_interface_description().create_schema(item);
    }

    static void create_preset_schema(Serialization::Schema& item) { CurveDefinition::create_schema(item); }

    // The class keeps no defaults: the base refuses.
    static void create_defaults_schema(Serialization::Schema& item) { FilterComponent::create_defaults_schema(item); }

private:
    // A definition the reader refuses leaves the curve as it was.
    void read_curve(const Serialization::DataItem& item)
    {
        CurveDefinition definition;
        definition.fetch(item);
        m_curve.set_definition(definition);
        notify_changed(nullptr);
    }

    PointCurveQuadratic m_curve;
};

PVN_REGISTER_COMPONENT(BezierCurve)

} // namespace PVNLib
