// Sampling vocabulary shared by every samplable component: the sample record, the dependency states
// (metadata stack) handed down a sampling call, the checksum merge and the per-thread sampling context.
#pragma once

#include "PVNLib/Graph/MetadataStack.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace PVNLib
{

// One sample travelling through the graph: the point, the curve argument and the results.
struct SampleRecord
{
    // Spelled out, so that the compiler clears a record with a few vector stores: for the implicit constructor
    // it emits a string store, whose start-up costs more than many a sample the record serves.
    SampleRecord() {}
    // A record at the point (x, y), everything else as above.
    SampleRecord(double at_x, double at_y) : x(at_x), y(at_y) {}

    uint64_t leading_word = 1;
    double x = 0.0;
    double y = 0.0;
    // The third input: a curve's argument; 0 for map samples.
    double t = 0.0;
    // Result of a curve sample.
    double value = 0.0;
    // Result of a map sample.
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;
    // Running checksum of the choices made along the sampling path.
    uint32_t checksum = 0;
    // Results that export-aware components add.
    uint64_t further_results[4] = {0, 0, 0, 0};
};

// Merges a value into a running sampling checksum: the Adler-32 step over the value's four bytes,
// least significant first, with one reduction by 65521 per half. A value of 0 changes nothing.
inline uint32_t merge_sample_checksum(uint32_t checksum, uint32_t value)
{
    if (value == 0)
        return checksum;
    uint32_t a = checksum & 0xFFFFu;
    uint32_t b = checksum >> 16;
    for (int i = 0; i < 4; ++i)
    {
        a += (value >> (8 * i)) & 0xFFu;
        b += a;
    }
    if (a > 65520u)
        a -= 65521u;
    if (b > 65520u)
        b -= 65521u;
    return a | (b << 16);
}

// Per worker thread and render call: a table of per-component data pointers indexed by the slots that
// components allocate from the renderer. Slot i belongs to the component that allocated index i.
class SamplingContext : public Zelk::Features::NonCopyable
{
public:
    explicit SamplingContext(uint32_t slot_count) : m_slots(new void*[slot_count]()), m_slot_count(slot_count) {}

    uint32_t get_slot_count() const { return m_slot_count; }

    // Hot path: no range check. Components read only the slot they allocated for the current pass.
    void* get_slot(uint32_t slot) const { return m_slots[slot]; }

    // Binding-time access, checked: a slot outside the table raises ArgumentError.
    void* get_slot_checked(uint32_t slot) const
    {
        check_slot(slot);
        return m_slots[slot];
    }

    void set_slot(uint32_t slot, void* data)
    {
        check_slot(slot);
        m_slots[slot] = data;
    }

private:
    void check_slot(uint32_t slot) const
    {
        if (slot >= m_slot_count)
            throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid slot %u for sampling context %p of %u slots.",
                                                            slot, static_cast<const void*>(this), m_slot_count));
    }

    std::unique_ptr<void*[]> m_slots;
    uint32_t m_slot_count;
};

} // namespace PVNLib
