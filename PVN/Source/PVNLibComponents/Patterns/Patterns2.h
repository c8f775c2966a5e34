// The pattern engine of Bricks, Pavements and Tiles: lays elements out in a bond, separates them by mortar,
// gives each a bevelled edge and rounded corners and its own shift of hue, lightness and saturation, and
// composites it over the mortar colour. Its fill mode may come from a map per point.
#pragma once

#include "PVNLibComponents/Patterns/PatternCore.h"

#include <functional>

namespace PVNLib
{

class Patterns2 : public MapEngine
{
public:
    // Where a sample point lies in the bond.
    struct Result
    {
        // Edge profile: 0 on the element's edge and in the mortar, up to 1 at the bevel width inside.
        double m_profile = 0.0;
        // Element identity; 0 means mortar.
        uint32_t m_id = 0;
        // 1 when the element stands upright (its long side along y).
        int32_t m_vertical = 0;
        // Centre of the element in sample coordinates.
        double m_center_x = 0.0;
        double m_center_y = 0.0;
        // The point relative to the element's origin, and the origin (lower left corner of its cell), in
        // pattern units (tiles: sample units within the sample unit).
        double m_local_x = 0.0;
        double m_local_y = 0.0;
        double m_origin_x = 0.0;
        double m_origin_y = 0.0;
        // The sample point after wrapping.
        double m_x = 0.0;
        double m_y = 0.0;
        // The element belongs to an alternate course and has the alternate width.
        bool m_alternate = false;
        // Pinwheel element kind: 0 lying, 1 upright, 2 small square, -1 before classification.
        int32_t m_kind = 0;
        // Random row offset of the tiles, in tile widths.
        double m_row_offset = 0.0;
    };
    // The element's box in pattern units, relative to its origin.
    using ElementBox = PVNLib::ElementBox;

    ~Patterns2() override;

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
    Patterns2(ComponentManager* manager, const ComponentCreateParams& params,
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
    IntegerInput m_fill_mode;
};

} // namespace PVNLib
