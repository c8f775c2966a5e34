// Desaturate: the Source's colour becomes one grey level by the chosen method (weighted average on
// gamma-expanded channels, plain average, or lightness); alpha is kept. The four generations share one engine:
//   1  reads Source clamped; precise weights; the weighted grey clamped to [0, 1];
//   2  reads Source unclamped and drops negative channels first;
//   3  keeps the signs of negative channels through the weighted average;
//   4  as 3, with the method drivable by a map.
#include "PVNLibComponents/Color/ColorAdjustment.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

template <int GENERATION>
class DesaturateEngine : public MapFrame<DesaturateEngine<GENERATION>>
{
    using Frame = MapFrame<DesaturateEngine<GENERATION>>;

public:
    enum Method : uint32_t
    {
        WEIGHTED_AVERAGE = 0,
        AVERAGE = 1,
        LIGHTNESS = 2,
        METHOD_COUNT = 3,
    };

    DesaturateEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            m_source = ColorInput(this->input(L"Source"));
            if (GENERATION == 4)
            {
                m_method = IntegerInput(this->input(L"Method"));
                add_method_items(*m_method.point);
                m_method.apply_default(params.get_defaults(), WEIGHTED_AVERAGE);
            }
            else
            {
                m_mode = WEIGHTED_AVERAGE;
                ConnectionPoint& method = this->input(L"Method");
                add_method_items(method);
                method.apply_default_unsigned_value(params.get_defaults(), m_mode);
            }
        });
    }
    ~DesaturateEngine() override { this->prepare_destruction(); }

    bool clamps_output() const override { return GENERATION >= 2; }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_source.update();
        if (GENERATION == 4)
        {
            m_method.update();
        }
        else
        {
            // The older generations know only the three methods; the index is checked before it is kept.
            const uint32_t method = this->input(L"Method").get_unsigned_value();
            if (method >= METHOD_COUNT)
                throw Zelk::StateError(Zelk::Strings::format(L"Unexpected method %u in Desaturate '%ls'.", method,
                                                             this->get_name().c_str()));
            m_mode = method;
        }
        m_gamma = this->get_renderer().get_data_exchange().get_gamma();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        adjust(record, context, states, key,
               [&](SampleRecord& at, bool hdr) { m_source.sample(at, context, states, key, hdr); });
    }

    // The adjustment at the record's point, Source read through read_source(record, hdr).
    template <class ReadSource>
    void adjust(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                const ReadSource& read_source)
    {
        read_source(record, GENERATION >= 2);
        const uint32_t method = GENERATION == 4 ? m_method.sample(record, context, states, key) : m_mode;
        if (GENERATION == 2)
            for (double* channel : {&record.red, &record.green, &record.blue})
                if (*channel < 0.0)
                    *channel = 0.0;
        const double grey = grey_level(method, record.red, record.green, record.blue);
        record.red = grey;
        record.green = grey;
        record.blue = grey;
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info =
            GENERATION == 4   ? ColorAdjustments::adjustment_class(L"Desaturate4", L"Desaturate")
            : GENERATION == 3 ? ColorAdjustments::obsolete_class(L"Desaturate3", L"Desaturate 6.003")
            : GENERATION == 2 ? ColorAdjustments::obsolete_class(L"Desaturate2", L"Desaturate 2.001")
                              : ColorAdjustments::obsolete_class(L"Desaturate", L"Desaturate 1.017");
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t source_flags =
            GENERATION == 1 ? CONNECTION_POINT_REQUIRED : CONNECTION_POINT_REQUIRED | CONNECTION_POINT_HDR;
        return describe_inputs({{L"Source", L"Source", CONNECTION_POINT_COLOR, source_flags},
                                {L"Method", L"Method", CONNECTION_POINT_LIST,
                                 GENERATION == 4 ? uint32_t(CONNECTION_POINT_SAMPLABLE) : 0u}},
                               L"Source");
    }

private:
    static void add_method_items(ConnectionPoint& method)
    {
        for (const wchar_t* item : {L"Weighted Average", L"Average", L"Lightness"})
            method.add_string(item);
    }

    // |x|^gamma with the sign of x (a channel of 0 or below gives -|x|^gamma).
    double expand(double x) const
    {
        const double p = Zelk::Math::pow(Zelk::Math::abs(x), m_gamma);
        return x > 0.0 ? p : -p;
    }

    double grey_level(uint32_t method, double r, double g, double b) const
    {
        switch (method)
        {
        case WEIGHTED_AVERAGE:
        {
            const double inverse = 1.0 / m_gamma;
            if (GENERATION == 1)
            {
                const double y = (0.298839 * expand(r) + 0.586811 * expand(g)) + 0.11435 * expand(b);
                return ColorAdjustments::clamp_unit(Zelk::Math::pow(y, inverse));
            }
            if (GENERATION == 2)
            {
                const double y = (0.59 * expand(g) + 0.3 * expand(r)) + 0.11 * expand(b);
                return Zelk::Math::pow(y, inverse);
            }
            const double y = (0.3 * expand(r) + 0.59 * expand(g)) + 0.11 * expand(b);
            const double c = Zelk::Math::pow(Zelk::Math::abs(y), inverse);
            return y > 0.0 ? c : -c;
        }
        case AVERAGE:
            return (r + g + b) / 3.0;
        case LIGHTNESS:
            return Utils::get_lightness(r, g, b);
        default:
            return 0.0;
        }
    }

    ColorInput m_source;
    // The current generation's Method, which a map may drive; the older ones read the index once per pass.
    IntegerInput m_method;
    uint32_t m_mode = WEIGHTED_AVERAGE;
    double m_gamma = 1.0;
};

class Desaturate final : public DesaturateEngine<1>
{
public:
    using DesaturateEngine::DesaturateEngine;
};

class Desaturate2 final : public DesaturateEngine<2>
{
public:
    using DesaturateEngine::DesaturateEngine;
};

class Desaturate3 final : public DesaturateEngine<3>
{
public:
    using DesaturateEngine::DesaturateEngine;
};

class Desaturate4 final : public DesaturateEngine<4>
{
public:
    using DesaturateEngine::DesaturateEngine;
};

PVN_REGISTER_COMPONENT(Desaturate)
PVN_REGISTER_COMPONENT(Desaturate2)
PVN_REGISTER_COMPONENT(Desaturate3)
PVN_REGISTER_COMPONENT(Desaturate4)

} // namespace PVNLib
