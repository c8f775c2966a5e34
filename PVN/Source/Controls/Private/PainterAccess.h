// The painter behind a graphics context of the control library. Every context the library draws
// into (a view's during painting, a bitmap wrapper's) is a painter context of the Qt layer.
#pragma once

#include "Zelk_UI_Qt/QtPainterContext.h"

class QPainter;

namespace Controls::Utils
{

// Zelk::ArgumentError "The graphics context %p is not a painter context." for any other context.
Zelk::QtPlatform::QtPainterContext& painter_context_of(Zelk::GraphicsContext& context);
QPainter& painter_of(Zelk::GraphicsContext& context);

// Saves the context's graphics state and restores it when the scope ends, also when an
// exception passes.
class StateSaver
{
public:
    explicit StateSaver(Zelk::GraphicsContext& context) : m_context(context) { m_context.save_state(); }
    StateSaver(const StateSaver&) = delete;
    StateSaver& operator=(const StateSaver&) = delete;
    ~StateSaver() { m_context.restore_state(); }

private:
    Zelk::GraphicsContext& m_context;
};

} // namespace Controls::Utils

#include <QImage>

#include <memory>

namespace Controls::Utils
{

// A transparency layer: what is drawn into the layer's context is composited onto the target
// with the alpha when the layer ends (also when an exception passes), so overlapping parts are
// not blended twice. bounds (points of the target) limits the layer's area.
class TransparencyLayer
{
public:
    TransparencyLayer(Zelk::GraphicsContext& target, double alpha, const Zelk::NativeRect& bounds);
    TransparencyLayer(const TransparencyLayer&) = delete;
    TransparencyLayer& operator=(const TransparencyLayer&) = delete;
    ~TransparencyLayer();

    Zelk::GraphicsContext& context();

private:
    QPainter& m_target;
    double m_alpha;
    QRectF m_area;
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<Zelk::QtPlatform::QtPainterContext> m_context;
};

} // namespace Controls::Utils
