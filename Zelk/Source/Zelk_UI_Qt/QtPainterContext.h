// A graphics context over a Qt painter: what draw handlers and regions draw into.
#pragma once

#include "Zelk_UI/GraphicsContext.h"

#include <QColor>

class QPainter;
class QPainterPath;

namespace Zelk::QtPlatform
{

QPainterPath to_qt_path(const NativePath& path);
// One figure of a path.
QPainterPath to_qt_path(const NativePath::Figure& figure);

class QtPainterContext : public GraphicsContext
{
public:
    // The painter must outlive the context.
    explicit QtPainterContext(QPainter& painter);

    QPainter& get_painter() { return m_painter; }
    const QColor& get_fill_color() const { return m_state.fill; }

    void save_state() override;
    void restore_state() override;
    void clip_to_path(const NativePath& path) override;
    NativeRect get_clip_bounding_box() const override;
    void fill_rects(const std::vector<NativeRect>& rects) override;
    void stroke_path(const NativePath& path) override;
    void set_fill_color(double red, double green, double blue, double alpha) override;
    void set_stroke_color(double red, double green, double blue, double alpha) override;
    void set_line_width(double width) override;

private:
    struct State
    {
        QColor fill{Qt::black};
        QColor stroke{Qt::black};
        double line_width = 1.0;
    };

    QPainter& m_painter;
    State m_state;
    std::vector<State> m_saved;
};

} // namespace Zelk::QtPlatform
