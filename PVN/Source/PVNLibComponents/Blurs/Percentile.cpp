// Median, Minimum, Maximum and Percentile: each channel of "Source" replaced by a percentile of that channel
// over a square window of half-size "Radius" (0.5, 0, 1, or any, constant or per point from a map).
#include "PVNLibComponents/Blurs/PercentileBase.h"

namespace PVNLib
{

enum PercentileClass
{
    MEDIAN,
    MINIMUM,
    MAXIMUM,
    PERCENTILE,
};

template <PercentileClass KIND>
class PercentileEngine : public PercentileFrame<PercentileEngine<KIND>>
{
    using Frame = PercentileFrame<PercentileEngine<KIND>>;
    static constexpr bool HAS_HISTOGRAM_FLAG = KIND == MEDIAN || KIND == PERCENTILE;

public:
    PercentileEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            if (KIND == PERCENTILE)
            {
                m_percentile = ValueInput(this->input(L"Percentile"));
                m_percentile.apply_default(defaults, 0.3, 2);
            }
            this->input(L"Radius").apply_default_real_value(defaults, 0.02);
            if (HAS_HISTOGRAM_FLAG)
                this->input(L"HighPrecisionHistogram").apply_default_bool_value(defaults, false);
            this->input(L"Supersampling").apply_default_bool_value(defaults, false);
        });
    }
    ~PercentileEngine() override { this->prepare_destruction(); }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        this->m_source.update();
        if (KIND == PERCENTILE)
            m_percentile.update();
        const double radius = this->input(L"Radius").get_real_value();
        // Median reads its histogram flag first, Percentile its supersampling flag.
        bool high_precision = false;
        if (KIND == MEDIAN)
            high_precision = this->input(L"HighPrecisionHistogram").get_bool_value();
        const bool supersampling = this->input(L"Supersampling").get_bool_value();
        if (KIND == PERCENTILE)
            high_precision = this->input(L"HighPrecisionHistogram").get_bool_value();
        const double percentile =
            KIND == MINIMUM ? 0.0 : (KIND == MAXIMUM ? 1.0 : (KIND == MEDIAN ? 0.5 : m_percentile.constant));
        this->initialize_percentile(KIND == PERCENTILE ? &m_percentile : nullptr, high_precision, supersampling,
                                    percentile, radius);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* /*states*/,
                        uint64_t key) override
    {
        this->refuse_loops();
        this->sample_percentile(record, context, key);
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = KIND == MEDIAN    ? current_class_info(L"Median", L"Median", L"Processing", 0)
                                      : KIND == MINIMUM ? current_class_info(L"Minimum", L"Minimum", L"Processing", 0)
                                      : KIND == MAXIMUM
                                          ? current_class_info(L"Maximum", L"Maximum", L"Processing", 0)
                                          : current_class_info(L"Percentile", L"Percentile", L"Processing", 0);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description;
        declare_input(description, {L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED});
        description.add_connection_point(L"Radius", L"Radius", CONNECTION_POINT_GRAYSCALE, 0, 0, 0)
            .set_double_range(0.0, 0.2);
        if (KIND == PERCENTILE)
            declare_input(description,
                          {L"Percentile", L"Percentile", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE});
        declare_input(description, {L"Supersampling", L"Anti-Aliasing", CONNECTION_POINT_BOOL, 0});
        if (HAS_HISTOGRAM_FLAG)
            declare_input(description, {L"HighPrecisionHistogram", L"High Precision", CONNECTION_POINT_BOOL, 0});
        description.set_default_connection(L"Source", DEFAULT_MAP);
        return description;
    }

private:
    ValueInput m_percentile;
};

class Median final : public PercentileEngine<MEDIAN>
{
public:
    using PercentileEngine::PercentileEngine;
};

class Minimum final : public PercentileEngine<MINIMUM>
{
public:
    using PercentileEngine::PercentileEngine;
};

class Maximum final : public PercentileEngine<MAXIMUM>
{
public:
    using PercentileEngine::PercentileEngine;
};

class Percentile final : public PercentileEngine<PERCENTILE>
{
public:
    using PercentileEngine::PercentileEngine;
};

PVN_REGISTER_COMPONENT(Median)
PVN_REGISTER_COMPONENT(Minimum)
PVN_REGISTER_COMPONENT(Maximum)
PVN_REGISTER_COMPONENT(Percentile)

} // namespace PVNLib
