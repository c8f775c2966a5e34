// The Dovazu Rere engine: a pattern that covers the plane with grids of cells in up to eleven layers of halving
// cell size and draws into every cell a copy of its particle image (whatever map feeds the particle input),
// each copy with its own offset, size, rotation, squash, opacity and depth, blended over the background.
// While it samples the particle input for one particle it publishes that particle's values (seed, layer,
// centre, rotation, size, squash, corners) on the metadata stack, where the particle value inputs read them.
//
// The three generations ("BomberPlus3", "BomberPlus2", "BomberPlus") are one engine: the older two keep their
// blend mode and layer-order lists out of reach of maps, create and accept the slave classes of their time,
// and the oldest publishes its corners unwrapped.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Imaging/BlendModes.h"

#include <cstdint>
#include <vector>

namespace PVNLib
{

// The slots under which a master publishes the values of the particle being drawn; with the master they form
// the metadata key.
enum ParticleValueSlot : uint32_t
{
    PARTICLE_SEED = 17,
    PARTICLE_NORMALIZED_LAYER = 18,
    PARTICLE_LAYER = 19,
    PARTICLE_CENTER_X = 20,
    PARTICLE_CENTER_Y = 21,
    PARTICLE_ROTATION = 22,
    PARTICLE_SIZE = 23,
    PARTICLE_SQUASH = 24,
    PARTICLE_CORNER_X = 25,
    PARTICLE_CORNER_Y = 26,
};
constexpr uint32_t FIRST_PARTICLE_SLOT = 17;
constexpr uint32_t PARTICLE_SLOT_COUNT = 10;

// Byte size of a published value: the seed and the layer are 32-bit words, the corners four doubles, the rest
// one double.
constexpr uint64_t particle_value_size(uint32_t slot)
{
    return slot == PARTICLE_SEED || slot == PARTICLE_LAYER          ? 4
           : slot == PARTICLE_CORNER_X || slot == PARTICLE_CORNER_Y ? 32
                                                                    : 8;
}

namespace DovazuRereMaths
{

constexpr uint32_t MAX_OCTAVES = 11;

// One particle of a cell: its placement, look and the values it publishes.
struct Particle
{
    double centre_x = 0.0;
    double centre_y = 0.0;
    double depth = 0.0;
    double width = 1.0;
    double height = 1.0;
    double sine = 0.0;
    double cosine = 1.0;
    double opacity = 1.0;
    uint32_t seed = 0;
    uint32_t layer = 0;
    double rotation = 0.0;
    double size = 0.0;
    double squash = 0.0;
    double corner_x[4] = {0.0, 0.0, 0.0, 0.0};
    double corner_y[4] = {0.0, 0.0, 0.0, 0.0};
};

struct Layer
{
    double cell_size = 0.0;
    double weight = 0.0;
};

// Layer 0 has the largest cells; count says how many entries are in use.
struct LayerTable
{
    Layer entries[MAX_OCTAVES];
    uint32_t count = 0;
};

enum LayerScaling : uint32_t
{
    LAYERS_SIMPLE = 0,
    LAYERS_SIMPLE_NORMALIZED = 1,
    LAYERS_BALANCED = 2,
};

// Fills the table for the roughness (0 to 1; NaN counts as 0, values beyond the ends as the ends), the cell
// size of layer 0, the number of layers and the fraction of a last partial layer.
void build_layer_table(LayerTable& table, LayerScaling scaling, double roughness, double first_cell_size,
                       uint32_t octaves, double fraction);

// The particles of the cells around one cell of a layer, kept as a ring buffer over the columns so that a step
// of one cell to the right regenerates only the rightmost column.
struct Neighbourhood
{
    static constexpr int32_t NONE = INT32_MIN;

    int32_t last_x = NONE;
    int32_t last_y = NONE;
    int32_t radius = 0;
    int32_t side = 1;
    uint32_t particles = 0;
    std::vector<Particle> records;
    // Odd width of each row, the top row first.
    std::vector<uint32_t> row_widths;
    uint32_t ring_x = 0;
    uint32_t ring_y = 0;

    Particle& at(int32_t column, int32_t row)
    {
        const uint32_t n = static_cast<uint32_t>(side);
        return records[((ring_y + static_cast<uint32_t>(row)) % n) * n + (ring_x + static_cast<uint32_t>(column)) % n];
    }
};

// Sizes the neighbourhood to the cells whose particles can reach the centre cell at the density (particles per
// repeat tile in each axis), for a largest offset of `offset` and a largest size of `size` repeat tiles.
void build_neighbourhood(Neighbourhood& neighbourhood, uint32_t density, double offset = 0.5, double size = 1.0);

// Whether the point lies in the particle, and where in its unit square (u, v).
bool map_to_particle(double x, double y, const Particle& particle, double& u, double& v);

// One particle to draw: the particle, the weight of its layer, the draw layer and its place in the list.
struct DrawEntry
{
    const Particle* particle = nullptr;
    double weight = 0.0;
    uint32_t draw_layer = 0;
    uint32_t index = 0;
};

// Draw orders (true: a is drawn before, that is under, b).
inline bool compare_across_layers(const DrawEntry& a, const DrawEntry& b)
{
    if (a.particle->depth != b.particle->depth)
        return a.particle->depth < b.particle->depth;
    if (a.draw_layer != b.draw_layer)
        return a.draw_layer < b.draw_layer;
    return a.index < b.index;
}

inline bool compare_within_layers(const DrawEntry& a, const DrawEntry& b)
{
    if (a.draw_layer != b.draw_layer)
        return a.draw_layer < b.draw_layer;
    if (a.particle->depth != b.particle->depth)
        return a.particle->depth < b.particle->depth;
    return a.index < b.index;
}

} // namespace DovazuRereMaths

class DovazuRere : public MapEngine
{
public:
    using Particle = DovazuRereMaths::Particle;
    using LayerTable = DovazuRereMaths::LayerTable;
    using Neighbourhood = DovazuRereMaths::Neighbourhood;
    using DrawEntry = DovazuRereMaths::DrawEntry;

    static ClassInfo class_info(int generation);
    static ComponentInterfaceDescription describe(int generation);
    static void create_component_schema(Serialization::Schema& item, int generation);
    static void create_defaults_schema(Serialization::Schema& item, int generation);

    // Blend mode index carried into and out of HDR mode.
    static uint32_t to_hdr_particle_mode(uint32_t mode);
    static uint32_t to_particle_mode(uint32_t hdr_mode);

    ~DovazuRere() override;

    void get_properties(PropertiesList& properties, uint32_t interface_mask) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    void store_defaults(Serialization::DataItem& item) const override;
    void collect_shared_values(MetadataDeclarationSet& provided, MetadataDeclarationSet& required) const override;
    Perks get_own_perks() const override;
    bool can_be_master_for(const RenderableComponent* slave) const override;
    bool clamps_output() const override { return m_hdr; }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void bind_sampling_context(SamplingContext& context) override;
    void unbind_sampling_context(SamplingContext& context) override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override;

    // Shows the inputs of the mode and hides (so disconnects) the others, carries the blend mode over and
    // notifies the change; nothing when the mode is already in force, unless forced.
    void set_hdr_mode(bool hdr, bool force);
    bool is_hdr_mode() const { return m_hdr; }

    // What initialize prepared, for tests and benchmarks.
    const LayerTable& get_layer_table() const { return m_layers; }
    uint32_t get_octaves_count() const { return m_octaves_count; }
    const Neighbourhood& get_neighbourhood_template() const { return m_template; }

protected:
    DovazuRere(ComponentManager* manager, const ComponentCreateParams& params, int generation);

private:
    // Per-thread draw list: the entries and the layer order they were built for.
    struct DrawList
    {
        std::vector<DrawEntry> entries;
        uint32_t order = UINT32_MAX;
        bool built = false;
    };

    void install_warning_handlers(ConnectionPoint& point);
    // The handlers of a particle input's property events: the cropped-particle warning.
    void on_particle_properties_list(ConnectionPoint::GetPropertiesListEventArgs& args);
    void on_particle_property(ConnectionPoint::GetPropertyEventArgs& args);
    bool is_particle_size_independent(const ConnectionPoint& point) const;
    void build_layers(LayerTable& table, double roughness) const;
    void sample_background(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key);
    void render_particles(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                          const LayerTable& table, bool force);
    bool update_layer_particles(double x, double y, SamplingContext& context, const MetadataStack* states, uint64_t key,
                                const LayerTable& table, uint32_t layer, Neighbourhood& state);
    void generate_particle(Particle& particle, int32_t cell_x, int32_t cell_y, uint32_t layer, double cell_size,
                           SamplingContext& context, const MetadataStack* states, uint64_t key);
    uint32_t get_cell_seed(int32_t cell_x, int32_t cell_y, uint32_t layer) const;
    // The lists "ParticleMode", "HDRParticleMode" and "LayerOrder" are cached inputs (a map may drive them) from the
    // third generation on; before it initialize reads them once.
    bool has_list_inputs() const { return m_generation >= 3; }
    void composite_particle(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                            const DrawEntry& entry, double u, double v);

    const int m_generation;
    DovazuRereMaths::LayerScaling m_scaling = DovazuRereMaths::LAYERS_SIMPLE;
    bool (*m_compare)(const DrawEntry&, const DrawEntry&) = DovazuRereMaths::compare_across_layers;
    // The generations whose lists no map can drive: the blend function and the layer order that initialize
    // reads once for the pass.
    BlendFunction m_fixed_blend = nullptr;
    bool m_hdr = false;

    ColorInput m_particle;
    ColorInput m_hdr_particle;
    ColorInput* m_active_particle = &m_particle;
    ColorInput m_background;
    ColorInput m_hdr_background;
    ValueInput m_opacity;
    ValueInput m_size;
    ValueInput m_rotation;
    ValueInput m_offset_h;
    ValueInput m_offset_v;
    ValueInput m_depth;
    ValueInput m_squash;
    ValueInput m_opacity_chaos;
    ValueInput m_size_chaos;
    ValueInput m_rotation_chaos;
    ValueInput m_squash_chaos;
    ValueInput m_offset_chaos_h;
    ValueInput m_offset_chaos_v;
    ValueInput m_roughness;
    IntegerInput m_particle_mode;
    IntegerInput m_hdr_particle_mode;
    IntegerInput m_layer_order;

    bool m_explicit_pixels = false;
    double m_first_cell_size = 0.1;
    uint32_t m_density = 1;
    double m_details = 3.0;
    uint32_t m_octaves_count = 0;
    double m_fraction = 0.0;
    uint32_t m_layer_slot = UINT32_MAX;
    uint32_t m_draw_slot = UINT32_MAX;
    bool m_reversed_layers = false;
    uint32_t m_seed_base = 0;
    uint32_t m_layer_seeds[DovazuRereMaths::MAX_OCTAVES] = {};
    Neighbourhood m_template;
    int64_t m_period_x = 0;
    int64_t m_period_y = 0;
    LayerTable m_layers;
    bool m_inside_loop = false;
    bool m_published[PARTICLE_SLOT_COUNT] = {};
    bool m_publishes = false;
    uint64_t m_keys[PARTICLE_SLOT_COUNT] = {};
};

} // namespace PVNLib
