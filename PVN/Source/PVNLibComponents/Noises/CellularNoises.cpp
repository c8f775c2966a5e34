// The cellular noises (Cells, Chaffs, Pyramids, Blocks, Stones, Techno) in both generations. One base turns
// the engine's cellular octave sum into a colour: through a contrast ramp it becomes the opacity of the Noise
// colour over the Background, or, in solid-fill mode, every cell takes one flat colour read at its feature
// point. The current generation reads its colours in high dynamic range and leaves the composite unclamped;
// the first generation clamps. Each class only chooses its inputs' defaults, its formulas and its measure.
#include "PVNLibComponents/Noises/BasicNoise.h"

#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Math.h"

#include <span>
#include <type_traits>
#include <vector>

namespace PVNLib
{

namespace
{

// Offset and gain per distance type (rows) and formula (columns: F1, F2, F3, F4, the averages of F1..F2,
// F1..F3, F1..F4, then F2 - F1, F3 - F2, 2F3 - F2 - F1).
constexpr double NORMALIZATION_OFFSETS[5][10] = {
    {0.09, -0.031, -0.12, -0.19, 0.0295, -0.02033333333333333, -0.06275, 0.365, 0.365, 0.1873},
    {-0.088, -0.28, -0.411, -0.515, -0.184, -0.25966666666666666, -0.3235, 0.3, 0.368, 0.0},
    {0.32, 0.2, 0.097, 0.005, 0.26, 0.20566666666666666, 0.1555, 0.378, 0.378, 0.176},
    {0.18, 0.07, 0.0, -0.056, 0.125, 0.08333333333333333, 0.0485, 0.3915, 0.43, 0.0},
    {-0.088, -0.28, -0.411, -0.515, -0.184, -0.25966666666666666, -0.3235, 0.3, 0.368, 0.0},
};
// Rows and columns match the offsets above, and update_normalization reads the same cell of both
// tables. The three average columns are the means of the F columns: in the first row (1.05 +
// 1.148) / 2 = 1.099. A change to an F1 to F4 figure therefore calls for new averages too. The
// second and fifth rows are equal.
constexpr double NORMALIZATION_GAINS[5][10] = {
    {1.05, 1.148, 1.2, 1.23, 1.099, 1.1326666666666665, 1.157, 1.0, 1.0, 1.0},
    {0.68, 0.77, 0.83, 0.86, 0.7250000000000001, 0.7600000000000001, 0.785, 1.0, 1.35, 1.0},
    {0.8, 0.77, 0.75, 0.73, 0.785, 0.7733333333333334, 0.7625000000000001, 1.8, 1.0, 0.9},
    {1.7, 2.0, 2.3, 2.6, 1.85, 2.0, 2.15, 1.8, 2.5, 1.0},
    {0.68, 0.77, 0.83, 0.86, 0.7250000000000001, 0.7600000000000001, 0.785, 1.0, 1.35, 1.0},
};

using Engine = BasicNoiseImplementation;

// One item of a class's "Formula" list: its text, the distance type it selects (-1: the constructor's), the
// formula, the distances it keeps and its normalisation column.
struct FormulaItem
{
    const wchar_t* text;
    // A value of 0 or more overrides the type on each changed pass, after the Smooth choice has
    // been applied.
    int32_t distance_type;
    Engine::Formula formula;
    // Must reach the highest distance the formula reads: 2F3 - F2 - F1 needs 3 although it has no
    // F1-only result.
    uint32_t distances;
    // Must belong to the same formula as the function pointer; nothing checks that the two agree.
    int32_t column;
};

// What tells one cellular class from another.
struct CellularKind
{
    // The obsolete pair names the first generation and the current pair the second; the rest of
    // the record serves both.
    const wchar_t* obsolete_name;
    const wchar_t* obsolete_display;
    const wchar_t* current_name;
    const wchar_t* current_display;
    // Declares a Smooth input, which switches between distance types 0 and 2.
    bool smooth;
    double scale;
    // The starting type, or -1 to set none, in which case every formula item has to carry its own.
    int32_t distance_type;
    // Chooses the sign of the output scale: positive when set, so that the value rises with the
    // formula's result, negative otherwise.
    bool ascending;
    bool variation_perks;
    // The spans own nothing, so they must refer to arrays that live as long as the program, as
    // those below do.
    std::span<const FormulaItem> formulas;
    std::span<const wchar_t* const> presets;
};

// The Formula input stores a position in this list, so reordering or inserting items changes what
// an existing index selects. The same holds for the other formula lists.
const FormulaItem CELLS_FORMULAS[] = {{L"F1", -1, Engine::formula_f1, 1, 0},
                                      {L"Avg (F1, F2)", -1, Engine::formula_average_f1_f2, 2, 4},
                                      {L"Avg (F1, F2, F3)", -1, Engine::formula_average_f1_f2_f3, 3, 5},
                                      {L"Avg (F1, F2, F3, F4)", -1, Engine::formula_average_f1_f2_f3_f4, 4, 6}};
// The first preset is the default, since the constructor sets the profile's index to 0.
const wchar_t* const CELLS_PRESETS[] = {L"Flat1", L"Contours1", L"Bacteria", L"Ripples"};
// Starts at distance type 0, one of the two types that the Smooth switch tests for; with a
// starting type of 1 or 3 the switch would do nothing.
const CellularKind CELLS = {L"Cells", L"Cells 1.017", L"Cells2", L"Cells",       true,         2.2,
                            0,        false,          false,     CELLS_FORMULAS, CELLS_PRESETS};

const FormulaItem CHAFFS_FORMULAS[] = {{L"F2", -1, Engine::formula_f2, 2, 1},
                                       {L"F3", -1, Engine::formula_f3, 3, 2},
                                       {L"F4", -1, Engine::formula_f4, 4, 3}};
const wchar_t* const CHAFFS_PRESETS[] = {L"Flat2", L"Contours2", L"Maze", L"Flowers"};
const CellularKind CHAFFS = {L"Chaffs", L"Chaffs 1.017", L"Chaffs2", L"Chaffs",       true,          2.0,
                             0,         false,           false,      CHAFFS_FORMULAS, CHAFFS_PRESETS};

const FormulaItem PYRAMIDS_FORMULAS[] = {{L"F1", -1, Engine::formula_f1, 1, 0},
                                         {L"F2", -1, Engine::formula_f2, 2, 1},
                                         {L"F3", -1, Engine::formula_f3, 3, 2},
                                         {L"F4", -1, Engine::formula_f4, 4, 3}};
const wchar_t* const PYRAMIDS_PRESETS[] = {L"Flat3", L"Contours3", L"Layered2", L"City"};
const CellularKind PYRAMIDS = {L"Pyramids", L"Pyramids 1.017", L"Pyramids2",    L"Pyramids", false, 2.5, 1, false,
                               false,       PYRAMIDS_FORMULAS, PYRAMIDS_PRESETS};

const FormulaItem BLOCKS_FORMULAS[] = {{L"F1", -1, Engine::formula_f1, 1, 0},
                                       {L"F2", -1, Engine::formula_f2, 2, 1},
                                       {L"F3", -1, Engine::formula_f3, 3, 2},
                                       {L"F4", -1, Engine::formula_f4, 4, 3}};
const wchar_t* const BLOCKS_PRESETS[] = {L"Flat", L"Contours", L"Layered", L"Circuitry"};
// The one kind that sets variation_perks, so its Variation point gets the key-forwarding perk in
// the constructor.
const CellularKind BLOCKS = {L"Blocks", L"Blocks 1.017", L"Blocks2", L"Blocks",       false,         2.5,
                             3,         false,           true,       BLOCKS_FORMULAS, BLOCKS_PRESETS};

const FormulaItem STONES_FORMULAS[] = {{L"F2 - F1", -1, Engine::formula_f2_f1, 2, 7},
                                       {L"2F3 - F2 - F1", -1, Engine::formula_2f3_minus_f2_minus_f1, 3, 9}};
const wchar_t* const STONES_PRESETS[] = {L"Flat4", L"Contours4"};
// F2 - F1 is 0 where the two nearest feature points are equally far, which is along cell borders.
// With the ascending output, borders lie at the low end and cell interiors rise above them.
const CellularKind STONES = {L"Stones", L"Stones 1.017", L"Stones2",      L"Stones",     false, 2.4, 2,
                             true,      false,           STONES_FORMULAS, STONES_PRESETS};

// The items choose between distance types 1 and 3 themselves, which is why TECHNO has the starting
// type -1.
const FormulaItem TECHNO_FORMULAS[] = {{L"F2 - F1 (Manhattan)", 1, Engine::formula_f2_f1, 2, 7},
                                       {L"F2 - F1 (Chebyshev)", 3, Engine::formula_f2_f1, 2, 7},
                                       {L"F3 - F2 (Manhattan)", 1, Engine::formula_f3_f2, 3, 8},
                                       {L"F3 - F2 (Chebyshev)", 3, Engine::formula_f3_f2, 3, 8}};
const wchar_t* const TECHNO_PRESETS[] = {L"Flat5", L"Contours5", L"Layered3", L"Circuitry2"};
const CellularKind TECHNO = {L"Techno", L"Techno 1.017", L"Techno2",      L"Techno",     false, 2.5, -1,
                             true,      false,           TECHNO_FORMULAS, TECHNO_PRESETS};

// The contrast ramp of a sample: values at or below lo give 0, above hi 1, linear between.
struct ContrastRamp
{
    // Slope 2 gives lo = 0.25 and hi = 0.75; slope 1 gives 0 and 1. With slope 0 the bounds become
    // minus and plus infinity, so finite values take the linear branch and give 0.5.
    explicit ContrastRamp(double slope) : u(slope), lo(0.5 - 0.5 / u), hi(0.5 + 0.5 / u) {}
    // Must stay declared before lo and hi: members are initialised in declaration order and both
    // bounds divide by u.
    double u;
    double lo;
    double hi;
};

} // namespace

// The base of one generation of the cellular noises, each directly on BasicNoise: the first generation
// (`Cellular`) reads its colours clamped and clamps the composite, the current one (`Cellular2`) reads "Noise"
// and "Background" in high dynamic range and leaves the composite unclamped. The two share this code and
// nothing else: neither generation's base derives from the other's.
template <bool HighDynamicRange>
class CellularGeneration : public BasicNoise
{
public:
    CellularGeneration(ComponentManager* manager, const ComponentCreateParams& params,
                       const ComponentInterfaceDescription& description)
        : BasicNoise(manager, params, description)
    {
        const Serialization::DataItem* defaults = params.get_defaults();
        m_noise_input = ColorInput(*get_interface().get_connection_point(L"Noise"));
        m_background_input = ColorInput(*get_interface().get_connection_point(L"Background"));
        m_contrast_input = ValueInput(*get_interface().get_connection_point(L"Contrast"));
        // Without other values the noise is opaque white over opaque black, and contrast 0 gives a
        // ramp of slope 1.
        m_noise_input.apply_default(defaults, {1.0, 1.0, 1.0, 1.0});
        m_background_input.apply_default(defaults, {0.0, 0.0, 0.0, 1.0});
        m_contrast_input.apply_default(defaults, 0.0);
        m_contrast_input.point->set_perks(POINT_PERK_FORWARDS_KEYS);
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        BasicNoise::initialize(renderer, flow_values);
        // Taken before the early return, because binding and sampling need the slot on unchanged
        // passes too.
        m_thread_slot = renderer.allocate_sampling_context_slot();
        if (!is_changed())
            return;
        m_noise_input.update();
        m_background_input.update();
        m_contrast_input.update();
        // Used only while Contrast has no map; otherwise compute_sample works out a slope for each
        // sample.
        m_constant_slope = contrast_slope(m_contrast_input.constant);
        if (const ConnectionPoint* flat = find_input(L"Flat"))
            m_flat = flat->get_bool_value();
        if (const ConnectionPoint* solid = find_input(L"SolidFill"))
            m_solid_fill = solid->get_bool_value();
        // Replaces the frequencies set by the base, so that the stretch can act on either axis.
        // Scale 1.5 with Stretch 0.5 gives about 27.45 on one axis and 27.45 * 0.091, about 2.5,
        // on the stretched one.
        const double s = m_scale;
        const double t = m_stretch;
        const ConnectionPoint* vertical = find_input(L"VerticalStretch");
        if (vertical != nullptr && vertical->get_bool_value())
        {
            m_frequency_x = s;
            m_frequency_y = s * t;
        }
        else
        {
            m_frequency_x = s * t;
            m_frequency_y = s;
        }
        prepare_cellular_octaves();
        // A constant roughness gives one set of weights for the whole pass, held in the shared
        // table from which contexts are copied. A mapped one is evaluated per sample on the
        // context's copy.
        if (m_roughness_input && m_roughness_input->map == nullptr)
            compute_cellular_octave_weights(m_cellular_octaves, m_roughness_input->constant);
        if (const ConnectionPoint* distance = find_input(L"Distance"))
        {
            const uint32_t d = distance->get_unsigned_value();
            if (d < 4)
                set_distance_type(static_cast<int32_t>(d));
        }
    }

    // Tells the two colour inputs how their keys will be treated. In the normal mode the sample's
    // key is forwarded; in solid-fill mode the answer depends on whether more than one octave is
    // expected.
    void prepare(Renderer& renderer) override
    {
        BasicNoise::prepare(renderer);
        if (!is_changed())
            return;
        const ConnectionPoint* solid_point = find_input(L"SolidFill");
        // Read from the point itself, so the answer does not depend on m_solid_fill having been
        // refreshed by initialize.
        const bool solid = solid_point != nullptr && solid_point->get_bool_value();
        uint32_t perks = POINT_PERK_FORWARDS_KEYS;
        if (solid)
        {
            const ConnectionPoint* details = find_input(L"Details");
            bool multi = details != nullptr && details->get_real_value() >= 1e-6;
            const ConnectionPoint* roughness = get_interface().get_connection_point(L"Roughness");
            if (!roughness->has_samplable_source())
            {
                // A roughness near 0 counts as a single octave: 0 gives f = 1e-7 and f * f =
                // 1e-14, below the limit, while 0.2 gives f * f of about 0.04. The limit lies at a
                // roughness of about 0.0003. A sampled roughness is not known here, so Details
                // alone decides.
                const double f = roughness->get_real_value() * 0.9999998000000001 + 1e-7;
                multi = multi && f >= 1e-7 && f * f >= 1e-7;
            }
            // Goes with read_at, which hands the key on unmixed for several octaves and passes it
            // through input_sample_key for one. Change the two together.
            perks =
                multi
                    ? static_cast<uint32_t>(POINT_PERK_OWN_KEY)
                    : static_cast<uint32_t>(POINT_PERK_FORWARDS_KEYS | POINT_PERK_MIXES_KEY | POINT_PERK_DOUBLE_WEIGHT);
        }
        m_noise_input.point->set_perks(perks);
        m_background_input.point->set_perks(perks);
    }

    void bind_sampling_context(SamplingContext& context) override
    {
        BasicNoise::bind_sampling_context(context);
        // Each context needs a copy of its own because sampling writes feature points, and with a
        // mapped roughness also weights, into the table. The copy is made from the octaves as they
        // are now, so they have to be prepared first. A context bound twice keeps its first table.
        if (context.get_slot(m_thread_slot) == nullptr)
            context.set_slot(m_thread_slot, new CellularOctaveTable(m_cellular_octaves));
    }

    void unbind_sampling_context(SamplingContext& context) override
    {
        BasicNoise::unbind_sampling_context(context);
        // The slot owns the table as an untyped pointer, so the cast must name the type created on
        // binding. Clearing the slot makes a second unbind harmless and lets the next bind copy
        // the octaves afresh.
        if (void* data = context.get_slot(m_thread_slot))
        {
            delete static_cast<CellularOctaveTable*>(data);
            context.set_slot(m_thread_slot, nullptr);
        }
    }

    // Samples in a fixed sequence: weights, contrast ramp, octave sum, then colours. The context
    // must have been bound, as the table is used without a null check.
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        CellularOctaveTable& table = *static_cast<CellularOctaveTable*>(context.get_slot(m_thread_slot));
        // Must come before the sum and the solid-fill loop, which both read the weights from this
        // table.
        if (roughness_is_mapped())
            compute_cellular_octave_weights(table, m_roughness_input->sample(record, context, states, key, false));
        const ContrastRamp ramp(m_contrast_input.map == nullptr
                                    ? m_constant_slope
                                    : contrast_slope(m_contrast_input.sample(record, context, states, key, false)));
        // Needed in solid-fill mode too, where the value itself is not used: the call fills the
        // feature points read below and merges them into the checksum.
        const double v = sum_cellular_octaves(record, context, states, key, table);
        if (!m_solid_fill)
        {
            m_noise_input.sample(record, context, states, key, HDR);
            // Copied out at once, because the background is sampled into the same record and
            // overwrites the channels.
            const double noise[4] = {record.red, record.green, record.blue, record.alpha};
            m_background_input.sample(record, context, states, key, HDR);
            const double background[4] = {record.red, record.green, record.blue, record.alpha};
            composite_noise(record, noise, background, apply_ramp(ramp, v, record), !HDR);
            return;
        }
        double sum[4] = {0.0, 0.0, 0.0, 0.0};
        const uint32_t n = table.active_count;
        // Every octave contributes the flat colour of its own cell, and the weighted colours are
        // added up.
        for (uint32_t i = 0; i < n; ++i)
        {
            const double px = table.feature_points[i][0];
            const double py = table.feature_points[i][1];
            double noise[4];
            double background[4];
            read_at(m_noise_input, px, py, n, record, context, states, key, noise);
            read_at(m_background_input, px, py, n, record, context, states, key, background);
            // Gives the cell a pseudo-random level that depends on its feature point alone, so all
            // samples that share the point get the same opacity. Unlike the checksum hash in
            // sum_cellular_octaves, it leaves out the salt.
            const uint32_t h = (static_cast<uint32_t>(Zelk::Math::floor_to_int(1000.0 * px)) * 702395077u) ^
                               (static_cast<uint32_t>(Zelk::Math::floor_to_int(1000.0 * py)) * 915488749u);
            // The division maps the 32-bit hash onto 0..1 with both ends included; the ramp then
            // treats it as it would a noise value.
            const double g = apply_ramp(ramp, static_cast<double>(h) / 4294967295.0, record);
            // A separate record keeps the caller's position and checksum apart from the
            // intermediate colours.
            SampleRecord cell;
            composite_noise(cell, noise, background, g, !HDR);
            const double w = table.octaves[i].weight;
            sum[0] += cell.red * w;
            sum[1] += cell.green * w;
            sum[2] += cell.blue * w;
            sum[3] += cell.alpha * w;
        }
        // Only a factor is applied here. The mapping of unit_octave_sum is meant for signed sums
        // and would lift a black total of 0 to 0.5.
        record.red = sum[0] * table.linear_normaliser;
        record.green = sum[1] * table.linear_normaliser;
        record.blue = sum[2] * table.linear_normaliser;
        record.alpha = sum[3] * table.linear_normaliser;
    }

    // Offset and scale of the engine's output from the distance type and the formula's column.
    void update_normalization()
    {
        // Both indices must be valid by now, so the distance type and the column are set first.
        // For Cells with F1 and type 0 the offset is 0.09 - 0.5 = -0.41 and the scale -(2 * 1.05)
        // = -2.1.
        const double offset = NORMALIZATION_OFFSETS[m_distance_type][m_formula_index];
        const double gain = NORMALIZATION_GAINS[m_distance_type][m_formula_index];
        m_output_offset = offset - 0.5;
        // For Stones with F2 - F1 and type 2 the output ascends, with a scale of 2 * 1.8 = 3.6.
        m_output_scale = m_ascending_output ? 2.0 * gain : -(2.0 * gain);
    }

protected:

    // Not a valid column: the class's initialize has to replace it before update_normalization
    // indexes the tables.
    int32_t m_formula_index = -1;
    static constexpr bool HDR = HighDynamicRange;

private:
    // Turns a value into an opacity. The two flat ends merge different marks into the checksum, so
    // a sample cut to 0 differs there from one cut to 1; the slope between them adds no mark.
    double apply_ramp(const ContrastRamp& ramp, double h, SampleRecord& record) const
    {
        if (h <= ramp.lo)
        {
            record.checksum = merge_sample_checksum(record.checksum, get_checksum_salt() ^ 1u);
            return 0.0;
        }
        if (h > ramp.hi)
        {
            record.checksum = merge_sample_checksum(record.checksum, get_checksum_salt() ^ 2u);
            return 1.0;
        }
        // With slope 2 a value of 0.6 gives 0.7. At exactly hi the line itself reaches 1, so there
        // is no jump to the branch above.
        return ramp.u * (h - 0.5) + 0.5;
    }

    // A colour input read at a feature point, on a fresh record whose checksum joins the caller's; with several
    // octaves the caller's key passes unmixed.
    void read_at(const ColorInput& input, double px, double py, uint32_t octaves, SampleRecord& record,
                 SamplingContext& context, const MetadataStack* states, uint64_t key, double (&colour)[4]) const
    {
        if (input.map == nullptr)
        {
            // A constant colour is the same at every point, so neither a lookup nor a checksum is
            // needed.
            for (int c = 0; c < 4; ++c)
                colour[c] = input.color[c];
            return;
        }
        // Placed at the feature point and not at the sample, which is what makes the whole cell
        // take one colour.
        SampleRecord at;
        at.x = px;
        at.y = py;
        const uint64_t input_key = octaves > 1 ? key : input_sample_key(*input.point, key);
        if constexpr (HDR)
            input.map->sample_hdr_cached(at, context, states, input_key);
        else
            input.map->sample_cached(at, context, states, input_key);
        // A checksum of 0 is taken as nothing to report and leaves the caller's as it was.
        if (at.checksum != 0)
            record.checksum = merge_sample_checksum(record.checksum, at.checksum);
        colour[0] = at.red;
        colour[1] = at.green;
        colour[2] = at.blue;
        colour[3] = at.alpha;
    }

    ColorInput m_noise_input;
    ColorInput m_background_input;
    ValueInput m_contrast_input;
    // The slope of a constant Contrast, worked out once per pass.
    double m_constant_slope = 1.0;
    bool m_solid_fill = false;
    // A placeholder until initialize obtains a real slot.
    uint32_t m_thread_slot = 0xFFFFFFFFu;
};

using Cellular = CellularGeneration<false>;
using Cellular2 = CellularGeneration<true>;

// Joins one kind with one generation. The kind is a reference parameter, so it must be an object
// with static storage, and each combination becomes a class of its own with its own static data.
template <const CellularKind& Kind, int Generation>
class CellularNoiseClass : public ComponentFrame<CellularNoiseClass<Kind, Generation>,
                                                 std::conditional_t<Generation == 2, Cellular2, Cellular>>
{
    using Base = std::conditional_t<Generation == 2, Cellular2, Cellular>;
    using Frame = ComponentFrame<CellularNoiseClass<Kind, Generation>, Base>;

public:
    CellularNoiseClass(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        // The base depends on the template parameters, so inherited members are found only through
        // this->.
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            this->input(L"Noise").apply_default_color_value(defaults, {1.0, 1.0, 1.0, 1.0});
            this->input(L"Background").apply_default_color_value(defaults, {0.0, 0.0, 0.0, 1.0});
            this->input(L"Flat").apply_default_bool_value(defaults, false);
            this->input(L"VerticalStretch").apply_default_bool_value(defaults, false);
            this->input(L"SolidFill").apply_default_bool_value(defaults, false);
            if (Kind.smooth)
                this->input(L"Smooth").apply_default_bool_value(defaults, false);
            ConnectionPoint& formula = this->input(L"Formula");
            // Adding the texts in the order of Kind.formulas makes the point's number an index
            // into that span, which initialize relies on.
            for (const FormulaItem& item : Kind.formulas)
                formula.add_string(item.text);
            formula.apply_default_unsigned_value(defaults, 0);
            ConnectionPoint& scale = this->input(L"Scale");
            scale.set_real_ui_range(0.0, 3.0);
            // The kinds differ in their default size: the 2.2 of Cells corresponds to a base
            // frequency of about 7.5.
            scale.apply_default_real_value(defaults, Kind.scale);
            this->input(L"Stretch").apply_default_real_value(defaults, 0.0);
            this->input(L"Contrast").set_perks(POINT_PERK_FORWARDS_KEYS);
            ConnectionPoint& roughness = this->input(L"Roughness");
            roughness.apply_default_real_value(defaults, 0.2);
            roughness.set_perks(POINT_PERK_FORWARDS_KEYS);
            ConnectionPoint& variation = this->input(L"Variation");
            variation.apply_default_unsigned_value(defaults, 1);
            if (Kind.variation_perks)
                variation.set_perks(POINT_PERK_FORWARDS_KEYS);
            this->input(L"Details").apply_default_real_value(defaults, 0.4);
            ConnectionPoint& profile = this->input(L"OctaveCurve");
            for (const wchar_t* preset : Kind.presets)
                profile.add_string(preset);
            profile.apply_default_unsigned_value(defaults, 0);
            // A kind with -1 gets its type from the chosen formula in initialize.
            if (Kind.distance_type >= 0)
                this->set_distance_type(Kind.distance_type);
            this->m_ascending_output = Kind.ascending;
        });
    }
    ~CellularNoiseClass() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        // Built once per combination on the first call. The first generation is placed under
        // Obsolete with the other placement, so both generations can be registered side by side
        // under different names.
        static const ClassInfo info = Generation == 2 ? ClassInfo(Kind.current_name, Kind.current_display, L"Noise",
                                                                  PLACEMENT_MAPS, true, CLASS_TYPE_MAP)
                                                      : ClassInfo(Kind.obsolete_name, Kind.obsolete_display,
                                                                  L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        // Only the current generation declares its colours as high dynamic range, in step with the
        // sampling calls its base chooses.
        const uint32_t colour = Generation == 2 ? CONNECTION_POINT_HDR : 0u;
        std::vector<InputDeclaration> inputs = {
            {L"Noise", L"Noise", CONNECTION_POINT_COLOR, colour},
            {L"Background", L"Background", CONNECTION_POINT_COLOR, colour},
            {L"Roughness", L"Roughness", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
            {L"Contrast", L"Contrast", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
            {L"Formula", L"Formula", CONNECTION_POINT_LIST, 0},
            {L"Scale", L"Scale", CONNECTION_POINT_GRAYSCALE, 0},
            {L"Stretch", L"Stretch", CONNECTION_POINT_GRAYSCALE, 0},
            {L"VerticalStretch", L"Vertical Stretch", CONNECTION_POINT_BOOL, 0},
        };
        // Comes between Vertical Stretch and Flat, so the later inputs of Cells stand one position
        // further on than those of the other kinds.
        if (Kind.smooth)
            inputs.push_back({L"Smooth", L"Smooth", CONNECTION_POINT_BOOL, 0});
        inputs.insert(inputs.end(), {{L"Flat", L"Flat", CONNECTION_POINT_BOOL, 0},
                                     {L"SolidFill", L"Solid Fill", CONNECTION_POINT_BOOL, 0},
                                     {L"Details", L"Details", CONNECTION_POINT_GRAYSCALE, 0},
                                     {L"Variation", L"Variation", CONNECTION_POINT_UNSIGNED, 0},
                                     {L"OctaveCurve", L"Profile", CONNECTION_POINT_CURVE, 0}});
        return describe_noise_inputs(inputs);
    }

    bool clamps_output() const final { return Generation == 2; }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) final
    {
        // Runs first, because the choices below override the distance type that the base may have
        // set.
        Base::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        // The type persists between passes, so both directions are handled: switching Smooth on
        // turns 0 into 2 and switching it off turns 2 back into 0.
        if (Kind.smooth)
        {
            const bool smooth = this->input(L"Smooth").get_bool_value();
            if (this->m_distance_type == 0 && smooth)
                this->set_distance_type(2);
            else if (this->m_distance_type == 2 && !smooth)
                this->set_distance_type(0);
        }
        const uint32_t index = this->input(L"Formula").get_unsigned_value();
        // The list point holds an index of one of the class's items only.
        const FormulaItem& item = Kind.formulas[index];
        // Must precede update_normalization, which picks its table row by the distance type.
        if (item.distance_type >= 0)
            this->set_distance_type(item.distance_type);
        this->m_formula = item.formula;
        this->m_distances_count = item.distances;
        this->m_formula_index = item.column;
        this->update_normalization();
    }
};

// The named classes exist for the registration below: a template argument list contains a comma,
// which a macro would take as a separator between arguments.
class CellularNoise final : public CellularNoiseClass<CELLS, 1>
{
public:
    using CellularNoiseClass::CellularNoiseClass;
};

// Shares the CELLS record with the first generation, so a change to a default, formula or preset
// there affects both. The other pairs work the same way.
class CellularNoise2 final : public CellularNoiseClass<CELLS, 2>
{
public:
    using CellularNoiseClass::CellularNoiseClass;
};

class ChaffsNoise final : public CellularNoiseClass<CHAFFS, 1>
{
public:
    using CellularNoiseClass::CellularNoiseClass;
};

class ChaffsNoise2 final : public CellularNoiseClass<CHAFFS, 2>
{
public:
    using CellularNoiseClass::CellularNoiseClass;
};

class PyramidNoise final : public CellularNoiseClass<PYRAMIDS, 1>
{
public:
    using CellularNoiseClass::CellularNoiseClass;
};

class PyramidNoise2 final : public CellularNoiseClass<PYRAMIDS, 2>
{
public:
    using CellularNoiseClass::CellularNoiseClass;
};

class BlockNoise final : public CellularNoiseClass<BLOCKS, 1>
{
public:
    using CellularNoiseClass::CellularNoiseClass;
};

class BlockNoise2 final : public CellularNoiseClass<BLOCKS, 2>
{
public:
    using CellularNoiseClass::CellularNoiseClass;
};

class StoneNoise final : public CellularNoiseClass<STONES, 1>
{
public:
    using CellularNoiseClass::CellularNoiseClass;
};

class StoneNoise2 final : public CellularNoiseClass<STONES, 2>
{
public:
    using CellularNoiseClass::CellularNoiseClass;
};

// Has no distance type until the first changed initialize applies the one from its formula item.
class TechNoise final : public CellularNoiseClass<TECHNO, 1>
{
public:
    using CellularNoiseClass::CellularNoiseClass;
};

class TechNoise2 final : public CellularNoiseClass<TECHNO, 2>
{
public:
    using CellularNoiseClass::CellularNoiseClass;
};

} // namespace PVNLib

// Each generation in the order Cells, Pyramids, Blocks, Stones, Techno, Chaffs.
PVN_REGISTER_COMPONENT(CellularNoise)
PVN_REGISTER_COMPONENT(PyramidNoise)
PVN_REGISTER_COMPONENT(BlockNoise)
PVN_REGISTER_COMPONENT(StoneNoise)
PVN_REGISTER_COMPONENT(TechNoise)
PVN_REGISTER_COMPONENT(ChaffsNoise)
PVN_REGISTER_COMPONENT(CellularNoise2)
PVN_REGISTER_COMPONENT(PyramidNoise2)
PVN_REGISTER_COMPONENT(BlockNoise2)
PVN_REGISTER_COMPONENT(StoneNoise2)
PVN_REGISTER_COMPONENT(TechNoise2)
PVN_REGISTER_COMPONENT(ChaffsNoise2)
