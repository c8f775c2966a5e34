/*
 * Gets from a general graphics context to the Qt painter behind it and refuses a context of
 * another type.
 */
#include "Controls/PainterAccess.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace Controls::Utils {

Zelk::QtPlatform::QtPainterContext& painter_context_of(Zelk::GraphicsContext& context)
{
    // The pointer form of the cast gives null on a mismatch, where the reference form would throw
    // std::bad_cast.
    auto* painter_context = dynamic_cast<Zelk::QtPlatform::QtPainterContext*>(&context);
    if (!painter_context)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"The graphics context %p is not a painter context.", static_cast<void*>(&context)));
    return *painter_context;
}

QPainter& painter_of(Zelk::GraphicsContext& context)
{
    return painter_context_of(context).get_painter();
}

}  // namespace Controls::Utils
