// The painter behind a graphics context of the control library. Every context the library draws
// into (a view's during painting, a bitmap wrapper's) is a painter context of the Qt layer.
#pragma once

#include "Zelk_UI_Qt/QtPainterContext.h"

class QPainter;

namespace Controls::Utils {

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

}  // namespace Controls::Utils
