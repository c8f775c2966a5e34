// The cross section: one line of the "Image" stretched over the whole output. "Horizontal" reads every point
// at x = Offset times the seamless region's width (so each row shows the Image's colour of that column),
// "Vertical" at y = Offset times its height. A debugging aid; the Image is read clamped.
#include "PVNLibComponents/Geometry/GeometryFrame.h"

#include "Zelk_Core/Strings.h"

namespace PVNLib
{

class CrossSection final : public MapFrame<CrossSection>
{
public:
    CrossSection(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_image = ColorInput(input(L"Image"));
            m_offset = ValueInput(input(L"Offset"));
            m_orientation = -1;
            m_offset.apply_default(defaults, 0.5);
            ConnectionPoint& orientation = input(L"Orientation");
            orientation.add_string(L"Horizontal");
            orientation.add_string(L"Vertical");
            orientation.apply_default_unsigned_value(defaults, 0);
        });
    }
    ~CrossSection() override { prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = current_class_info(L"CrossSection", L"Cross Section", L"Debug", CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_inputs({{L"Image", L"Image", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED},
                                value_input(L"Offset"),
                                {L"Orientation", L"Orientation", CONNECTION_POINT_LIST, 0}});
    }

    Perks get_own_perks() const override { return geometry_perks(false); }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_offset.update();
        m_image.update();
        const uint32_t orientation = input(L"Orientation").get_unsigned_value();
        m_orientation = static_cast<int32_t>(orientation);
        if (orientation >= ORIENTATION_COUNT)
            throw Zelk::StateError(Zelk::Strings::format(L"Unexpected orientation index %u in Cross Section '%ls'.",
                                                         orientation, get_name().c_str()));
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const double t = m_offset.sample(record, context, states, key, false);
        double x = record.x;
        double y = record.y;
        if (m_orientation == HORIZONTAL)
            x = t * get_seamless_region_x();
        else if (m_orientation == VERTICAL)
            y = t * get_seamless_region_y();
        sample_source_at(m_image, record, x, y, context, states, key, false);
    }

private:
    // The "Orientation" items.
    static constexpr int32_t HORIZONTAL = 0;
    static constexpr int32_t VERTICAL = 1;
    static constexpr uint32_t ORIENTATION_COUNT = 2;

    ColorInput m_image;
    ValueInput m_offset;
    // The index read by the last initialize; -1 before the first.
    int32_t m_orientation = -1;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(CrossSection)
