// A toolkit-free shape path: a sequence of closed figures (rectangles, rounded rectangles, ellipses and
// outlines of lines and circular arcs). Graphics contexts of the window layer draw and clip with it.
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
        ellipse,
        outline
    };

    // One step of an outline figure: a line to `to`, or a circular arc around `center` from the angle
    // `start_degrees` to `end_degrees` (angles clockwise on the screen from the positive x axis, y down).
    struct OutlineStep
    {
        bool arc = false;
        NativePoint to;
        NativePoint center;
        double radius = 0.0;
        double start_degrees = 0.0;
        double end_degrees = 0.0;
        friend bool operator==(const OutlineStep&, const OutlineStep&) = default;
    };

    struct Figure
    {
        FigureKind kind = FigureKind::rectangle;
        NativeRect rect;
        // Corner radii of a rounded rectangle; 0 for the other kinds.
        double radius_x = 0.0;
        double radius_y = 0.0;
        // An outline's start point and its steps; the figure is closed after the last step.
        NativePoint start;
        std::vector<OutlineStep> steps;
        friend bool operator==(const Figure&, const Figure&) = default;
    };

    NativePath() = default;
    static NativePath rectangle(const NativeRect& rect);
    // Radii are limited to half the rectangle's width and height.
    static NativePath rounded_rectangle(const NativeRect& rect, double radius_x, double radius_y);
    static NativePath ellipse(const NativeRect& rect);

    void add_rect(const NativeRect& rect);
    void add_path(const NativePath& other);

    // Starts an outline figure at the point; the steps below extend the last outline, which ends
    // closed with a line back to its start.
    void move_to(const NativePoint& point);
    void line_to(const NativePoint& point);
    // A circular arc around the centre between the two angles (see OutlineStep); the outline goes on from
    // the arc's end point. Zelk::StateError when no outline was started.
    void arc_around(const NativePoint& center, double radius, double start_degrees, double end_degrees);

    bool is_empty() const { return m_figures.empty(); }
    const std::vector<Figure>& get_figures() const { return m_figures; }
    // Union of the figures' rectangles; the null rectangle for an empty path.
    NativeRect get_bounding_box() const;

    friend bool operator==(const NativePath&, const NativePath&) = default;

private:
    Figure& current_outline();
    static void include_point(Figure& figure, const NativePoint& point);

    std::vector<Figure> m_figures;
};

} // namespace Zelk
