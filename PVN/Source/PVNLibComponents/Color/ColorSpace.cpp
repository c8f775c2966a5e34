// Color Space: a test chart over the output image (or one seamless region): the hue runs once around the
// circle along x, and each column runs from white through the full hue to black along y. No inputs.
#include "PVNLibComponents/Color/ColorAdjustment.h"

#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Math.h"

namespace PVNLib
{

class ColorSpace : public MapFrame<ColorSpace>
{
public:
    ColorSpace(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params) {}
    ~ColorSpace() override { prepare_destruction(); }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        MapFrame::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        if (get_last_settings().seamless)
        {
            m_scale_x = 1.0 / get_seamless_region_x();
            m_scale_y = 1.0 / get_seamless_region_y();
            return;
        }
        m_scale_x = get_sampling_scale() / get_output_width();
        m_scale_y = get_sampling_scale() / get_output_height();
    }

    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        const double u = Zelk::Math::positive_fraction(record.x * m_scale_x);
        const double v = Zelk::Math::positive_fraction(record.y * m_scale_y);
        const double saturation = v > 0.5 ? 1.0 : 2.0 * v;
        const double brightness = v > 0.5 ? 2.0 - 2.0 * v : 1.0;
        Utils::hsba_to_rgba(u * 360.0, saturation, brightness, 1.0, record.red, record.green, record.blue,
                            record.alpha);
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"ColorSpace", L"Color Space", L"Debug", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }

private:
    double m_scale_x = 1.0;
    double m_scale_y = 1.0;
};

PVN_REGISTER_COMPONENT(ColorSpace)

} // namespace PVNLib
