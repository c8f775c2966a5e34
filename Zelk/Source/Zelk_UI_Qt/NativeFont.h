// The font record behind a control font: face name, size and style, the paragraph layout per
// drawing format, and drawing and measuring of text. Text is set in the application's pinned
// family, sized in pixels (one point of the control library is one pixel); the face name is kept
// for the control library but not used for drawing.
#pragma once

#include "Zelk_UI/GraphicsContext.h"

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QTextOption>

#include <cstdint>
#include <memory>
#include <string>

namespace Zelk
{

// Style bits.
enum NativeFontStyle : std::int32_t
{
    NFS_BOLD = 1,
    NFS_ITALIC = 2,
    NFS_STRIKE_THROUGH = 4,
    NFS_UNDERLINE = 8,
};

// Drawing format bits read here.
enum NativeTextFormat : std::int32_t
{
    NTF_CENTER = 0x1,
    NTF_RIGHT = 0x2,
    NTF_VCENTER = 0x4,
    NTF_WORD_WRAP = 0x20,
};

class NativeFont
{
public:
    struct Attributes
    {
        QFont font;
        QTextOption option;
        std::int32_t flags = 0;
    };

    NativeFont(std::u16string face_name, std::int32_t style, double size);
    NativeFont(NativeFont&&) noexcept = default;
    NativeFont& operator=(NativeFont&&) noexcept = default;

    const std::u16string& get_face_name() const { return m_face_name; }
    double get_size() const { return m_size; }
    std::int32_t get_style() const { return m_style; }

    // The text attributes: the font at the size taken down to whole pixels, with the style; the
    // paragraph layout is left at its default (flags 0).
    Attributes create_attributes() const;
    // The text with freshly made attributes.
    struct AttributedString
    {
        QString text;
        Attributes attributes;
    };
    AttributedString create_attributed_string(const std::u16string& text) const;
    // Cached while the flags stay the same.
    const Attributes& get_paragraph_attributes(std::int32_t flags);
    int get_attribute_builds() const { return m_attribute_builds; }

    // Draws the text in the rectangle (vertically centred with NTF_VCENTER) in the context's fill
    // colour; returns the text's width and the distance from the rectangle's top to the text's
    // bottom. The context must be a Qt painter context.
    NativeSize draw_text(GraphicsContext& context, const std::u16string& text, std::int32_t flags,
                         const NativeRect& rect);
    // The size the text needs within the maximum size (a side of 1 or less is unbounded),
    // rounded up, plus 1 to the height.
    NativeSize measure_text(const std::u16string& text, std::int32_t flags, const NativeSize& max_size);

private:
    QSizeF suggested_size(const QString& text, std::int32_t flags, double width, double height);

    std::unique_ptr<Attributes> m_attributes;
    std::u16string m_face_name;
    double m_size;
    std::int32_t m_style;
    int m_attribute_builds = 0;
};

// An image whose size in points is the first bitmap's size in pixels; the optional second bitmap
// serves screens of twice the density at the same point size.
QIcon create_image_from_cg_images(const QImage& first, const QImage* second);

} // namespace Zelk
