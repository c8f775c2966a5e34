// Average Color: the mean colour of the job's source picture, from the data exchange's histogram, opaque and
// the same at every point. Worked out once per pass in which the component changed or the picture did.
#include "PVNLibComponents/Color/ColorAdjustment.h"
#include "PVNLibComponents/ExchangeInput.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ComponentPerks.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/Histogram.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

class AverageColor : public MapFrame<AverageColor>
{
public:
    AverageColor(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params)
    {
        construct([&] {
            if (params.is_service())
                throw Zelk::ArgumentError(Zelk::Strings::format(L"Cannot create service instance for component %ls.",
                                                                Zelk::describe_object(this).c_str()));
        });
    }
    ~AverageColor() override { prepare_destruction(); }

    Perks get_own_perks() const override
    {
        Perks perks{};
        perks[PERK_INPUT_IMAGE_LOADED] = 1;
        perks[PERK_BASE] = 1;
        return perks;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        MapFrame::initialize(renderer, flow_values);
        DataExchange& exchange = get_renderer().get_data_exchange();
        if (!is_changed())
        {
            if (m_histogram != nullptr && m_image_revision == exchange.get_image_revision())
                return;
            reinitialize_after_unnoticed_change(*this, renderer, flow_values, L"unnoticed image data exchange change",
                                                "PVN/Source/PVNLibComponents/AverageColor", __LINE__);
        }
        const Histogram& histogram = exchange.get_histogram(&get_renderer().get_execution_context());
        m_histogram = &histogram;
        m_image_revision = exchange.get_image_revision();
        m_colour[0] = histogram.get_red_mean();
        m_colour[1] = histogram.get_green_mean();
        m_colour[2] = histogram.get_blue_mean();
        m_colour[3] = 1.0;
    }

    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        record.red = m_colour[0];
        record.green = m_colour[1];
        record.blue = m_colour[2];
        record.alpha = m_colour[3];
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"AverageColor", L"Average Color", L"External", PLACEMENT_MAPS, true,
                                    CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }

private:
    // The revision of the picture the colour was taken from; it counts only while a histogram is recorded.
    int32_t m_image_revision = 0;
    // The data exchange's histogram the colour was taken from (not owned); none before the first pass.
    const Histogram* m_histogram = nullptr;
    double m_colour[4] = {0.0, 0.0, 0.0, 0.0};
};

PVN_REGISTER_COMPONENT(AverageColor)

} // namespace PVNLib
