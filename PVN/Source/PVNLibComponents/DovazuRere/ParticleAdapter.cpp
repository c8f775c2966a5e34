// The Particle Adapter: fits a bounded map (an image, a selection, a frame) into the unit square of one particle,
// with the source's placement, anchors and tiling, so that a Dovazu Rere draws the whole picture in each particle.
// A source without a bound passes through unchanged.
#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ImagePlacementTransform.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <cmath>
#include <memory>

namespace PVNLib
{

// The work is split between initialize, which turns the source's bound into a matrix, a rectangle
// and a tiling mode, and compute_sample, which only reads them. The perks and the warning handlers
// don't use that prepared state: they ask the connected map directly, so they also work before a
// render has been initialized.
class ParticleAdapter : public MapFrame<ParticleAdapter>
{
public:
    ParticleAdapter(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params)
    {
        construct([&] {
            m_source = ColorInput(input(L"Source"));
            // The warning belongs to the connection point, not to the component, so both halves
            // are hooked here: one handler lists the property and the other answers a request for
            // it by name. They test the same condition and have to stay in step.
            m_source.point->set_properties_list_handler(
                Zelk::Events::make_invoke_adapter(this, &ParticleAdapter::on_source_properties_list));
            m_source.point->set_property_handler(
                Zelk::Events::make_invoke_adapter(this, &ParticleAdapter::on_source_property));
        });
    }
    ~ParticleAdapter() override { prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"ParticleAdapter", L"Particle Adapter", L"Patterns", PLACEMENT_MAPS, true,
                                    CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description;
        description.add_connection_point(L"Source", L"Source", CONNECTION_POINT_COLOR,
                                         CONNECTION_POINT_HDR | CONNECTION_POINT_REQUIRED);
        description.set_default_connection(L"Source", DEFAULT_MAP);
        return description;
    }

    Perks get_own_perks() const override
    {
        Perks perks{};
        perks[PERK_SIZABLE] = 1;
        perks[PERK_BASE] = 1;
        return perks;
    }

    // The perks of the inputs as usual, except that a source that produces a bound does not make the adapter
    // size-independent.
    Perks collect_perks(PerksMemo& memo) const override
    {
        // Perks merge by first non-zero value: the adapter's own come first, then those of the
        // other inputs, then the source's. A later input can fill a zero entry but can't overwrite
        // one already set.
        Perks perks = get_own_perks();
        for (const ConnectionPoint* point : get_interface())
        {
            // Source is left out of this loop because one of its perks may have to be withheld,
            // which the block below does.
            if (point == m_source.point || !point->has_connected_component())
                continue;
            const Perks& source = point->get_connected_component_perks(memo);
            for (std::size_t i = 0; i < PERKS_COUNT; ++i)
                if (perks[i] == 0)
                    perks[i] = source[i];
        }
        if (m_source.point->has_connected_component())
        {
            const Perks source = m_source.point->get_connected_component_perks(memo);
            const bool bounded = source_can_generate_bounds();
            // With a source that can generate bounds, its PERK_IMAGE_DEPENDENT is not copied, so
            // that entry stays as the other inputs left it. The remaining perks pass as usual.
            for (std::size_t i = 0; i < PERKS_COUNT; ++i)
                if (perks[i] == 0 && (i != PERK_IMAGE_DEPENDENT || !bounded))
                    perks[i] = source[i];
        }
        return perks;
    }

    bool clamps_output() const override { return true; }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        MapFrame::initialize(renderer, flow_values);
        // Without a change the placement of the previous pass stays in force.
        if (!is_changed())
            return;
        m_source.update();
        const Map* source = m_source.map;
        // This flag decides the path in compute_sample. When it is false the matrix and rectangle
        // may be left over from an earlier source and must not be used.
        m_bound_active = source != nullptr && source->has_bound();
        if (!m_bound_active)
            return;
        // The order matters: the short circuit lets get_bound be read here only after
        // generate_bound has succeeded.
        if (!source->generate_bound() || !source->can_generate_bounds(source->get_bound()))
            throw Zelk::LogicError(L"Component without bounds returns has_bound() state as true");
        const MapBound& bound = source->get_bound();
        // The sizes 1.0 and 1.0 ask for a placement relative to a unit square, the space in which
        // a particle samples its image.
        m_placement = compute_placement_transform(bound, 1.0, 1.0);
        m_tiling = bound.second[1];
        m_left = bound.left;
        m_top = bound.top;
        m_width = bound.right - bound.left;
        m_height = bound.bottom - bound.top;
        // A bound rectangle that is no finite one cannot be mapped onto either.
        const bool finite =
            std::isfinite(m_left) && std::isfinite(m_top) && std::isfinite(m_width) && std::isfinite(m_height);
        if (!finite || !is_placement_invertible(m_placement))
        {
            // The flag is cleared before the throw, so a sample taken after the failure passes
            // straight to the source instead of going through a matrix that has no inverse.
            m_bound_active = false;
            throw Zelk::StateError(
                Zelk::Strings::format(L"Unable to invert bound-space tranform for the component '%ls'(%ls)",
                                      get_name().c_str(), get_type_name().c_str()));
        }
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (!m_bound_active)
        {
            m_source.sample(record, context, states, key, true);
            return;
        }
        // Points are row vectors, so the translation sits in the third row of the matrix. The
        // result (u, v) runs from 0 to 1 across the bound.
        const auto& m = m_placement.m;
        double u = record.x * m[0][0] + record.y * m[1][0] + m[2][0];
        double v = record.x * m[0][1] + record.y * m[1][1] + m[2][1];
        // Mode 2 mirrors, 1 repeats and 0 leaves the outside transparent. With another value u and
        // v go on unchanged, so the source is sampled beyond its bound.
        if (m_tiling == 2)
        {
            u = mirror(u);
            v = mirror(v);
        }
        else if (m_tiling == 1)
        {
            u = Zelk::Math::positive_fraction(u);
            v = Zelk::Math::positive_fraction(v);
        }
        else if (m_tiling == 0 && !(inside_unit(u) && inside_unit(v)))
        {
            record.red = 0.0;
            record.green = 0.0;
            record.blue = 0.0;
            record.alpha = 0.0;
            // The source is not sampled here, so a constant is merged in its place and the outside
            // still leaves a mark on the checksum.
            record.checksum = merge_sample_checksum(record.checksum, 1);
            return;
        }
        // A separate record keeps the caller's x and y intact. With left 50 and width 200, u =
        // 0.25 samples the source at x = 100.
        SampleRecord placed;
        placed.x = u * m_width + m_left;
        placed.y = v * m_height + m_top;
        m_source.sample(placed, context, states, key, true);
        record.red = placed.red;
        record.green = placed.green;
        record.blue = placed.blue;
        record.alpha = placed.alpha;
        // The source's checksum is folded into the caller's running one rather than replacing it.
        if (m_source.map != nullptr)
            record.checksum = merge_sample_checksum(record.checksum, placed.checksum);
    }

private:
    // The limits are one rounding step wide, so a point that lands on an edge isn't lost: exactly
    // 1.0 is inside and the next double above it is outside. NaN fails both comparisons and counts
    // as outside.
    static bool inside_unit(double c) { return c >= -2.220446049250313e-16 && c < 1.0000000000000002; }

    // Folds the line with period 2, so neighbouring tiles meet without a jump. For c = 1.25 the
    // half is 0.625, which is past the middle, and the result is 2 * (1 - 0.625) = 0.75.
    static double mirror(double c)
    {
        const double f = Zelk::Math::positive_fraction(c * 0.5);
        return f < 0.5 ? 2.0 * f : 2.0 * (1.0 - f);
    }

    static Property make_warning(uint32_t interface_id)
    {
        return Property(L"ParticleAdapterWarning", L"Particle Adapter Warning", PROPERTY_FLAGGED_STRING, 6,
                        interface_id, true);
    }

    bool source_can_generate_bounds() const
    {
        const Map* source = m_source.point->get_map();
        if (source == nullptr)
            return false;
        // A map that has no bound at the moment is asked about a default one, so the answer tells
        // what it could produce.
        return source->can_generate_bounds(source->has_bound() ? source->get_bound() : MapBound{});
    }

    // The handlers of the "Source" point's property events: the warning of a source that gives no bound.
    void on_source_properties_list(ConnectionPoint::GetPropertiesListEventArgs& args)
    {
        if (!source_can_generate_bounds())
            append_property(args.properties, make_warning(get_property_interface_id(args.interface_mask, 1)));
    }

    void on_source_property(ConnectionPoint::GetPropertyEventArgs& args)
    {
        if (args.name != L"ParticleAdapterWarning")
            return;
        // Asking for the warning while it isn't listed is an error, in line with
        // on_source_properties_list.
        if (source_can_generate_bounds())
            throw Zelk::StateError(Zelk::Strings::format(
                L"Unable to get 'ParticleAdapterWarning' property when the source connection is correct in "
                L"BoundSetter '%ls'",
                get_name().c_str()));
        args.result = std::make_unique<Property>(make_warning(args.interface_id));
    }

    ColorInput m_source;
    // Maps sample coordinates to the unit square. Like the tiling and the rectangle below, it is
    // valid only while m_bound_active is true.
    PlacementMatrix m_placement;
    int32_t m_tiling = 0;
    double m_left = 0.0;
    double m_top = 0.0;
    double m_width = 1.0;
    double m_height = 1.0;
    bool m_bound_active = false;
};

PVN_REGISTER_COMPONENT(ParticleAdapter)

} // namespace PVNLib
