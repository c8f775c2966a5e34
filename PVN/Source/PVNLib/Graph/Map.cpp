/*
 * Evaluates a map component at single points, along pixel rows and as a surface normal, and
 * manages the state this needs. Map::initialize has to run first, because it obtains the context
 * slot, the sampling distance for normals and the clamp flag that later steps read. Binding then
 * puts a SamplingData into that slot of a context, and unbinding deletes it. Colours come from
 * compute_sample: compute_entry keeps one in a cache entry together with the saved metadata
 * states, while the row methods work out a start point and a step and leave the loop to
 * sample_run.
 */
#include "PVNLib/Graph/Map.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/BitmapCache.h"

#include "Zelk_Core/CheckAtCaller.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace PVNLib
{

// Null keys leave the object without a buffer and with nothing saved. With keys, a buffer size of
// 0 still allocates one byte, so the buffer pointer is non-null whenever keys are set.
void SampleCacheStates::setup(const std::vector<uint64_t>* keys, uint64_t buffer_size)
{
    m_keys = keys;
    m_saved.clear();
    m_buffer.reset();
    m_buffer_size = 0;
    if (keys == nullptr)
        return;
    m_buffer_size = buffer_size;
    m_buffer = std::make_unique<uint8_t[]>(buffer_size == 0 ? 1 : buffer_size);
    m_saved.reserve(METADATA_STACK_SIZE);
}

// Packs the states of the dependency keys back to back and records where each one starts: sizes 4
// and 8 land at positions 0 and 4. Records are appended while positions restart at 0, so m_saved
// has to be empty on entry.
bool SampleCacheStates::save_dependencies(const MetadataStack& states)
{
    uint64_t position = 0;
    for (const MetadataEntry& entry : states.entries)
    {
        // A key of 0 marks the end of the used part of the stack.
        if (entry.key == 0)
            break;
        if (!is_dependency(entry.key))
            continue;
        // A state larger than the room left would overrun the buffer: the entry then saves nothing usable.
        if (entry.size > m_buffer_size - position || (entry.size != 0 && entry.value == nullptr))
        {
            m_saved.clear();
            return false;
        }
        // An empty state may have a null value; it is recorded with size 0 and nothing is copied.
        if (entry.size != 0)
            copy_state(m_buffer.get() + position, entry.value, entry.size);
        m_saved.push_back({entry.key, position, entry.size});
        // The size was compared with the room left, so position never passes m_buffer_size and the
        // subtraction in the next round cannot wrap.
        position += entry.size;
    }
    return true;
}

Map::Map(ComponentManager* manager, const ComponentCreateParams& params,
         const ComponentInterfaceDescription& description)
    : SamplableComponent(manager, params, description)
{
}

Map::~Map()
{
    prepare_destruction();
}

void Map::release()
{
    SamplableComponent::release();
}

void Map::dispose()
{
    SamplableComponent::dispose();
}

void Map::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    SamplableComponent::initialize(renderer, flow_values);
    m_sampling_context_slot = renderer.allocate_sampling_context_slot();
    // A distance in the map's own coordinates: a scale of 2 gives 2.5e-4. It has to be computed
    // again when the scale changes, which happens only through another initialize.
    m_sampling_delta = 5e-4 / get_sampling_scale();
    // The answer is kept here for compute_entry, so a change in what clamps_output() returns takes
    // effect only at the next initialize.
    m_clamps_output = clamps_output();
}

void Map::initialize_again_as_changed(Renderer& renderer, const SampleFlowValues& flow_values,
                                      const wchar_t* check_message, const char* source_name,
                                      Zelk::Helpers::CallerPlace where)
{
    notify_changed(nullptr);
    mark_changed();
    // The qualified call runs this class's version even when a derived class overrides initialize,
    // so such an override can call this method without recursion. The changed mark has to survive
    // the call, which the check below enforces.
    Map::initialize(renderer, flow_values);
    if (!is_changed())
        Zelk::Helpers::raise_check_failed_at("is_changed()", check_message, "initialize", source_name, where);
}

void Map::bind_sampling_context(SamplingContext& context)
{
    SamplableComponent::bind_sampling_context(context);
    // A second bind to the same context keeps the data already there; replacing the pointer would
    // leak it.
    if (context.get_slot_checked(m_sampling_context_slot) != nullptr)
        return;
    auto data = std::make_unique<SamplingData>(*this);
    // The unique_ptr keeps ownership until the slot holds the pointer, so an exception from
    // set_slot does not leak the data.
    context.set_slot(m_sampling_context_slot, data.get());
    data.release();
}

void Map::unbind_sampling_context(SamplingContext& context)
{
    SamplableComponent::unbind_sampling_context(context);
    delete static_cast<SamplingData*>(context.get_slot_checked(m_sampling_context_slot));
    // Clearing the slot lets a later bind create new data and keeps a second unbind from deleting
    // the same object twice; deleting null does nothing.
    context.set_slot(m_sampling_context_slot, nullptr);
}

void Map::compute_entry(CacheEntry& entry, const SampleRecord& record, SamplingContext& context,
                        const MetadataStack* states, uint64_t caller_key)
{
    // Only the coordinates are taken from the caller's record. If compute_sample throws, the entry
    // still has its former contents.
    SampleRecord fresh(record.x, record.y);
    compute_sample(fresh, context, states, caller_key);

    // The entry is written only now: a nested read of this map during the computation may have used it.
    // The flag is read once (the stores into the entry would make it read again for every channel).
    const double color[4] = {fresh.red, fresh.green, fresh.blue, fresh.alpha};
    for (int i = 0; i < 4; ++i)
        entry.unclamped[i] = color[i];
    if (m_clamps_output)
        for (int i = 0; i < 4; ++i)
            entry.stored[i] = clamp_stored(color[i]);
    else
        for (int i = 0; i < 4; ++i)
            entry.stored[i] = color[i];
    entry.checksum = fresh.checksum;
    if (entry.states.save(states))
    {
        // The coordinates are set last, once the states are saved. In the other branch NaN is used
        // because it compares unequal to every number, itself included, so no comparison of
        // coordinates can match the entry.
        entry.x = record.x;
        entry.y = record.y;
    }
    else
    {
        // States that could not be saved must not validate a later read.
        entry.x = std::numeric_limits<double>::quiet_NaN();
        entry.y = std::numeric_limits<double>::quiet_NaN();
    }
}

void Map::sample_export(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key)
{
    // Results go back to the caller only after the computation has finished, and the caller's x, y
    // and t stay as they were.
    SampleRecord fresh;
    fresh.x = record.x;
    fresh.y = record.y;
    fresh.t = record.t;
    compute_sample(fresh, context, states, caller_key);
    record.red = fresh.red;
    record.green = fresh.green;
    record.blue = fresh.blue;
    record.alpha = fresh.alpha;
    record.checksum = fresh.checksum;
    std::copy(std::begin(fresh.further_results), std::end(fresh.further_results), std::begin(record.further_results));
}

// ---- Added by the renderer (RENDER) ----
void Map::sample_export_multidata(ExportRenderingMultidata& /*data*/, SamplingContext& /*context*/,
                                  const MetadataStack* /*states*/, uint64_t /*sampling_flags*/)
{
    throw Zelk::RuntimeError(L"Simple component doesn't support processing of export rendering multidata.");
}
// ---- end of the renderer's addition ----

void Map::sample_multichannel(ExportRenderingMultidata& /*data*/, SamplingContext& /*context*/,
                              const MetadataStack* /*states*/, uint64_t /*caller_key*/)
{
    throw Zelk::RuntimeError(L"Simple component doesn't support multi-channel data.");
}

const MapBound& Map::get_bound() const
{
    if (!m_bound)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Component %ls doesn't have a bound", get_class_info().get_class_name().c_str()));
    return *m_bound;
}

const MapBound& Map::set_bound(const MapBound& bound)
{
    // A refused bound throws before anything is stored, so the previous bound remains.
    if (!can_generate_bounds(bound))
        throw Zelk::StateError(
            Zelk::Strings::format(L"Component %ls cannot generate bounds", get_class_info().get_class_name().c_str()));
    // An existing bound is assigned in place, so references returned earlier stay valid and show
    // the new values.
    if (!m_bound)
        m_bound = std::make_unique<MapBound>(bound);
    else
        *m_bound = bound;
    return *m_bound;
}

bool Map::is_sampled_by_fellow_slave() const
{
    const RenderableComponent* master = get_master_component();
    if (master == nullptr)
        return false;
    const Slaves slaves = master->get_slaves();
    for (const RenderableComponent* slave : slaves)
        if (slave != this && is_connected_to(slave, false))
            return true;
    return false;
}

uint64_t Map::get_shared_value_key(uint32_t index) const
{
    return get_shared_value_key(this, index);
}

// Slaves of one master, and a master that has none itself, get the same key for the same index.
// Reversal puts small indices in the top bits, away from the address: index 1 becomes
// 0x8000000000000000 and index 3 becomes 0xC000000000000000. With addresses below 2^48 the shifted
// address fills bits 0 to 45, so indices below 2^18 do not overlap it. The address also keeps the
// key from being 0, which save_dependencies takes as the end of the stack.
uint64_t Map::get_shared_value_key(const RenderableComponent* component, uint32_t index)
{
    if (const RenderableComponent* master = component->get_master_component())
        component = master;
    // The index's 64 bits in reverse order: swaps of ever larger groups, the bytes last.
    uint64_t reversed = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(index)));
    reversed = ((reversed >> 1) & 0x5555555555555555ull) | ((reversed & 0x5555555555555555ull) << 1);
    reversed = ((reversed >> 2) & 0x3333333333333333ull) | ((reversed & 0x3333333333333333ull) << 2);
    reversed = ((reversed >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((reversed & 0x0F0F0F0F0F0F0F0Full) << 4);
    reversed = __builtin_bswap64(reversed);
    return reversed | (reinterpret_cast<uintptr_t>(component) >> 2);
}

namespace
{

// NaN fails both comparisons and becomes 0.
double clamp_unit(double value)
{
    return value > 1.0 ? 1.0 : (value > 0.0 ? value : 0.0);
}

// Clamping each channel first keeps the height within 0 to 1: red 2, green 0.5, blue 0 and alpha
// 0.5 give (1 + 0.5 + 0) x 0.5 / 3 = 0.25.
double height_of(const SampleRecord& record)
{
    return (clamp_unit(record.red) + clamp_unit(record.green) + clamp_unit(record.blue)) * clamp_unit(record.alpha) /
           3.0;
}

// Sample points of one run: a start point and the step to the next.
struct RunPosition
{
    double x;
    double y;
    double step_x;
    double step_y;
};

// Samples lie at pixel centres, hence the 0.5. Column 3, row 0, step 1 and scale 2 give c = 0.5,
// so the run starts at (1.75, 0.25) and advances x by 0.5. Flipping negates only y.
RunPosition upright_run(int32_t column, int32_t row, double step, double scale, bool flipped)
{
    const double c = step / scale;
    const double y = (row + 0.5) * c;
    return {(column + 0.5) * c, flipped ? -y : y, c, 0.0};
}

// One column moves by (a, b) and one row by the perpendicular (-b, a), both divided by the scale.
// With a = 0, b = 1 and scale 1, pixel (0, 0) lies at (-0.5, 0.5) and the run advances along y.
// With b = 0 this equals an upright run of step a.
RunPosition rotated_run(int32_t column, int32_t row, double a, double b, double scale)
{
    const double u = column + 0.5;
    const double v = row + 0.5;
    return {(u * a - v * b) / scale, (u * b + v * a) / scale, a / scale, b / scale};
}

void write_sample(Map::RowColor& out, const SampleRecord& record)
{
    out = {record.red, record.green, record.blue, record.alpha};
}

void write_sample(Map::RowColorFloat& out, const SampleRecord& record)
{
    out = {static_cast<float>(record.red), static_cast<float>(record.green), static_cast<float>(record.blue),
           static_cast<float>(record.alpha)};
}

// Unlike height_of, the grey value is not clamped: three channels of 2 with alpha 1 give 2.
void write_sample(double& out, const SampleRecord& record)
{
    out = (record.red + record.green + record.blue) * record.alpha / 3.0;
}

void write_sample(float& out, const SampleRecord& record)
{
    out = static_cast<float>((record.red + record.green + record.blue) * record.alpha / 3.0);
}

} // namespace

// Takes heights at three corners of a square with side 2d around the point and builds the normal
// from their differences along x and y. A flat map gives (0, 0, 1); a height rising along x as
// fast as x itself gives about (-0.707, 0, 0.707).
void Map::sample_normal(Normal& normal, SampleRecord& record, SamplingContext& context, uint64_t caller_key,
                        double height_scale)
{
    const double d = m_sampling_delta;
    const double offsets[3][2] = {{-d, -d}, {d, -d}, {-d, d}};
    double heights[3];
    for (int i = 0; i < 3; ++i)
    {
        SampleRecord fresh;
        fresh.x = record.x + offsets[i][0];
        fresh.y = record.y + offsets[i][1];
        compute_sample(fresh, context, nullptr, caller_key);
        // The checksum is the only field of the caller's record that changes; it accumulates over
        // the three samples.
        record.checksum = merge_sample_checksum(record.checksum, fresh.checksum);
        heights[i] = height_scale * height_of(fresh);
    }
    normal = {heights[0] - heights[1], heights[0] - heights[2], 2.0 * d};
    const double length_squared = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
    // A squared length of 0 would divide by zero, so the vector is then left unnormalised.
    if (length_squared != 0.0)
    {
        const double length = std::sqrt(length_squared);
        for (double& component : normal)
            component /= length;
    }
}

// The buffer's element type selects the write_sample overload, and the buffer's length sets the
// number of samples. Position is a template parameter because RunPosition is local to this source
// file.
template <class Output, class Position>
void Map::sample_run(std::span<Output> buffer, uint64_t caller_key, Position position)
{
    Renderer& renderer = get_renderer();
    SamplingContext& context = renderer.get_sampling_context();
    Zelk::Threading::ExecutionContext& execution = renderer.get_execution_context();
    const BitmapCache::Size cells = BitmapCache::calculate_cell_size({get_output_width(), get_output_height()});
    // Aborts are polled once before the first sample and then after each stretch as long as the
    // longer cell side: cells of 64 by 32 would poll every 64 samples.
    const std::size_t poll_interval = static_cast<std::size_t>(std::max(cells.width, cells.height));

    execution.check_aborted();
    double x = position.x;
    double y = position.y;
    std::size_t until_poll = poll_interval;
    for (Output& out : buffer)
    {
        // A new record for each sample keeps results of the previous one from carrying over.
        SampleRecord record;
        record.x = x;
        record.y = y;
        compute_sample(record, context, nullptr, caller_key);
        write_sample(out, record);
        // Positions are summed step by step, so the last bits of a pixel's coordinates can depend
        // on the column where its run began.
        x += position.step_x;
        y += position.step_y;
        if (--until_poll == 0)
        {
            execution.check_aborted();
            until_poll = poll_interval;
        }
    }
}

// The row variants differ only in the run they build and in the element type; column and row name
// the first pixel, and later ones follow along the row.
void Map::sample_row(std::span<RowColor> buffer, uint64_t caller_key, int32_t column, int32_t row, double step)
{
    sample_run(buffer, caller_key, upright_run(column, row, step, get_sampling_scale(), false));
}

void Map::sample_row_flipped(std::span<RowColor> buffer, uint64_t caller_key, int32_t column, int32_t row, double step)
{
    sample_run(buffer, caller_key, upright_run(column, row, step, get_sampling_scale(), true));
}

void Map::sample_row_rotated(std::span<RowColor> buffer, uint64_t caller_key, int32_t column, int32_t row, double a,
                             double b)
{
    sample_run(buffer, caller_key, rotated_run(column, row, a, b, get_sampling_scale()));
}

void Map::sample_row_float(std::span<RowColorFloat> buffer, uint64_t caller_key, int32_t column, int32_t row,
                           double step)
{
    sample_run(buffer, caller_key, upright_run(column, row, step, get_sampling_scale(), false));
}

void Map::sample_row_flipped_float(std::span<RowColorFloat> buffer, uint64_t caller_key, int32_t column, int32_t row,
                                   double step)
{
    sample_run(buffer, caller_key, upright_run(column, row, step, get_sampling_scale(), true));
}

void Map::sample_row_rotated_float(std::span<RowColorFloat> buffer, uint64_t caller_key, int32_t column, int32_t row,
                                   double a, double b)
{
    sample_run(buffer, caller_key, rotated_run(column, row, a, b, get_sampling_scale()));
}

// Each element receives the channel mean times alpha instead of four channels.
void Map::sample_row_grey(std::span<double> buffer, uint64_t caller_key, int32_t column, int32_t row, double step)
{
    sample_run(buffer, caller_key, upright_run(column, row, step, get_sampling_scale(), false));
}

void Map::sample_row_flipped_grey(std::span<double> buffer, uint64_t caller_key, int32_t column, int32_t row,
                                  double step)
{
    sample_run(buffer, caller_key, upright_run(column, row, step, get_sampling_scale(), true));
}

void Map::sample_row_rotated_grey(std::span<double> buffer, uint64_t caller_key, int32_t column, int32_t row, double a,
                                  double b)
{
    sample_run(buffer, caller_key, rotated_run(column, row, a, b, get_sampling_scale()));
}

void Map::sample_row_grey_float(std::span<float> buffer, uint64_t caller_key, int32_t column, int32_t row, double step)
{
    sample_run(buffer, caller_key, upright_run(column, row, step, get_sampling_scale(), false));
}

void Map::sample_row_flipped_grey_float(std::span<float> buffer, uint64_t caller_key, int32_t column, int32_t row,
                                        double step)
{
    sample_run(buffer, caller_key, upright_run(column, row, step, get_sampling_scale(), true));
}

// The narrowing to float happens only when a result is written; positions and samples are computed
// in double, as in the other variants.
void Map::sample_row_rotated_grey_float(std::span<float> buffer, uint64_t caller_key, int32_t column, int32_t row,
                                        double a, double b)
{
    sample_run(buffer, caller_key, rotated_run(column, row, a, b, get_sampling_scale()));
}

} // namespace PVNLib
