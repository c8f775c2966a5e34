// A toolkit-free shape path: a sequence of closed figures (rectangles, rounded rectangles and
// ellipses). Graphics contexts of the window layer draw and clip with it.
#pragma once

#include "Zelk_UI/Geometry.h"

#include <vector>

namespace Zelk
{

class NativePath
{
public:
    enum class FigureKind
    {
        rectangle,
        rounded_rectangle,
        ellipse
    };

    struct Figure
    {
        FigureKind kind = FigureKind::rectangle;
        NativeRect rect;
        // Corner radii of a rounded rectangle; 0 for the other kinds.
        double radius_x = 0.0;
        double radius_y = 0.0;
        friend bool operator==(const Figure&, const Figure&) = default;
    };

    NativePath() = default;
    static NativePath rectangle(const NativeRect& rect);
    // Radii are limited to half the rectangle's width and height.
    static NativePath rounded_rectangle(const NativeRect& rect, double radius_x, double radius_y);
    static NativePath ellipse(const NativeRect& rect);

    void add_rect(const NativeRect& rect);
    void add_path(const NativePath& other);

    bool is_empty() const { return m_figures.empty(); }
    const std::vector<Figure>& get_figures() const { return m_figures; }
    // Union of the figures' rectangles; the null rectangle for an empty path.
    NativeRect get_bounding_box() const;

    friend bool operator==(const NativePath&, const NativePath&) = default;

private:
    std::vector<Figure> m_figures;
};

} // namespace Zelk
