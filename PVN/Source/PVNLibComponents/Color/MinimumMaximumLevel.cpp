// Minimum and Maximum Level: the level of the source image below which (minimum) or above which (maximum) a
// share of the pixels lie, measured on the job's histogram and output as an opaque colour: one grey level or
// three per-channel levels. The share is half the cut-off. The twins and their three generations share one
// engine:
//   1  per channel only, a cut-off of its own per channel;
//   2  one cut-off, the mode read once per pass;
//   3  one cut-off, the mode drivable by a map.
// The histogram is copied once per pass and measured with its own level queries; with constant inputs the
// first two generations work the colour out once per pass, the third measures at every point.
#include "PVNLibComponents/Color/ColorAdjustment.h"
#include "PVNLibComponents/ExchangeInput.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ComponentPerks.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/Histogram.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <optional>

namespace PVNLib
{

template <bool MAXIMUM, int GENERATION>
class LevelMeasureEngine : public MapFrame<LevelMeasureEngine<MAXIMUM, GENERATION>>
{
    using Frame = MapFrame<LevelMeasureEngine<MAXIMUM, GENERATION>>;

public:
    enum Mode : uint32_t
    {
        GRAY_LEVEL = 0,
        RGB_LEVELS = 1,
    };

    LevelMeasureEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            const wchar_t* const names[3] = {L"RCutoff", L"GCutoff", L"BCutoff"};
            for (int i = 0; i < cutoff_count(); ++i)
                m_cutoff[i] = ValueInput(this->input(GENERATION == 1 ? names[i] : L"Cutoff"));
            if (GENERATION == 3)
                m_mode = IntegerInput(this->input(L"Mode"));
            // The first generation refuses a service instance before it sets up its points, the later ones
            // after the cut-off.
            if (GENERATION == 1)
                refuse_service_instance(params);
            for (int i = 0; i < cutoff_count(); ++i)
            {
                m_cutoff[i].point->set_real_ui_range(0.0, 0.5);
                m_cutoff[i].apply_default(defaults, 0.05);
                m_cutoff[i].point->set_perks(POINT_PERK_FORWARDS_KEYS);
            }
            if (GENERATION >= 2)
                refuse_service_instance(params);
            if (GENERATION == 3)
            {
                m_mode.point->add_string(L"Gray Level");
                m_mode.point->add_string(L"RGB Levels");
                m_mode.apply_default(defaults, GRAY_LEVEL);
            }
            else if (GENERATION == 2)
            {
                // The second generation keeps no record of its Mode point: it reads the index in initialize.
                ConnectionPoint& mode = this->input(L"Mode");
                mode.add_string(L"Gray Level");
                mode.add_string(L"RGB Levels");
                mode.apply_default_unsigned_value(defaults, GRAY_LEVEL);
            }
        });
    }
    ~LevelMeasureEngine() override { this->prepare_destruction(); }

    Perks get_own_perks() const override
    {
        Perks perks{};
        perks[PERK_INPUT_IMAGE_LOADED] = 1;
        perks[PERK_BASE] = 1;
        return perks;
    }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        DataExchange& exchange = this->get_renderer().get_data_exchange();
        if (!this->is_changed())
        {
            if (m_histogram.has_value() && m_image_revision == exchange.get_image_revision())
                return;
            reinitialize_after_unnoticed_change(*this, renderer, flow_values, L"unnoticed image data exchange change",
                                                source_file(), __LINE__);
        }
        // The component measures its own copy: the data exchange frees its histogram when a new image
        // replaces the old one, which may happen while a pass still samples the component.
        m_histogram.emplace(exchange.get_histogram(&this->get_renderer().get_execution_context()));
        m_image_revision = exchange.get_image_revision();

        for (int i = 0; i < cutoff_count(); ++i)
            m_cutoff[i].update();
        if (GENERATION == 3)
        {
            // The third generation checks its mode at every point.
            m_mode.update();
            return;
        }
        if (GENERATION == 2)
        {
            // The second generation reads its mode once per pass; a bad index keeps the previous pass's mode.
            const uint32_t mode = this->input(L"Mode").get_unsigned_value();
            if (mode > RGB_LEVELS)
                throw Zelk::StateError(unexpected_mode(mode));
            m_is_rgb = mode == RGB_LEVELS;
        }
        if (GENERATION == 1)
        {
            m_is_constant = true;
            for (int i = 0; i < cutoff_count(); ++i)
                m_is_constant = m_is_constant && m_cutoff[i].map == nullptr;
        }
        if (!has_constant_cutoff())
            return;
        // Constant cut-offs: the colour is worked out now, the samples only copy it.
        const double f[3] = {m_cutoff[0].constant * 0.5, m_cutoff[cutoff_count() > 1 ? 1 : 0].constant * 0.5,
                             m_cutoff[cutoff_count() > 2 ? 2 : 0].constant * 0.5};
        if (measures_rgb())
            measure_rgb(f, m_constant_color);
        else
            m_constant_color[0] = m_constant_color[1] = m_constant_color[2] = measure_gray(f[0]);
        m_constant_color[3] = 1.0;
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        uint32_t choice = measures_rgb() ? RGB_LEVELS : GRAY_LEVEL;
        if (GENERATION == 3)
        {
            // A map-driven mode is limited to the list: only a stored index beyond it fails, before the cut-off
            // is read.
            choice = m_mode.sample(record, context, states, key);
            if (choice > RGB_LEVELS)
                throw Zelk::StateError(unexpected_mode(choice));
        }
        if (GENERATION < 3 && has_constant_cutoff())
        {
            record.red = m_constant_color[0];
            record.green = m_constant_color[1];
            record.blue = m_constant_color[2];
            record.alpha = m_constant_color[3];
            return;
        }
        // A cut-off map is sampled into the record itself: the colour is written over it afterwards.
        double f[3];
        for (int i = 0; i < cutoff_count(); ++i)
            f[i] = m_cutoff[i].sample(record, context, states, key, false) * 0.5;
        if (GENERATION >= 2)
            f[1] = f[2] = f[0];
        if (choice == GRAY_LEVEL)
            record.red = record.green = record.blue = measure_gray(f[0]);
        else
        {
            double rgb[3];
            measure_rgb(f, rgb);
            record.red = rgb[0];
            record.green = rgb[1];
            record.blue = rgb[2];
        }
        record.alpha = 1.0;
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = make_class_info();
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        if (GENERATION == 1)
            return describe_inputs({{L"RCutoff", L"R Cutoff", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                    {L"GCutoff", L"G Cutoff", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                    {L"BCutoff", L"B Cutoff", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE}});
        return describe_inputs(
            {{L"Cutoff", L"Cutoff", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
             {L"Mode", L"Mode", CONNECTION_POINT_LIST, GENERATION == 3 ? uint32_t(CONNECTION_POINT_SAMPLABLE) : 0u}});
    }

private:
    std::wstring unexpected_mode(uint32_t mode) const
    {
        return Zelk::Strings::format(L"Unexpected mode %u in %ls component '%ls'.", mode,
                                     MAXIMUM ? L"MaximumLevel" : L"MinimumLevel", this->get_name().c_str());
    }

    // The source file that the failed checks of the class name.
    static const char* source_file()
    {
        constexpr const char* files[2][3] = {
            {"PVN/Source/PVNLibComponents/MinimumLevel", "PVN/Source/PVNLibComponents/MinimumLevel2",
             "PVN/Source/PVNLibComponents/MinimumLevel3"},
            {"PVN/Source/PVNLibComponents/MaximumLevel", "PVN/Source/PVNLibComponents/MaximumLevel2",
             "PVN/Source/PVNLibComponents/MaximumLevel3"}};
        return files[MAXIMUM ? 1 : 0][GENERATION - 1];
    }

    static constexpr int cutoff_count() { return GENERATION == 1 ? 3 : 1; }
    // Whether the pass's mode is per channel: always in the first generation, by the mode read in
    // initialize in the second (the third samples its mode).
    bool measures_rgb() const { return GENERATION == 1 || m_is_rgb; }
    // First and second generations: no cut-off is fed by a map, so every point takes the pass's colour.
    bool has_constant_cutoff() const { return GENERATION == 1 ? m_is_constant : m_cutoff[0].map == nullptr; }

    void refuse_service_instance(const ComponentCreateParams& params)
    {
        if (params.is_service())
            throw Zelk::ArgumentError(Zelk::Strings::format(L"Cannot create service instance for component %ls.",
                                                            Zelk::describe_object(this).c_str()));
    }

    static ClassInfo make_class_info()
    {
        const wchar_t* const name = MAXIMUM ? L"MaximumLevel" : L"MinimumLevel";
        const std::wstring display = MAXIMUM ? L"Maximum Level" : L"Minimum Level";
        if (GENERATION == 3)
            return ClassInfo(std::wstring(name) + L"3", display, L"External", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        if (GENERATION == 2)
            return ColorAdjustments::obsolete_class((std::wstring(name) + L"2").c_str(), (display + L" 6.003").c_str());
        return ColorAdjustments::obsolete_class(name, (display + L" 1.003").c_str());
    }

    double measure_gray(double fraction) const
    {
        return MAXIMUM ? m_histogram->get_high_gray_level(fraction) : m_histogram->get_low_gray_level(fraction);
    }
    // The levels of the three channels, each with its own fraction (the histogram's query takes one fraction
    // for all three).
    void measure_rgb(const double f[3], double rgb[3]) const
    {
        const auto levels = [this](double fraction, double& red, double& green, double& blue) {
            if (MAXIMUM)
                m_histogram->get_high_rgb_levels(fraction, red, green, blue);
            else
                m_histogram->get_low_rgb_levels(fraction, red, green, blue);
        };
        if (f[0] == f[1] && f[1] == f[2])
        {
            levels(f[0], rgb[0], rgb[1], rgb[2]);
            return;
        }
        double unused[2] = {0.0, 0.0};
        levels(f[0], rgb[0], unused[0], unused[1]);
        levels(f[1], unused[0], rgb[1], unused[1]);
        levels(f[2], unused[0], unused[1], rgb[2]);
    }

    int32_t m_image_revision = 0;
    std::optional<Histogram> m_histogram;
    ValueInput m_cutoff[3];
    // The third generation's mode, which a map may drive.
    IntegerInput m_mode;
    // First generation: no cut-off is fed by a map.
    bool m_is_constant = true;
    // First and second generations: the colour of constant cut-offs, worked out for the pass.
    double m_constant_color[4] = {};
    // Second generation: the mode read for the pass is per channel.
    bool m_is_rgb = false;
};

class MinimumLevel final : public LevelMeasureEngine<false, 1>
{
public:
    using LevelMeasureEngine::LevelMeasureEngine;
};

class MaximumLevel final : public LevelMeasureEngine<true, 1>
{
public:
    using LevelMeasureEngine::LevelMeasureEngine;
};

class MinimumLevel2 final : public LevelMeasureEngine<false, 2>
{
public:
    using LevelMeasureEngine::LevelMeasureEngine;
};

class MaximumLevel2 final : public LevelMeasureEngine<true, 2>
{
public:
    using LevelMeasureEngine::LevelMeasureEngine;
};

class MinimumLevel3 final : public LevelMeasureEngine<false, 3>
{
public:
    using LevelMeasureEngine::LevelMeasureEngine;
};

class MaximumLevel3 final : public LevelMeasureEngine<true, 3>
{
public:
    using LevelMeasureEngine::LevelMeasureEngine;
};

PVN_REGISTER_COMPONENT(MinimumLevel)
PVN_REGISTER_COMPONENT(MaximumLevel)
PVN_REGISTER_COMPONENT(MinimumLevel2)
PVN_REGISTER_COMPONENT(MaximumLevel2)
PVN_REGISTER_COMPONENT(MinimumLevel3)
PVN_REGISTER_COMPONENT(MaximumLevel3)

} // namespace PVNLib
