#include "Controls/Private/PainterAccess.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace Controls::Utils
{

Zelk::QtPlatform::QtPainterContext& painter_context_of(Zelk::GraphicsContext& context)
{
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

} // namespace Controls::Utils

#include <QPaintDevice>
#include <QPainterPath>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace Controls::Utils
{

namespace
{

// The device's size in device-independent units and its pixel ratio.
QSizeF device_size(const QPaintDevice& device, double& ratio)
{
    ratio = device.devicePixelRatioF();
    if (device.devType() == QInternal::Image)
        return static_cast<const QImage&>(device).deviceIndependentSize();
    if (device.devType() == QInternal::Pixmap)
        return static_cast<const QPixmap&>(device).deviceIndependentSize();
    return QSizeF(device.width(), device.height());
}

} // namespace

TransparencyLayer::TransparencyLayer(Zelk::GraphicsContext& target, double alpha, const Zelk::NativeRect& bounds)
    : m_target(painter_of(target)), m_alpha(alpha)
{
    double ratio = 1.0;
    const QSizeF size = m_target.device() ? device_size(*m_target.device(), ratio) : QSizeF();
    const Zelk::NativeRect b = bounds.standardized();
    // Two units of margin hold strokes and antialiased edges.
    QRectF area = m_target.worldTransform().mapRect(QRectF(b.x - 2, b.y - 2, b.width + 4, b.height + 4));
    area = area.intersected(QRectF(QPointF(0, 0), size));
    if (b.is_null() || area.isEmpty())
        area = QRectF(0, 0, 1, 1);
    m_area = QRectF(QPointF(std::floor(area.left()), std::floor(area.top())),
                    QPointF(std::ceil(area.right()), std::ceil(area.bottom())));
    m_image = QImage(static_cast<int>(m_area.width() * ratio), static_cast<int>(m_area.height() * ratio),
                     QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(ratio);
    m_image.fill(Qt::transparent);
    m_painter = std::make_unique<QPainter>(&m_image);
    m_painter->setRenderHints(m_target.renderHints());
    m_painter->setWorldTransform(m_target.worldTransform() * QTransform::fromTranslate(-m_area.left(), -m_area.top()));
    if (m_target.hasClipping())
        m_painter->setClipPath(m_target.clipPath());
    m_context = std::make_unique<Zelk::QtPlatform::QtPainterContext>(*m_painter);
}

TransparencyLayer::~TransparencyLayer()
{
    m_context.reset();
    m_painter->end();
    m_target.save();
    m_target.resetTransform();
    m_target.setOpacity(m_target.opacity() * m_alpha);
    m_target.drawImage(m_area, m_image);
    m_target.restore();
}

Zelk::GraphicsContext& TransparencyLayer::context()
{
    return *m_context;
}

} // namespace Controls::Utils
