// The drawing region of paint handlers: rectangles, their bounding box and an outline path
// (the window layer's region record), with union, intersection and subtraction of a rectangle.
// A region either owns its record or refers to one owned elsewhere (a paint update region).
#pragma once

#include "Zelk_Graphics/UserInt.h"
#include "Zelk_UI/CGPath_Wrapper.h"

namespace Controls
{

class Region
{
public:
    // Empty and owned: no rectangles, the null bounding rectangle.
    Region();
    // One rectangle (not clamped) with a rectangular outline.
    Region(double left, double top, double right, double bottom);
    // One rectangle (negative extents raised to 0) with a rounded outline whose radii are at most
    // half the width and height.
    Region(double left, double top, double right, double bottom, double radius_x, double radius_y);
    explicit Region(const Zelk::Graphics::Rect& rect);
    // copy set: an owned deep copy of the record; copy clear: refers to it without owning it.
    Region(const Zelk::CGPath_Wrapper& native_region, bool copy);
    // Copies are always owned deep copies, so a copy kept after a paint handler outlives the
    // update region it was made from.
    Region(const Region& other);
    Region& operator=(const Region& other);
    ~Region();

    // Adds the other region's bounding rectangle.
    void unite(const Region& other);
    // Keeps what lies inside the other region's bounding rectangle; whether anything is left.
    bool intersect(const Region& other);
    // Removes the other region's bounding rectangle; whether anything is left.
    bool exclude(const Region& other);
    // Left, top, right, bottom; four positive infinities for the null rectangle.
    Zelk::Graphics::Rect get_bounds() const;
    bool is_empty() const;

    const Zelk::CGPath_Wrapper* get_native_region() const { return m_native; }
    Zelk::CGPath_Wrapper* get_native_region() { return m_native; }
    bool owns_native_region() const { return m_owns; }

private:
    explicit Region(Zelk::CGPath_Wrapper&& native);
    Zelk::NativeRect bounding_rect() const;

    Zelk::CGPath_Wrapper* m_native = nullptr;
    bool m_owns = true;
};

} // namespace Controls
