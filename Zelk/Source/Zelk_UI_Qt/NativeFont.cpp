/*
 * Turns a font record into Qt fonts and layout flags, and measures and paints text with them.
 * Measuring and drawing share one path: the format flags select a cached attribute set, its
 * alignment and wrap mode become Qt text flags, and the resulting bounds are cut to the given box.
 * The cache holds one set, so a reference to it lasts only until a call with other flags. A
 * separate helper builds an icon from one or two bitmaps.
 */
#include "Zelk_UI_Qt/NativeFont.h"

#include "Zelk_UI/CocoaRuntimeError.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/QtHelpers.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <limits>

namespace Zelk
{

namespace
{

// Unbounded sides of a layout box.
constexpr double unbounded = 1.0e7;

int qt_text_flags(const NativeFont::Attributes& attributes)
{
    int flags = static_cast<int>(attributes.option.alignment());
    if (attributes.option.wrapMode() == QTextOption::WordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

} // namespace

NativeFont::NativeFont(std::u16string face_name, std::int32_t style, double size)
    : m_face_name(std::move(face_name)), m_size(size), m_style(style)
{
}

NativeFont::Attributes NativeFont::create_attributes() const
{
    // Controls draw with the system's interface font whatever face they name.
    Attributes attributes;
    QFont& font = attributes.font;
    font = QFont(QString::fromLatin1(QtPlatform::default_font_family));
    const double whole = std::isfinite(m_size) ? std::floor(m_size) : 0.0;
    // The range test comes before the cast because converting an oversized double to int is
    // undefined, and Qt rejects pixel sizes below 1. So 12.9 gives 12, while 0.5, NaN and 5000 all
    // give 1.
    font.setPixelSize(whole >= 1.0 && whole <= 4096.0 ? static_cast<int>(whole) : 1);
    font.setBold((m_style & NFS_BOLD) != 0);
    font.setItalic((m_style & NFS_ITALIC) != 0);
    font.setUnderline((m_style & NFS_UNDERLINE) != 0);
    font.setStrikeOut((m_style & NFS_STRIKE_THROUGH) != 0);
    return attributes;
}

NativeFont::AttributedString NativeFont::create_attributed_string(const std::u16string& text) const
{
    return {QtPlatform::to_qstring(text), create_attributes()};
}

const NativeFont::Attributes& NativeFont::get_paragraph_attributes(std::int32_t flags)
{
    // The whole flag word is the key, so even a bit that leaves the layout unchanged, such as
    // NTF_VCENTER, causes a rebuild.
    if (m_attributes && m_attributes->flags == flags)
        return *m_attributes;
    auto attributes = std::make_unique<Attributes>(create_attributes());
    attributes->flags = flags;
    // Always top: draw_text centres vertically by moving the box instead. NTF_CENTER wins when
    // NTF_RIGHT is set too.
    Qt::Alignment alignment = Qt::AlignTop;
    if (flags & NTF_CENTER)
        alignment |= Qt::AlignHCenter;
    else if (flags & NTF_RIGHT)
        alignment |= Qt::AlignRight;
    else
        alignment |= Qt::AlignLeft;
    attributes->option.setAlignment(alignment);
    attributes->option.setWrapMode((flags & NTF_WORD_WRAP) ? QTextOption::WordWrap : QTextOption::NoWrap);
    m_attributes = std::move(attributes);
    ++m_attribute_builds;
    return *m_attributes;
}

QSizeF NativeFont::suggested_size(const QString& text, std::int32_t flags, double width, double height)
{
    const Attributes& attributes = get_paragraph_attributes(flags);
    const QFontMetricsF metrics(attributes.font);
    const QRectF box = metrics.boundingRect(QRectF(0, 0, width, height), qt_text_flags(attributes), text);
    // Qt's bounds can exceed the box when text does not fit; the cut keeps the centring shift in
    // draw_text from going negative.
    return QSizeF(std::min(box.width(), width), std::min(box.height(), height));
}

NativeSize NativeFont::draw_text(GraphicsContext& context, const std::u16string& text, std::int32_t flags,
                                 const NativeRect& rect)
{
    auto* qt_context = dynamic_cast<QtPlatform::QtPainterContext*>(&context);
    if (!qt_context)
        throw CocoaRuntimeError("Text is drawn only into a Qt painter context.");
    const NativeRect r = rect.standardized();
    const QString string = QtPlatform::to_qstring(text);
    const QSizeF suggested = suggested_size(string, flags, r.width, r.height);
    QRectF box(r.x, r.y, r.width, r.height);
    double shift = 0.0;
    if (flags & NTF_VCENTER)
    {
        // With a height of 30 and text 16 high, the shift is 7 and the returned height 23.
        shift = (r.height - suggested.height()) / 2.0;
        box = QRectF(r.x, r.y + shift, r.width, suggested.height());
    }
    const Attributes& attributes = get_paragraph_attributes(flags);
    QPainter& painter = qt_context->get_painter();
    painter.save();
    painter.setFont(attributes.font);
    painter.setPen(qt_context->get_fill_color());
    // Intersecting keeps the clip already set by the caller; restore() brings it back along with
    // the font and pen.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.drawText(box, qt_text_flags(attributes), string);
    painter.restore();
    return {suggested.width(), suggested.height() + shift};
}

NativeSize NativeFont::measure_text(const std::u16string& text, std::int32_t flags, const NativeSize& max_size)
{
    const double width = max_size.width <= 1.0 ? unbounded : max_size.width;
    const double height = max_size.height <= 1.0 ? unbounded : max_size.height;
    const QSizeF size = suggested_size(QtPlatform::to_qstring(text), flags, width, height);
    // Bounds of 40.2 by 15.5 give 41 by 17.
    return {std::ceil(size.width()), std::ceil(size.height()) + 1.0};
}

QIcon create_image_from_cg_images(const QImage& first, const QImage* second)
{
    QIcon icon;
    QPixmap normal = QPixmap::fromImage(first);
    normal.setDevicePixelRatio(1.0);
    icon.addPixmap(normal);
    if (second && !second->isNull() && first.width() > 0)
    {
        QPixmap dense = QPixmap::fromImage(*second);
        // A 64-pixel bitmap beside a 32-pixel first one gets ratio 2, hence the same size in
        // points. The width check above prevents a division by zero.
        dense.setDevicePixelRatio(static_cast<double>(second->width()) / first.width());
        icon.addPixmap(dense);
    }
    return icon;
}

} // namespace Zelk
