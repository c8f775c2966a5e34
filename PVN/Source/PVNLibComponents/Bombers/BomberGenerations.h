// The bomber generations on the shared engine. Generation numbers:
//   4: the current bomber: HDR switch, depth map and depth sorting, blend modes and layer order fed by maps;
//   3: the 6.003 bomber: as 4 with blend modes and layer order fixed for the pass;
//   2: the 3.005 bomber: no depth; current and run-start windows composited directly;
//   1: the 2.009 bomber: as 2 with SDR inputs only, particles and chances alternating, no particle events and
//      no position checksum;
//   0: the HDR 2.009 bomber: as 1, HDR throughout.
// Generations 4 and 3 draw through ring windows and a draw list, the others layer by layer; with no depth map
// and no map on the modes all generations from 2 up give the same colours and checksums.
#pragma once

#include "PVNLibComponents/Bombers/BomberEngine.h"
#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/ComponentPerks.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/BlendModes.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace PVNLib
{

template <int Generation>
class BomberGeneration : public MapFrame<BomberGeneration<Generation>>
{
    using Frame = MapFrame<BomberGeneration<Generation>>;

    static constexpr bool HDR_SWITCH = Generation >= 2;
    static constexpr bool ALWAYS_HDR = Generation == 0;
    static constexpr bool LEGACY_INPUTS = Generation <= 1;
    static constexpr bool DEPTH = Generation >= 3;
    static constexpr bool MAPPED_MODES = Generation == 4;
    static constexpr bool RING_WINDOWS = Generation >= 3;
    static constexpr bool PARTICLE_EVENTS = Generation >= 2;
    static constexpr bool POSITION_BITS = Generation >= 2;
    // The octave table is filled once per pass while no map feeds "Roughness".
    static constexpr bool PASS_OCTAVES = Generation >= 3;
    static constexpr Bombers::CheckSource CHECK_SOURCE =
        Generation == 4   ? Bombers::CheckSource{"PVN/Source/PVNLibComponents/Bomber4", 399}
        : Generation == 3 ? Bombers::CheckSource{"PVN/Source/PVNLibComponents/Bomber3", 386}
        : Generation == 2 ? Bombers::CheckSource{"PVN/Source/PVNLibComponents/Bomber2", 390}
        : Generation == 1 ? Bombers::CheckSource{"PVN/Source/PVNLibComponents/Bomber", 316}
                          : Bombers::CheckSource{"PVN/Source/PVNLibComponents/HDRBomber", 296};

public:
    BomberGeneration(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] { construct_inputs(params.get_defaults()); });
    }
    ~BomberGeneration() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static();

    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description;
        auto add = [&](const std::wstring& name, const std::wstring& caption, uint32_t type,
                       uint32_t flags) -> ConnectionPointDescriptor& {
            return description.add_connection_point(name, caption, type, flags);
        };
        const uint32_t colour_flags = ALWAYS_HDR ? CONNECTION_POINT_HDR : 0u;
        const uint32_t samplable = CONNECTION_POINT_SAMPLABLE;
        const uint32_t mode_flags = MAPPED_MODES ? samplable : 0u;
        using Zelk::Strings::format;
        if constexpr (LEGACY_INPUTS)
        {
            for (uint32_t n = 1; n <= Bombers::PARTICLE_COUNT; ++n)
            {
                add(format(L"Particle%u", n), format(L"Particle %u", n), CONNECTION_POINT_COLOR, colour_flags);
                add(format(L"Frequency%u", n), format(L"Chance %u", n), CONNECTION_POINT_GRAYSCALE, samplable);
            }
        }
        else
        {
            for (uint32_t n = 1; n <= Bombers::PARTICLE_COUNT; ++n)
                add(format(L"Particle%u", n), format(L"Particle %u", n), CONNECTION_POINT_COLOR, 0);
            for (uint32_t n = 1; n <= Bombers::PARTICLE_COUNT; ++n)
                add(format(L"HDRParticle%u", n), format(L"Particle %u", n), CONNECTION_POINT_COLOR,
                    CONNECTION_POINT_HDR);
            for (uint32_t n = 1; n <= Bombers::PARTICLE_COUNT; ++n)
                add(format(L"Frequency%u", n), format(L"Chance %u", n), CONNECTION_POINT_GRAYSCALE, samplable);
        }
        add(L"Background", L"Background", CONNECTION_POINT_COLOR, colour_flags);
        if constexpr (HDR_SWITCH)
            add(L"HDRBackground", L"Background", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR);
        const wchar_t* const greys[][2] = {
            {L"Opacity", L"Opacity"},
            {L"Size", L"Size"},
            {L"Rotation", L"Rotation"},
            {L"OffsetH", L"Offset H"},
            {L"OffsetV", L"Offset V"},
            {L"Squash", L"Squash"},
            {L"OpacityChaos", L"Opacity Chaos"},
            {L"SizeChaos", L"Size Chaos"},
            {L"RotationChaos", L"Rotation Chaos"},
            {L"OffsetChaosH", L"H Chaos"},
            {L"OffsetChaosV", L"V Chaos"},
            {L"SquashChaos", L"Squash Chaos"},
        };
        for (const auto& grey : greys)
            add(grey[0], grey[1], CONNECTION_POINT_GRAYSCALE, samplable);
        add(L"Tint", L"Tint Color", CONNECTION_POINT_COLOR, colour_flags);
        if constexpr (HDR_SWITCH)
            add(L"HDRTint", L"Tint Color", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR);
        add(L"TintAmount", L"Tint Amount", CONNECTION_POINT_GRAYSCALE, samplable);
        add(L"Roughness", L"Roughness", CONNECTION_POINT_GRAYSCALE, samplable);
        if constexpr (DEPTH)
            add(L"DepthMap", L"Depth Map", CONNECTION_POINT_GRAYSCALE,
                CONNECTION_POINT_HDR | samplable | CONNECTION_POINT_EXTERNALLY_FED);
        add(L"ParticleMode", L"Particle Mode", CONNECTION_POINT_LIST, mode_flags);
        if constexpr (HDR_SWITCH)
            add(L"HDRParticleMode", L"Particle Mode", CONNECTION_POINT_LIST, mode_flags);
        add(L"TintMode", L"Tint Mode", CONNECTION_POINT_LIST, mode_flags);
        if constexpr (HDR_SWITCH)
            add(L"HDRTintMode", L"Tint Mode", CONNECTION_POINT_LIST, mode_flags);
        add(L"OctavesScaleMode", L"Layering", CONNECTION_POINT_LIST, 0);
        add(L"LayerOrder", L"Layer Order", CONNECTION_POINT_LIST, mode_flags);
        if constexpr (DEPTH)
            add(L"DepthSorting", L"Depth Sorting", CONNECTION_POINT_LIST, 0);
        add(L"Details", L"Details", CONNECTION_POINT_GRAYSCALE, 0).set_double_range(0.0, Bombers::MAX_DETAILS);
        add(L"ParticleRepeats", L"Repeat", CONNECTION_POINT_UNSIGNED, 0).set_unsigned_range(1, Bombers::MAX_REPEATS);
        add(L"ParticlePerCell", L"Density", CONNECTION_POINT_UNSIGNED, 0).set_unsigned_range(1, Bombers::MAX_DENSITY);
        add(L"Variation", L"Variation", CONNECTION_POINT_UNSIGNED, 0).set_unsigned_range(1, 30000);
        description.set_default_connection(L"Particle1", DEFAULT_MAP);
        return description;
    }

    // The component item: the common items, the inputs and, with the HDR switch, the "HDRMode" item.
    static void create_component_schema(Serialization::Schema& item)
    {
        create_component_item_schema(item, get_class_interface_description());
        if constexpr (HDR_SWITCH)
            Utils::create_bool_value_schema(item.add_item(L"HDRMode", Serialization::ITEM_REQUIRED_UNIQUE));
    }
    static void create_defaults_schema(Serialization::Schema& item)
    {
        get_class_interface_description().create_schema(item);
        if constexpr (HDR_SWITCH)
            Utils::create_bool_value_schema(item.add_item(L"HDRMode", Serialization::ITEM_REQUIRED_UNIQUE));
    }

    bool is_hdr_mode() const { return m_hdr; }

    // ---- The HDR switch: visibility of the SDR and HDR inputs, transfer of the blend modes ----
    void set_hdr_mode(bool hdr, bool force)
    {
        static_assert(HDR_SWITCH);
        if (hdr == m_hdr && !force)
            return;
        const bool switched = hdr != m_hdr;
        m_hdr = hdr;
        using Zelk::Strings::format;
        for (uint32_t n = 1; n <= Bombers::PARTICLE_COUNT; ++n)
        {
            this->input(format(L"Particle%d", static_cast<int>(n))).set_visible(!hdr);
            this->input(format(L"HDRParticle%d", static_cast<int>(n))).set_visible(hdr);
        }
        for (const auto& pair :
             {std::pair{L"Background", L"HDRBackground"}, std::pair{L"Tint", L"HDRTint"},
              std::pair{L"ParticleMode", L"HDRParticleMode"}, std::pair{L"TintMode", L"HDRTintMode"}})
        {
            this->input(pair.first).set_visible(!hdr);
            this->input(pair.second).set_visible(hdr);
        }
        // Only a switch by the user carries the choice across: at construction (forced) the stored defaults
        // of both lists hold already.
        if (switched && !force)
        {
            ConnectionPoint& particle = this->input(L"ParticleMode");
            ConnectionPoint& hdr_particle = this->input(L"HDRParticleMode");
            ConnectionPoint& tint = this->input(L"TintMode");
            ConnectionPoint& hdr_tint = this->input(L"HDRTintMode");
            if (hdr)
            {
                if (!particle.is_connected())
                    hdr_particle.set_unsigned_value(Bombers::sdr_to_hdr_mode(particle.get_unsigned_value(), 0));
                if (!tint.is_connected())
                    hdr_tint.set_unsigned_value(Bombers::sdr_to_hdr_mode(tint.get_unsigned_value(), 8));
            }
            else
            {
                if (!hdr_particle.is_connected())
                    particle.set_unsigned_value(Bombers::hdr_to_sdr_mode(hdr_particle.get_unsigned_value()));
                if (!hdr_tint.is_connected())
                    tint.set_unsigned_value(Bombers::hdr_to_sdr_mode(hdr_tint.get_unsigned_value()));
            }
        }
        if (!this->is_modified())
            this->notify_changed(nullptr);
    }

    void get_properties(PropertiesList& properties, uint32_t interface_id) const final
    {
        Frame::get_properties(properties, interface_id);
        if constexpr (HDR_SWITCH)
            if (has_property_interface(interface_id, PROPERTY_INTERFACE_ORDINARY))
                append_property(properties, get_property(HDR_MODE, get_property_interface_id(
                                                                       interface_id, PROPERTY_INTERFACE_ORDINARY)));
    }

    Property get_property(const std::wstring& name, uint32_t interface_id) const final
    {
        if (!HDR_SWITCH || name != HDR_MODE)
            return Frame::get_property(name, interface_id);
        Property property(const_cast<BomberGeneration&>(*this), HDR_MODE, L"HDR Mode", PROPERTY_BOOL, 1, interface_id,
                          false);
        property.set_bool(m_hdr);
        property.set_attributes(0x30);
        return property;
    }

    void set_property(const Property& property) final
    {
        if constexpr (HDR_SWITCH)
            if (property.get_name() == HDR_MODE)
            {
                set_hdr_mode(property.get_bool(), false);
                return;
            }
        Frame::set_property(property);
    }

    void fetch(FetchItemHolder& holder) final
    {
        if constexpr (HDR_SWITCH)
            set_hdr_mode(holder.get_item().get_item(HDR_MODE).get_parameter(L"value").get_boolean(), false);
        Frame::fetch(holder);
    }

    void store(StoreItemHolder& holder) const final
    {
        Frame::store(holder);
        if constexpr (HDR_SWITCH)
            store_hdr_mode(holder.get_item());
    }

    void store_defaults(Serialization::DataItem& item) const final
    {
        Frame::store_defaults(item);
        if constexpr (HDR_SWITCH)
            store_hdr_mode(item);
    }

    Perks get_own_perks() const final
    {
        Perks perks{};
        perks[PERK_DISCRETE] = 1;
        perks[PERK_SIZABLE] = 1;
        perks[PERK_RANDOMIZABLE] = 1;
        perks[PERK_BASE] = 1;
        return perks;
    }

    bool clamps_output() const final { return HDR_SWITCH ? m_hdr : ALWAYS_HDR; }

    // ---- The pass ----
    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) final
    {
        Frame::initialize(renderer, flow_values);
        m_always_regenerate = this->has_flow_dependencies();
        m_window_slot = renderer.allocate_sampling_context_slot();
        m_second_slot = renderer.allocate_sampling_context_slot();
        if (!this->is_changed())
            return;
        try
        {
            derive_settings();
        }
        catch (...)
        {
            // The next pass derives the settings again rather than sampling with half of them.
            this->mark_changed();
            throw;
        }
    }

    void bind_sampling_context(SamplingContext& context) final
    {
        Frame::bind_sampling_context(context);
        bind_windows(context, m_window_slot);
        if constexpr (RING_WINDOWS)
        {
            const uint32_t octaves = m_settings.octaves;
            const uint32_t cells = m_settings.shape.cell_count;
            auto* list = static_cast<Bombers::LayerList*>(context.get_slot_checked(m_second_slot));
            if (list == nullptr || !list->fits(octaves, cells))
            {
                auto fresh = std::make_unique<Bombers::LayerList>(octaves, cells);
                context.set_slot(m_second_slot, fresh.get());
                fresh.release();
                delete list;
            }
            else
                list->built = false;
        }
        else
            bind_windows(context, m_second_slot);
    }

    void unbind_sampling_context(SamplingContext& context) final
    {
        Frame::unbind_sampling_context(context);
        delete static_cast<Bombers::WindowSet*>(context.get_slot_checked(m_window_slot));
        context.set_slot(m_window_slot, nullptr);
        if constexpr (RING_WINDOWS)
            delete static_cast<Bombers::LayerList*>(context.get_slot_checked(m_second_slot));
        else
            delete static_cast<Bombers::WindowSet*>(context.get_slot_checked(m_second_slot));
        context.set_slot(m_second_slot, nullptr);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) final
    {
        Bombers::OctaveTable local;
        const Bombers::OctaveTable* table = &m_settings.octave_table;
        if (!PASS_OCTAVES || m_roughness.map != nullptr)
        {
            const double roughness = m_roughness.sample(record, context, states, key, false);
            Bombers::compute_octaves(m_settings.octave_mode, local, m_settings.octaves, m_settings.fraction,
                                     m_settings.cell_size, roughness);
            table = &local;
        }
        const bool hdr = uses_hdr();
        (HDR_SWITCH && hdr ? m_hdr_background : m_background).sample(record, context, states, key, hdr);
        this->merge_choice(record, 0);
        if constexpr (RING_WINDOWS)
            sample_list(record, *table, table == &local || m_always_regenerate, context, states, key);
        else
            sample_layers(record, *table, context, states, key);
    }

private:
    static constexpr const wchar_t* HDR_MODE = L"HDRMode";

    // What initialize derives for the pass; the samples only read it.
    struct Settings
    {
        double cell_size = 1.0;
        uint32_t density = 1;
        double details = 0.0;
        uint32_t octaves = 1;
        double fraction = 0.0;
        Bombers::OctaveMode octave_mode = Bombers::OCTAVES_SIMPLE;
        Bombers::DepthOrder depth_order = Bombers::DEPTH_ACROSS_LAYERS;
        uint32_t variation_seed = 0;
        uint32_t octave_seeds[Bombers::MAX_OCTAVES] = {};
        int64_t period_x = 0;
        int64_t period_y = 0;
        bool seamless = false;
        Bombers::OctaveTable octave_table;
        Bombers::WindowShape shape = Bombers::build_window_shape(1);
        BlendFunction particle_blend = nullptr;
        BlendFunction tint_blend = nullptr;
        uint32_t layer_order = 0;
        bool position_bits[Bombers::PARTICLE_COUNT] = {};
    };

    bool uses_hdr() const { return HDR_SWITCH ? m_hdr : ALWAYS_HDR; }

    void store_hdr_mode(Serialization::DataItem& item) const
    {
        item.add_unique_item(HDR_MODE).add_parameter(Serialization::TYPE_BOOLEAN, L"value").set_boolean(m_hdr);
    }

    void construct_inputs(const Serialization::DataItem* defaults)
    {
        using Zelk::Strings::format;
        const RGBAColor PARTICLE_COLOURS[Bombers::PARTICLE_COUNT] = {{0.0, 40.0 / 255.0, 100.0 / 255.0, 1.0},
                                                                     {0.0, 130.0 / 255.0, 1.0, 1.0},
                                                                     {1.0, 245.0 / 255.0, 160.0 / 255.0, 1.0},
                                                                     {1.0, 170.0 / 255.0, 0.0, 1.0},
                                                                     {160.0 / 255.0, 75.0 / 255.0, 0.0, 1.0}};
        constexpr double CHANCES[Bombers::PARTICLE_COUNT] = {1.0, 0.8, 0.6, 0.4, 0.2};
        const RGBAColor background{0.0, 20.0 / 255.0, 40.0 / 255.0, 1.0};
        const RGBAColor tint{1.0, 180.0 / 255.0, 0.0, 1.0};
        for (uint32_t n = 0; n < Bombers::PARTICLE_COUNT; ++n)
        {
            m_particles[n] = ColorInput(this->input(format(L"Particle%u", n + 1)));
            m_particles[n].apply_default(defaults, PARTICLE_COLOURS[n]);
            set_up_particle_point(*m_particles[n].point);
            if constexpr (HDR_SWITCH)
            {
                m_hdr_particles[n] = ColorInput(this->input(format(L"HDRParticle%u", n + 1)));
                m_hdr_particles[n].apply_default(defaults, PARTICLE_COLOURS[n]);
                set_up_particle_point(*m_hdr_particles[n].point);
            }
            m_chances[n] = ValueInput(this->input(format(L"Frequency%u", n + 1)));
            m_chances[n].apply_default(defaults, CHANCES[n]);
        }
        m_background = ColorInput(this->input(L"Background"));
        m_background.apply_default(defaults, background);
        m_background.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        if constexpr (HDR_SWITCH)
        {
            m_hdr_background = ColorInput(this->input(L"HDRBackground"));
            m_hdr_background.apply_default(defaults, background);
            m_hdr_background.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        }
        auto value = [&](ValueInput& record, const wchar_t* name, double built_in, double ui_minimum = 0.0,
                         double ui_maximum = 0.0) {
            record = ValueInput(this->input(name));
            if (ui_minimum != ui_maximum)
                record.point->set_real_ui_range(ui_minimum, ui_maximum);
            record.apply_default(defaults, built_in);
        };
        value(m_opacity, L"Opacity", 1.0);
        value(m_size, L"Size", 0.5);
        value(m_rotation, L"Rotation", 0.0, 0.0, 3.6);
        value(m_offset_h, L"OffsetH", 0.5, -1.0, 1.0);
        value(m_offset_v, L"OffsetV", 0.5, -1.0, 1.0);
        value(m_squash, L"Squash", 0.5, -1.0, 1.0);
        value(m_opacity_chaos, L"OpacityChaos", 0.0);
        value(m_size_chaos, L"SizeChaos", 0.5);
        value(m_rotation_chaos, L"RotationChaos", 0.0);
        value(m_squash_chaos, L"SquashChaos", 0.0);
        value(m_offset_chaos_h, L"OffsetChaosH", 0.0);
        value(m_offset_chaos_v, L"OffsetChaosV", 0.0);
        value(m_roughness, L"Roughness", 0.1);
        m_roughness.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        m_tint = ColorInput(this->input(L"Tint"));
        m_tint.apply_default(defaults, tint);
        if constexpr (HDR_SWITCH)
        {
            m_hdr_tint = ColorInput(this->input(L"HDRTint"));
            m_hdr_tint.apply_default(defaults, tint);
        }
        value(m_tint_amount, L"TintAmount", 0.2);
        if constexpr (DEPTH)
            m_depth = ValueInput(this->input(L"DepthMap"));
        // "Details" is a plain count of octaves: files and defaults hold it in its own units, 0 to 10.
        this->input(L"Details").set_real_ui_range(0.0, Bombers::MAX_DETAILS);
        this->input(L"Details").apply_default_real_value(defaults, 3.0);
        this->input(L"ParticlePerCell").apply_default_unsigned_value(defaults, 1);
        this->input(L"ParticleRepeats").apply_default_unsigned_value(defaults, 10);
        const bool hdr_lists = ALWAYS_HDR;
        add_modes(L"ParticleMode", hdr_lists, 0, m_particle_mode, defaults);
        if constexpr (HDR_SWITCH)
            add_modes(L"HDRParticleMode", true, 0, m_hdr_particle_mode, defaults);
        add_modes(L"TintMode", hdr_lists, hdr_lists ? 8 : 17, m_tint_mode, defaults);
        if constexpr (HDR_SWITCH)
            add_modes(L"HDRTintMode", true, 8, m_hdr_tint_mode, defaults);
        add_items(L"OctavesScaleMode", {L"Simple", L"Simple (Normalized)", L"Balanced"}, nullptr, defaults);
        add_items(L"LayerOrder", {L"Small on top", L"Big on top"}, MAPPED_MODES ? &m_layer_order : nullptr, defaults);
        if constexpr (DEPTH)
            add_items(L"DepthSorting", {L"Across layers", L"Within layers"}, nullptr, defaults);
        this->input(L"Variation").apply_default_unsigned_value(defaults, 1);
        if constexpr (HDR_SWITCH)
        {
            bool hdr = false;
            if (defaults != nullptr && defaults->has_item(HDR_MODE))
            {
                const Serialization::DataItem& item = defaults->get_item(HDR_MODE);
                if (item.has_parameter(L"value") &&
                    item.get_parameter(L"value").get_type() == Serialization::TYPE_BOOLEAN)
                    hdr = item.get_parameter(L"value").get_boolean();
            }
            set_hdr_mode(hdr, true);
        }
    }

    void set_up_particle_point(ConnectionPoint& point)
    {
        point.set_propagation_blocked();
        if constexpr (PARTICLE_EVENTS)
        {
            point.set_properties_list_handler(
                Zelk::Events::make_invoke_adapter(this, &BomberGeneration::list_particle_properties));
            point.set_property_handler(
                Zelk::Events::make_invoke_adapter(this, &BomberGeneration::get_particle_property));
            point.set_event_driven(true);
        }
    }

    // The warning that a particle's source is tied to the picture size, so that the particle may be cropped.
    static constexpr const wchar_t* CROPPED_WARNING = L"CroppedBomberParticleWarning";

    static bool has_image_dependent_source(const ConnectionPoint& point)
    {
        PerksMemo memo;
        return point.get_connected_component()->get_perks(memo)[PERK_IMAGE_DEPENDENT] != 0;
    }

    Property make_cropped_warning(uint32_t interface_id) const
    {
        return Property(const_cast<BomberGeneration&>(*this), CROPPED_WARNING, L"Cropped Bomber Particle Warning",
                        PROPERTY_FLAGGED_STRING, 6, interface_id, true);
    }

    void list_particle_properties(ConnectionPoint::GetPropertiesListEventArgs& args)
    {
        if (args.point.has_samplable_source() && has_image_dependent_source(args.point))
            append_property(args.properties, make_cropped_warning(get_property_interface_id(
                                                 args.interface_mask, PROPERTY_INTERFACE_ORDINARY)));
    }

    void get_particle_property(ConnectionPoint::GetPropertyEventArgs& args)
    {
        if (args.name != CROPPED_WARNING)
            return;
        using Zelk::Strings::format;
        if (!args.point.has_samplable_source())
            throw Zelk::StateError(format(L"Connection point '%ls' is not samplable", args.point.get_name().c_str()));
        if (!has_image_dependent_source(args.point))
            throw Zelk::StateError(format(L"Unable to get 'CroppedBomberParticleWarning' property when the component "
                                          L"connected to the particle input '%ls' is not size-independent",
                                          args.point.get_name().c_str()));
        args.result = std::make_unique<Property>(make_cropped_warning(args.interface_id));
    }

    void add_modes(const wchar_t* name, bool hdr_list, uint32_t built_in, IntegerInput& record,
                   const Serialization::DataItem* defaults)
    {
        ConnectionPoint& point = this->input(name);
        const uint32_t count = hdr_list ? HDR_BLEND_MODE_COUNT : BLEND_MODE_COUNT;
        for (uint32_t i = 0; i < count; ++i)
            point.add_string(hdr_list ? Bombers::HDR_MODE_CAPTIONS[i] : Bombers::SDR_MODE_CAPTIONS[i]);
        if constexpr (MAPPED_MODES)
        {
            record = IntegerInput(point);
            record.apply_default(defaults, built_in);
        }
        else
            point.apply_default_unsigned_value(defaults, built_in);
    }

    void add_items(const wchar_t* name, std::initializer_list<const wchar_t*> items, IntegerInput* record,
                   const Serialization::DataItem* defaults)
    {
        ConnectionPoint& point = this->input(name);
        for (const wchar_t* item : items)
            point.add_string(item);
        if (record != nullptr)
        {
            *record = IntegerInput(point);
            record->apply_default(defaults, 0);
        }
        else
            point.apply_default_unsigned_value(defaults, 0);
    }

    // The blend function of a mode index of the HDR or the SDR list. For an index past it the 3.005 generation
    // keeps `previous`, the last pass's selection; otherwise, or with none yet (nothing to draw with), an
    // ArgumentError with the message of the list's input.
    BlendFunction blend_function(uint32_t index, bool hdr, bool tint, BlendFunction previous = nullptr) const
    {
        const BlendFunction function = hdr ? get_hdr_blend_function(index) : get_blend_function(index);
        if (function == nullptr && Generation == 2 && previous != nullptr)
            return previous;
        if (function == nullptr)
            throw Zelk::ArgumentError(Zelk::Strings::format(tint ? L"Unexpected tint particle mode %u in bomber '%ls'."
                                                                 : L"Unexpected particle mode %u in bomber '%ls'.",
                                                            index, this->get_name().c_str()));
        return function;
    }

    void update_inputs()
    {
        const bool hdr = uses_hdr();
        if constexpr (HDR_SWITCH)
            m_hdr_background.update();
        m_background.update();
        for (uint32_t n = 0; n < Bombers::PARTICLE_COUNT; ++n)
        {
            m_particles[n].update();
            if constexpr (HDR_SWITCH)
                m_hdr_particles[n].update();
            m_chances[n].update();
        }
        for (ValueInput* record :
             {&m_opacity, &m_size, &m_squash, &m_rotation, &m_offset_h, &m_offset_v, &m_opacity_chaos, &m_size_chaos,
              &m_rotation_chaos, &m_squash_chaos, &m_offset_chaos_h, &m_offset_chaos_v})
            record->update();
        m_tint.update();
        if constexpr (HDR_SWITCH)
            m_hdr_tint.update();
        m_tint_amount.update();
        m_roughness.update();
        if constexpr (DEPTH)
            m_depth.update();
        if constexpr (MAPPED_MODES)
        {
            m_layer_order.update();
            if (hdr)
            {
                m_hdr_particle_mode.update();
                m_hdr_tint_mode.update();
            }
            else
            {
                m_particle_mode.update();
                m_tint_mode.update();
            }
        }
    }

    // Whether samples of a particle's source depend on their position within a raster.
    static bool position_bit(const ColorInput& particle)
    {
        if (!particle.point->has_samplable_source())
            return false;
        const SamplableComponent* source = SamplableComponent::get_input_source(*particle.point);
        return source != nullptr && source->is_bitmap_based_upstream();
    }

    void derive_settings()
    {
        update_inputs();
        Settings s;
        const bool hdr = uses_hdr();
        for (uint32_t n = 0; n < Bombers::PARTICLE_COUNT; ++n)
            s.position_bits[n] = POSITION_BITS && position_bit(hdr ? m_hdr_particles[n] : m_particles[n]);
        // Counts outside the descriptor ranges (a control may drive them) are held within them.
        const uint32_t repeats =
            std::clamp<uint32_t>(this->input(L"ParticleRepeats").get_unsigned_value(), 1, Bombers::MAX_REPEATS);
        s.density = std::clamp<uint32_t>(this->input(L"ParticlePerCell").get_unsigned_value(), 1, Bombers::MAX_DENSITY);
        s.cell_size = (1.0 / s.density) * (1.0 / repeats);
        s.seamless = this->get_last_settings().seamless;
        if (s.seamless)
        {
            auto period = [&](double region) {
                const int64_t cells = Zelk::Math::to_int32_saturated(Zelk::Math::round(region));
                return static_cast<int64_t>(repeats) * std::max<int64_t>(cells, 0) * s.density;
            };
            s.period_x = period(this->get_seamless_region_x());
            s.period_y = period(this->get_seamless_region_y());
        }
        derive_octave_count(s);
        // The older generations fix their blend modes for the pass: the particle mode is read before the
        // octave function, the tint mode after it.
        if constexpr (!MAPPED_MODES)
            s.particle_blend = blend_function(
                this->input(uses_hdr() && HDR_SWITCH ? L"HDRParticleMode" : L"ParticleMode").get_unsigned_value(),
                uses_hdr() || ALWAYS_HDR, false, m_settings.particle_blend);
        const uint32_t octave_mode = this->input(L"OctavesScaleMode").get_unsigned_value();
        if (octave_mode > Bombers::OCTAVES_BALANCED)
            throw Zelk::ArgumentError(Zelk::Strings::format(L"Unexpected octaves scale mode %u in bomber '%ls'.",
                                                            octave_mode, this->get_name().c_str()));
        s.octave_mode = static_cast<Bombers::OctaveMode>(octave_mode);
        if (PASS_OCTAVES && m_roughness.map == nullptr)
            Bombers::compute_octaves(s.octave_mode, s.octave_table, s.octaves, s.fraction, s.cell_size,
                                     m_roughness.constant);
        if constexpr (DEPTH)
        {
            const uint32_t order = this->input(L"DepthSorting").get_unsigned_value();
            if (order > Bombers::DEPTH_WITHIN_LAYERS)
                throw Zelk::ArgumentError(Zelk::Strings::format(L"Unexpected depth order mode %u in bomber '%ls'.",
                                                                order, this->get_name().c_str()));
            s.depth_order = static_cast<Bombers::DepthOrder>(order);
        }
        // The blend modes: the current generation's while no map feeds them (a map-fed mode is read per
        // particle); the tint mode of the older ones.
        if constexpr (MAPPED_MODES)
        {
            const IntegerInput& particle = hdr ? m_hdr_particle_mode : m_particle_mode;
            const IntegerInput& tint = hdr ? m_hdr_tint_mode : m_tint_mode;
            if (particle.map == nullptr)
                s.particle_blend = blend_function(particle.value, hdr, false);
            if (tint.map == nullptr)
                s.tint_blend = blend_function(tint.value, hdr, true);
            s.layer_order = m_layer_order.value;
        }
        else
        {
            const bool hdr_list = hdr || ALWAYS_HDR;
            s.tint_blend =
                blend_function(this->input(hdr && HDR_SWITCH ? L"HDRTintMode" : L"TintMode").get_unsigned_value(),
                               hdr_list, true, m_settings.tint_blend);
        }
        s.variation_seed = this->randomize(this->input(L"Variation").get_unsigned_value());
        for (uint32_t k = 0; k < Bombers::MAX_OCTAVES; ++k)
            s.octave_seeds[k] = (s.variation_seed | (s.variation_seed << 16)) ^ (k << 16);
        // The older generations read their layer order once the seeds are set.
        if constexpr (!MAPPED_MODES)
            s.layer_order = this->input(L"LayerOrder").get_unsigned_value() != 0 ? 1u : 0u;
        s.shape = Bombers::build_window_shape(s.density);
        m_settings = std::move(s);
    }

    void derive_octave_count(Settings& s)
    {
        const uint32_t count =
            Bombers::count_octaves(this->input(L"Details").get_real_value(), CHECK_SOURCE, s.details, s.fraction);
        m_octaves_count = count;
        s.octaves = count;
    }

    void bind_windows(SamplingContext& context, uint32_t slot) const
    {
        const uint32_t octaves = m_settings.octaves;
        const uint32_t width = m_settings.shape.width;
        auto* set = static_cast<Bombers::WindowSet*>(context.get_slot_checked(slot));
        if (set != nullptr && set->fits(octaves, width))
        {
            set->reset();
            return;
        }
        auto fresh = std::make_unique<Bombers::WindowSet>(octaves, width);
        context.set_slot(slot, fresh.get());
        fresh.release();
        delete set;
    }

    // ---- Cells ----
    double read(const ValueInput& input, const SampleRecord& at, SamplingContext& context, const MetadataStack* states,
                uint64_t key, bool hdr = false) const
    {
        if (input.map == nullptr)
            return input.constant;
        SampleRecord fresh = fresh_sample_record(at);
        return input.sample(fresh, context, states, key, hdr);
    }

    uint32_t cell_hash(int64_t a, int64_t b, uint32_t octave) const
    {
        if (m_settings.seamless)
        {
            const int64_t qx = m_settings.period_x << octave;
            const int64_t qy = m_settings.period_y << octave;
            if (a < 0)
                a += qx;
            else if (a >= qx)
                a -= qx;
            if (b < 0)
                b += qy;
            else if (b >= qy)
                b -= qy;
        }
        return Bombers::hash_cell(static_cast<uint32_t>(static_cast<uint64_t>(a)),
                                  static_cast<uint32_t>(static_cast<uint64_t>(b)), m_settings.octave_seeds[octave]);
    }

    static double limit_unit(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

    void generate_cell(Bombers::ParticleCell& cell, int64_t gx, int64_t gy, uint32_t octave, double s,
                       SamplingContext& context, const MetadataStack* states, uint64_t key) const
    {
        SampleRecord centre;
        centre.x = (static_cast<double>(gx) + 0.5) * s;
        centre.y = (static_cast<double>(gy) + 0.5) * s;
        cell.hash = cell_hash(gx, gy, octave);
        const uint32_t seed = cell.hash ^ m_settings.variation_seed;
        auto random = [seed](uint32_t k) { return Zelk::Math::integer_noise(static_cast<int32_t>(seed + k)); };
        const double reach = m_settings.density * (s * 0.5);
        auto offset = [&](const ValueInput& base_input, const ValueInput& chaos_input, uint32_t k) {
            const double base = 2.0 * read(base_input, centre, context, states, key) - 1.0;
            const double chaos = read(chaos_input, centre, context, states, key);
            const double q = base + chaos * (2.0 * random(k) - 1.0);
            return q < -1.0 ? -1.0 : (q > 1.0 ? 1.0 : q);
        };
        cell.x = centre.x + offset(m_offset_h, m_offset_chaos_h, 0) * reach;
        cell.y = centre.y + offset(m_offset_v, m_offset_chaos_v, 1) * reach;
        SampleRecord at;
        at.x = cell.x;
        at.y = cell.y;
        const double angle = (read(m_rotation, at, context, states, key) +
                              read(m_rotation_chaos, at, context, states, key) * (random(2) - 0.5)) *
                             6.283185307179586;
        Zelk::Math::sin_cos(angle, cell.sine, cell.cosine);
        const double z = limit_unit(read(m_size, at, context, states, key) +
                                    read(m_size_chaos, at, context, states, key) * (2.0 * random(3) - 1.0));
        const double g = limit_unit(read(m_squash, at, context, states, key) +
                                    read(m_squash_chaos, at, context, states, key) * (2.0 * random(4) - 1.0));
        const double fx = g < 0.5 ? 1.0 : 2.0 * (1.0 - g);
        const double fy = g > 0.5 ? 1.0 : 2.0 * g;
        cell.width = ((z * fx) * s) * m_settings.density;
        cell.height = ((z * fy) * s) * m_settings.density;
        if constexpr (DEPTH)
            cell.depth = read(m_depth, at, context, states, key, true);
        cell.opacity = limit_unit(read(m_opacity, at, context, states, key) +
                                  read(m_opacity_chaos, at, context, states, key) * (2.0 * random(5) - 1.0));
        const bool hdr = uses_hdr();
        SampleRecord tint = fresh_sample_record(at);
        (HDR_SWITCH && hdr ? m_hdr_tint : m_tint).sample(tint, context, states, key, hdr);
        cell.tint = {tint.red, tint.green, tint.blue, tint.alpha};
        cell.tint_amount = read(m_tint_amount, at, context, states, key);
        double sums[Bombers::PARTICLE_COUNT];
        double total = 0.0;
        double largest = 0.0;
        for (uint32_t n = 0; n < Bombers::PARTICLE_COUNT; ++n)
        {
            const double chance = read(m_chances[n], at, context, states, key);
            total += chance;
            sums[n] = total;
            if (chance > largest)
                largest = chance;
        }
        cell.particle = Bombers::NO_PARTICLE;
        if (total > Bombers::EPSILON)
        {
            const double scaled = random(6) * total;
            const double limit = total - Bombers::EPSILON < scaled ? total - Bombers::EPSILON : scaled;
            for (uint32_t n = 0; n < Bombers::PARTICLE_COUNT; ++n)
                if (sums[n] * largest > limit)
                {
                    cell.particle = n;
                    break;
                }
        }
    }

    // Generates the cells (x + c, y + r) of rows r = -R..R; only the rightmost cell of each row when
    // `right_column_only`.
    void generate_rows(Bombers::Window& window, int64_t x, int64_t y, bool right_column_only, uint32_t octave, double s,
                       SamplingContext& context, const MetadataStack* states, uint64_t key) const
    {
        const Bombers::WindowShape& shape = m_settings.shape;
        const uint32_t w = shape.width;
        const int32_t radius = shape.radius;
        for (int32_t r = -radius; r <= radius; ++r)
        {
            const uint32_t k = static_cast<uint32_t>(r + radius);
            const int32_t h = static_cast<int32_t>(shape.half_length(k));
            const uint32_t row = (window.ring_y + k) % w;
            for (int32_t c = right_column_only ? h : -h; c <= h; ++c)
            {
                const uint32_t column = (static_cast<uint32_t>(radius + c) + window.ring_x) % w;
                generate_cell(window.cells[row * w + column], x + c, y + r, octave, s, context, states, key);
            }
        }
    }

    // The bottom cell of each column c = -R..R.
    void generate_bottom_row(Bombers::Window& window, int64_t x, int64_t y, uint32_t octave, double s,
                             SamplingContext& context, const MetadataStack* states, uint64_t key) const
    {
        const Bombers::WindowShape& shape = m_settings.shape;
        const uint32_t w = shape.width;
        const int32_t radius = shape.radius;
        for (int32_t c = -radius; c <= radius; ++c)
        {
            const uint32_t k = static_cast<uint32_t>(c + radius);
            const int32_t h = static_cast<int32_t>(shape.half_length(k));
            const uint32_t row = (static_cast<uint32_t>(radius + h) + window.ring_y) % w;
            const uint32_t column = (k + window.ring_x) % w;
            generate_cell(window.cells[row * w + column], x + c, y + h, octave, s, context, states, key);
        }
    }

    // ---- Drawing one particle over the record ----
    void draw(SampleRecord& record, const Bombers::ParticleCell& cell, double weight, double px, double py,
              SamplingContext& context, const MetadataStack* states, uint64_t key) const
    {
        if (cell.particle >= Bombers::NO_PARTICLE || !(cell.opacity > 1e-7) || !(cell.width > 0.0) ||
            !(cell.height > 0.0))
            return;
        double u = 0.0;
        double v = 0.0;
        if (!Bombers::to_particle_space(px, py, cell, u, v))
            return;
        const bool hdr = uses_hdr();
        SampleRecord local;
        local.x = u;
        local.y = v;
        (HDR_SWITCH && hdr ? m_hdr_particles : m_particles)[cell.particle].sample(local, context, states, key, hdr);
        if (POSITION_BITS && m_settings.position_bits[cell.particle])
        {
            Zelk::Adler32 adler(0);
            const double uv[2] = {u, v};
            adler.update(uv, sizeof(uv));
            local.checksum = merge_sample_checksum(local.checksum, adler.get_value() ^ this->get_checksum_salt());
        }
        // A mode fed by a map is read here, at the sample; otherwise the setting's mode stands.
        const auto blend_of = [&](BlendFunction fixed, const IntegerInput& ldr_mode, const IntegerInput& hdr_mode) {
            if constexpr (MAPPED_MODES)
            {
                const IntegerInput& mode = hdr ? hdr_mode : ldr_mode;
                if (mode.map != nullptr)
                    return mapped_function(mode.sample(record, context, states, key), hdr);
            }
            return fixed;
        };
        const BlendFunction tint_blend = blend_of(m_settings.tint_blend, m_tint_mode, m_hdr_tint_mode);
        BlendColor particle{local.red, local.green, local.blue, local.alpha};
        tint_blend(particle, particle, cell.tint, cell.tint_amount);
        const BlendFunction particle_blend = blend_of(m_settings.particle_blend, m_particle_mode, m_hdr_particle_mode);
        BlendColor result{record.red, record.green, record.blue, record.alpha};
        // Weights above 1 (a roughness above 1) would push the opacity past what the blend modes accept.
        const double opacity = cell.opacity * weight;
        particle_blend(result, result, particle, opacity > 1.0 ? 1.0 : opacity);
        record.red = result.red;
        record.green = result.green;
        record.blue = result.blue;
        record.alpha = result.alpha;
        record.checksum = merge_sample_checksum(record.checksum, local.checksum);
        this->merge_choice(record, cell.hash);
    }

    // A map-fed index is held within the list's range, so it always names a function.
    static BlendFunction mapped_function(uint32_t index, bool hdr)
    {
        const BlendFunction function = hdr ? get_hdr_blend_function(index) : get_blend_function(index);
        return function != nullptr ? function : (hdr ? get_hdr_blend_function(0) : get_blend_function(0));
    }

    // ---- Ring windows and the draw list ----
    // Moves the window of an octave onto the point's cell: nothing within the same cell, one new column one
    // cell to the right, the whole window otherwise (and at every sample under the always-regenerate flag).
    // Gives whether the window changed.
    bool update_ring_window(Bombers::Window& window, double px, double py, const Bombers::OctaveTable& table,
                            uint32_t octave, SamplingContext& context, const MetadataStack* states, uint64_t key) const
    {
        const double s = table.entries[octave].cell_size;
        const int64_t x = Bombers::cell_index(px / s);
        const int64_t y = Bombers::cell_index(py / s);
        if (x == window.last_x && y == window.last_y && !m_always_regenerate)
            return false;
        const bool incremental = !m_always_regenerate && y == window.last_y && x - 1 == window.last_x;
        if (incremental)
            window.ring_x = (window.ring_x + 1) % m_settings.shape.width;
        window.last_x = x;
        window.last_y = y;
        generate_rows(window, x, y, incremental, octave, s, context, states, key);
        return true;
    }

    // The draw list holds every cell of every window, in layer order (octave 0 first with "Small on top") and
    // within a layer in the window's row order; a connected depth map sorts it. It is rebuilt when a window
    // changed, when `force` asks (a table made for this sample) or when the layer order differs from the one
    // it was built with, and is reused otherwise. A mapped layer order is read at every sample, so that the
    // order and its checksum depend on the sample alone, not on which sample last rebuilt the list.
    void sample_list(SampleRecord& record, const Bombers::OctaveTable& table, bool force, SamplingContext& context,
                     const MetadataStack* states, uint64_t key) const
    {
        auto& windows = *static_cast<Bombers::WindowSet*>(context.get_slot(m_window_slot));
        auto& list = *static_cast<Bombers::LayerList*>(context.get_slot(m_second_slot));
        double px = record.x;
        double py = record.y;
        this->wrap_point(px, py);
        const uint32_t n = table.used;
        bool changed = false;
        for (uint32_t o = 0; o < n; ++o)
            changed = update_ring_window(windows[o], px, py, table, o, context, states, key) || changed;
        uint32_t order = m_settings.layer_order;
        if constexpr (MAPPED_MODES)
        {
            if (m_layer_order.map != nullptr)
                order = m_layer_order.sample(record, context, states, key);
        }
        const uint32_t count = n * m_settings.shape.cell_count;
        if (changed || force || !list.built || order != list.order)
        {
            for (uint32_t o = 0; o < n; ++o)
                append_layer_entries(windows[o], list, table.entries[o], order == 0 ? o : n - 1 - o);
            if constexpr (DEPTH)
            {
                if (m_depth.map != nullptr)
                {
                    Bombers::LayerEntry* const first = list.entries.get();
                    if (m_settings.depth_order == Bombers::DEPTH_ACROSS_LAYERS)
                        std::sort(first, first + count, [](const Bombers::LayerEntry& a, const Bombers::LayerEntry& b) {
                            return Bombers::compare_across_layers(a, b);
                        });
                    else
                        std::sort(first, first + count, [](const Bombers::LayerEntry& a, const Bombers::LayerEntry& b) {
                            return Bombers::compare_within_layers(a, b);
                        });
                }
            }
            list.built = true;
            list.order = order;
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            const Bombers::LayerEntry& entry = list.entries[i];
            if (entry.cell != nullptr)
                draw(record, *entry.cell, entry.octave->weight, px, py, context, states, key);
        }
    }

    // Writes the cells of a window into the list from the layer's place on (layer x cell count), row by row
    // from the top; their sequence numbers are their places in the unsorted list.
    void append_layer_entries(const Bombers::Window& window, Bombers::LayerList& list,
                              const Bombers::OctaveEntry& octave, uint32_t layer) const
    {
        uint32_t sequence = layer * m_settings.shape.cell_count;
        visit_window(window, [&](const Bombers::ParticleCell& cell) {
            list.entries[sequence] = Bombers::make_layer_entry(&cell, &octave, layer, sequence);
            ++sequence;
        });
    }

    // Visits the cells of a window row by row from the top and each row from the left.
    template <class Visit>
    void visit_window(const Bombers::Window& window, Visit&& visit) const
    {
        const Bombers::WindowShape& shape = m_settings.shape;
        const uint32_t w = shape.width;
        const uint32_t radius = static_cast<uint32_t>(shape.radius);
        for (uint32_t k = 0; k < w; ++k)
        {
            const uint32_t length = shape.row_lengths[k];
            if (length == 0)
                continue;
            const uint32_t h = (length - 1) >> 1;
            const uint32_t row = (window.ring_y + k) % w;
            for (uint32_t c = 0; c < length; ++c)
                visit(window.cells[row * w + (window.ring_x + radius - h + c) % w]);
        }
    }

    // ---- Current and run-start windows, composited layer by layer ----
    void update_run_window(Bombers::WindowSet& current, Bombers::WindowSet& starts, uint32_t octave, double px,
                           double py, double s, SamplingContext& context, const MetadataStack* states,
                           uint64_t key) const
    {
        Bombers::Window& a = current[octave];
        Bombers::Window& start = starts[octave];
        const int64_t x = Bombers::cell_index(px / s);
        const int64_t y = Bombers::cell_index(py / s);
        const uint32_t w = m_settings.shape.width;
        if (!m_always_regenerate)
        {
            if (start.last_x == x && start.last_y == y)
            {
                current.copy_window(a, start);
                return;
            }
            if (a.last_x == x && a.last_y == y)
                return;
            if (a.last_y == y && a.last_x == x - 1)
            {
                a.ring_x = (a.ring_x + 1) % w;
                a.last_x = x;
                generate_rows(a, x, y, true, octave, s, context, states, key);
                return;
            }
            if (start.last_x == x && start.last_y == y - 1)
            {
                current.copy_window(a, start);
                a.ring_y = (start.ring_y + 1) % w;
                a.last_y = y;
                generate_bottom_row(a, x, y, octave, s, context, states, key);
                starts.copy_window(start, a);
                return;
            }
        }
        a.last_x = x;
        a.last_y = y;
        generate_rows(a, x, y, false, octave, s, context, states, key);
        starts.copy_window(start, a);
    }

    void sample_layers(SampleRecord& record, const Bombers::OctaveTable& table, SamplingContext& context,
                       const MetadataStack* states, uint64_t key) const
    {
        auto& current = *static_cast<Bombers::WindowSet*>(context.get_slot(m_window_slot));
        auto& starts = *static_cast<Bombers::WindowSet*>(context.get_slot(m_second_slot));
        double px = record.x;
        double py = record.y;
        this->wrap_point(px, py);
        const uint32_t n = table.used;
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint32_t o = m_settings.layer_order == 0 ? i : n - 1 - i;
            const Bombers::OctaveEntry& entry = table.entries[o];
            update_run_window(current, starts, o, px, py, entry.cell_size, context, states, key);
            visit_window(current[o], [&](const Bombers::ParticleCell& cell) {
                draw(record, cell, entry.weight, px, py, context, states, key);
            });
        }
    }

    ColorInput m_particles[Bombers::PARTICLE_COUNT];
    ColorInput m_hdr_particles[Bombers::PARTICLE_COUNT];
    ValueInput m_chances[Bombers::PARTICLE_COUNT];
    ColorInput m_background;
    ColorInput m_hdr_background;
    ValueInput m_opacity;
    ValueInput m_size;
    ValueInput m_rotation;
    ValueInput m_offset_h;
    ValueInput m_offset_v;
    ValueInput m_squash;
    ValueInput m_opacity_chaos;
    ValueInput m_size_chaos;
    ValueInput m_rotation_chaos;
    ValueInput m_squash_chaos;
    ValueInput m_offset_chaos_h;
    ValueInput m_offset_chaos_v;
    ValueInput m_roughness;
    ColorInput m_tint;
    ColorInput m_hdr_tint;
    ValueInput m_tint_amount;
    ValueInput m_depth;
    IntegerInput m_particle_mode;
    IntegerInput m_hdr_particle_mode;
    IntegerInput m_tint_mode;
    IntegerInput m_hdr_tint_mode;
    IntegerInput m_layer_order;
    bool m_hdr = false;
    uint32_t m_octaves_count = 1;
    bool m_always_regenerate = false;
    uint32_t m_window_slot = 0xFFFFFFFFu;
    uint32_t m_second_slot = 0xFFFFFFFFu;
    Settings m_settings;
};

class Bomber4 final : public BomberGeneration<4>
{
public:
    using BomberGeneration::BomberGeneration;
};

class Bomber3 final : public BomberGeneration<3>
{
public:
    using BomberGeneration::BomberGeneration;
};

class Bomber2 final : public BomberGeneration<2>
{
public:
    using BomberGeneration::BomberGeneration;
};

class Bomber final : public BomberGeneration<1>
{
public:
    using BomberGeneration::BomberGeneration;
};

class HDRBomber final : public BomberGeneration<0>
{
public:
    using BomberGeneration::BomberGeneration;
};

} // namespace PVNLib
