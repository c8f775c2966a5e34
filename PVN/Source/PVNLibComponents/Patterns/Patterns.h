// The pattern engine of Bricks, Pavements and Tiles: lays elements out in a bond, separates them by mortar,
// gives each a bevelled edge and rounded corners and its own shift of hue, lightness and saturation, and
// composites it over the mortar colour. The first generation, kept so that filters saved with it render as
// before: its fill mode is one setting per pass.
#pragma once

#include "PVNLibComponents/Patterns/Patterns2.h"

#include <functional>

namespace PVNLib
{

class Patterns : public MapEngine
{
public:
    // Where a sample point lies in the bond, and the element's box: the records of the current generation.
    using Result = Patterns2::Result;
    using ElementBox = Patterns2::ElementBox;

    ~Patterns() override;

    Perks get_own_perks() const override;
    void prepare(Renderer& renderer) override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override;

    const BondLayout& get_layout() const { return m_core.layout; }

    // The element box of a cell of width w and height h, moved inside its mortar by the seed's random draws.
    static ElementBox make_element_box(uint32_t seed, double w, double h, double mortar_width, double bevel_width,
                                       double corners, double chaos);
    // Sets the record's centre and profile for the box (identity 0 outside the box or a rounded corner).
    void compute_profile(const ElementBox& box, Result& result) const;
    // The identity of column c, row r; in seamless renders both are first wrapped by one period (written
    // back). Wrapping 32-bit arithmetic.
    uint32_t get_element_id(int32_t& column, int32_t& row, bool alternate) const;
    // The row jitter: x moved sideways by its row's random shift (stored in row_offset).
    void jitter_row(double& x, double y, double& row_offset) const;

protected:
    Patterns(ComponentManager* manager, const ComponentCreateParams& params,
             const ComponentInterfaceDescription& description);

    // Binds the bond's layout and its locate and shape steps. ArgumentError "Attempt to set unsupported
    // pattern bond." for 0, StateError "Unexpected pattern bond %i." for 11, 12, negative numbers and numbers
    // above 22; the previous bond stays.
    void set_bond(int32_t bond);
    // The brick geometry of a brick type 1 to 3 ("Standard", "Roman", "Jumbo"). ArgumentError "Attempt to set
    // unsupported brick type." for 0, StateError "Unexpected brick type %i." for negative types and types above 3.
    void set_brick_type(int32_t type);
    // Tiles: odd tile rows shifted by half a tile.
    void set_row_shift(bool row_shift);
    // The seamless periods of the bond just set (in seamless renders only).
    void update_seamless_counts();

    PatternCore m_core;

private:
    void locate_in_bond(Result& result) const;
    void shape_in_bond(double mortar_width, double bevel_width, double corners, Result& result) const;

    std::function<void(double, double, double, Result&)> m_shape;
    std::function<void(Result&)> m_locate;
    // The fill mode of the pass.
    uint32_t m_fill_mode = 0;
};

} // namespace PVNLib
