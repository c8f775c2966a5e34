/*
 * Samples either its own point curve or a connected curve, which takes precedence while set. The
 * component is built with an empty interface description, so the connected curve is not one of its
 * inputs. The overrides for perks, graph flow, component collection and the bitmap test therefore
 * each add it by hand to what the base class reports.
 */
#include "PVNLib/Graph/CurveControlSamplingSource.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/GraphView.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVNLib
{

CurveControlSamplingSource::CurveControlSamplingSource(ComponentManager* manager, const ComponentCreateParams& params)
    : Curve(manager, params, ComponentInterfaceDescription())
{
    if (!params.is_service())
    {
        // Taken before release(), while the object is still intact, because the message below
        // needs it.
        const std::wstring reference = Zelk::describe_object(this);
        try
        {
            // The destructor of this class does not run when its constructor throws, so the
            // cleanup is done here. Errors from it are swallowed so that the caller gets the
            // ArgumentError.
            release();
        }
        catch (...)
        {
        }
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Only service instance of component %ls can be created.", reference.c_str()));
    }
    m_point_curve.set_definition(make_default_definition());
}

CurveControlSamplingSource::~CurveControlSamplingSource()
{
    prepare_destruction();
}

CurveDefinition CurveControlSamplingSource::make_default_definition()
{
    // The end handles are horizontal (slope 0) and the middle one has slope -0.375 / -0.125 = 3,
    // so the curve is flat at both ends and steep at (0.5, 0.5).
    const struct
    {
        double x;
        double y;
        CurveVector handle;
    } points[] = {{0.0, 0.0, {-0.25, 0.0}}, {0.5, 0.5, {-0.125, -0.375}}, {1.0, 1.0, {-0.25, 0.0}}};
    CurveDefinition definition;
    std::vector<ControlPoint> control_points;
    for (const auto& point : points)
    {
        ControlPoint control_point(Symmetrical, point.x, point.y);
        control_point.set_symmetrical_handle(point.handle, true);
        control_points.push_back(control_point);
    }
    definition.set_control_points(control_points);
    return definition;
}

void CurveControlSamplingSource::release()
{
    // Both releases run even if the first one throws; the error is raised only afterwards.
    Zelk::DeferredException deferred;
    deferred.run([&] { m_point_curve.release(); });
    deferred.run([&] { Curve::release(); });
    deferred.raise_if_any();
}

void CurveControlSamplingSource::set_control_points(const CurveDefinition& definition)
{
    // Setting equal points again leaves the definition alone and sends no notification.
    if (PointCurveBase::points_equal(m_point_curve.get_definition(), definition))
        return;
    m_point_curve.set_definition(definition);
    notify_changed(nullptr);
}

void CurveControlSamplingSource::set_connected_curve(Curve* curve)
{
    // The pointer is not owned and nothing here clears it, so the caller must pass null before the
    // curve is destroyed. Unlike set_control_points, this notifies even when the value is
    // unchanged.
    m_connected_curve = curve;
    notify_changed(nullptr);
}

Perks CurveControlSamplingSource::collect_perks(PerksMemo& memo) const
{
    Perks perks = get_own_perks();
    if (m_connected_curve == nullptr)
        return perks;
    const Perks& connected = m_connected_curve->get_perks(memo);
    // A perk is set if either side has it, and the result is reduced to 0 or 1: own 0 with
    // connected 3 gives 1.
    for (size_t i = 0; i < PERKS_COUNT; ++i)
        perks[i] = (perks[i] != 0 || connected[i] != 0) ? 1 : 0;
    return perks;
}

void CurveControlSamplingSource::add_to_graph(GraphView& graph)
{
    Curve::add_to_graph(graph);
    if (m_connected_curve != nullptr)
        graph.add_flow(m_connected_curve, nullptr, this);
}

void CurveControlSamplingSource::collect_samplable_components(std::vector<SamplableComponent*>& components)
{
    // Stops a component reached by several paths from being collected twice.
    if (std::find(components.begin(), components.end(), this) != components.end())
        return;
    // The connected curve goes first, so its components stand ahead of those the base call adds.
    if (m_connected_curve != nullptr)
        m_connected_curve->collect_samplable_components(components);
    Curve::collect_samplable_components(components);
}

bool CurveControlSamplingSource::is_bitmap_based_upstream() const
{
    if (m_connected_curve != nullptr && m_connected_curve->is_bitmap_based_upstream())
        return true;
    return Curve::is_bitmap_based_upstream();
}

void CurveControlSamplingSource::compute_sample(SampleRecord& record, SamplingContext& context,
                                                const MetadataStack* states, uint64_t caller_key)
{
    if (m_connected_curve != nullptr)
        m_connected_curve->sample_cached(record, context, states, caller_key);
    else
        m_point_curve.sample(record);
}

const ClassInfo& CurveControlSamplingSource::get_class_info_static()
{
    // Built on the first call, so it is available even to code that runs during static
    // initialization.
    static const ClassInfo info(L"CurveControlSamplingSource", L"CurveControlSamplingSource", L"ServiceComponents",
                                PLACEMENT_NOT_LISTED, false, CLASS_TYPE_CURVE, CLASS_DOMAIN_NORMAL, 0, 0, 0, false);
    return info;
}

void CurveControlSamplingSource::create_component_schema(Serialization::Schema& item)
{
    throw Zelk::RuntimeError(L"Cannot create component schema for the non-serializable component.");
}

ComponentInterfaceDescription CurveControlSamplingSource::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

namespace
{
const bool registered = ComponentRegistrar<CurveControlSamplingSource>::register_class();
}

} // namespace PVNLib
