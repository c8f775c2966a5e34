// One control point of a hand-drawn curve: a type, a position and two handle offsets.
#pragma once

#include <cstdint>

namespace PVNLib
{

enum ControlPointType : uint32_t
{
    Corner = 0,
    Smooth = 1,
    Cusp = 2,
    Symmetrical = 3,
};

struct CurveVector
{
    double x = 0.0;
    double y = 0.0;
};

class ControlPoint
{
public:
    // Positions are clamped into [0, 1]; a type above 3 is refused.
    ControlPoint(uint32_t type, double x, double y);

    uint32_t get_type() const { return m_type; }
    const CurveVector& get_position() const { return m_position; }
    void set_position(double x, double y);
    bool has_handles() const { return m_type != Corner; }
    const CurveVector& get_handle1() const { return m_handle1; }
    const CurveVector& get_handle2() const { return m_handle2; }

    // Exact comparison of type, position and both handles (NaN never equal).
    bool operator==(const ControlPoint& other) const;

    // Order of the sorted view of a point set: x, y, type, then the handle coordinates of points with
    // handles. A strict weak order; two corners at one position are equivalent.
    static bool less(const ControlPoint& a, const ControlPoint& b);

    // Left and right handles: for smooth and symmetrical points the one with the smaller x is the left one
    // (the first on a tie); for cusps the first is the left one. StateError for a corner.
    CurveVector get_left_handle() const;
    CurveVector get_right_handle() const;
    CurveVector get_left_control() const;
    CurveVector get_right_control() const;
    CurveVector get_handle1_position() const;
    CurveVector get_handle2_position() const;
    bool is_left_handle_second() const;

    // StateError unless the point has the expected type.
    void check_type(uint32_t expected) const;

    // Smooth points: sets one handle and turns the other to point the opposite way, keeping its length.
    // A handle of squared length up to 1e-7 becomes zero and the other handle stays.
    void set_smooth_handle1(const CurveVector& handle);
    void set_smooth_handle2(const CurveVector& handle);
    // Symmetrical points: stores (v, -v) when first is set, else (-v, v).
    void set_symmetrical_handle(const CurveVector& handle, bool first);
    // Cusp points: the first handle never points right, the second never left.
    void set_cusp_handles(const CurveVector& first, const CurveVector& second);
    // Stores both handles with each coordinate clamped to [-10, 10].
    void store_handles(const CurveVector& first, const CurveVector& second);

    // Changes the type, deriving handles from the neighbours (either may be null, not both).
    void convert(uint32_t new_type, const ControlPoint* left, const ControlPoint* right);

private:
    void to_corner();
    void init_handles(const ControlPoint* left, const ControlPoint* right);
    void make_smooth();
    void make_symmetrical();
    void make_cusp();

    uint32_t m_type;
    CurveVector m_position;
    CurveVector m_handle1;
    CurveVector m_handle2;
};

} // namespace PVNLib
