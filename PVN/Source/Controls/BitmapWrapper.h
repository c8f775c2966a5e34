// The off-screen canvas of drawn controls: a 32-bit pixel bitmap and a graphics context that
// draws into the same memory. Callers work in points (origin top-left, y down); the pixels are
// stored at the screen's scale, 1 or 2, so that one point covers scale × scale pixels.
#pragma once

#include "Controls/Control.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_UI/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>

class QImage;
class QPainter;

namespace Zelk
{
class GraphicsContext;
namespace IO
{
class Stream;
}
namespace QtPlatform
{
class QtPainterContext;
}
} // namespace Zelk

namespace Controls
{

class Region;

// "BitmapWrapper %p not initialized."
ZELK_DECLARE_EXCEPTION(BitmapWrapperNotInitialized, Zelk::LogicError);

class BitmapWrapper;

// Arguments of the wrapper's change event.
class BitmapChangeEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    explicit BitmapChangeEventArgs(BitmapWrapper* sender) : sender(sender) {}
    BitmapWrapper* const sender;
};

class BitmapWrapper : public UIObject, public virtual Zelk::Features::NonCopyable
{
public:
    // Bytes red, green, blue and a fourth byte that holds premultiplied alpha in alpha mode and
    // is ignored otherwise. Row 0 is the top row; the stride is the width × 4.
    using PixelBitmap = Zelk::Graphics::BitmapRGBA_U8;

    BitmapWrapper();
    explicit BitmapWrapper(const PixelBitmap& bitmap);
    // The rendered picture's colours as bytes (clamped to 0..1, not a number as 0, fourth byte 0), at its scale.
    explicit BitmapWrapper(const Zelk::Graphics::BitmapRGBA_F32& bitmap);
    BitmapWrapper(const Zelk::NativeSize& size, unsigned scale);
    // Reads a picture; with has_alpha its colours are premultiplied by its alpha (a 32-bit BMP's alpha too when
    // its header declares an alpha mask).
    BitmapWrapper(Zelk::IO::Stream& stream, unsigned scale, bool has_alpha);
    ~BitmapWrapper() override;

    void release() override;
    void dispose() override;

    // Raised after every new content, with the wrapper as sender.
    ControlEvent change_event;

    PixelBitmap& get_bitmap();
    const PixelBitmap& get_bitmap() const;
    // The context that draws into the pixels.
    Zelk::GraphicsContext& get_context() const;
    bool is_initialized() const { return m_bitmap && m_context; }
    bool has_alpha() const { return m_has_alpha; }
    bool get_transparent() const;

    // Pixels of size × scale, each side truncated toward zero.
    void create(const Zelk::NativeSize& size, unsigned scale);
    // Scale 2 for a backing factor above 1, else 1.
    void create_for_scale(const Zelk::NativeSize& size, double backing_scale_factor);
    // A copy of another bitmap's pixels, scale and transparency flag.
    void assign(const PixelBitmap& bitmap);
    void read(Zelk::IO::Stream& stream, unsigned scale);
    // Reads the "@2x" twin of the file at scale 2 when it exists, else the file at scale 1.
    void load(const std::wstring& path, unsigned scale);
    // When set, the colour of the top-left pixel is transparent in draw.
    void set_transparent(bool transparent);
    // Accepted for the callers' paint update region; no effect.
    void set_update_region(const Region& region);

    // Copies the bitmap from the source point (points) into the destination at the same size;
    // honours the transparency flag. A destination exactly the bitmap's size ignores the point.
    void draw(Zelk::GraphicsContext& target, const Zelk::Graphics::Rect& destination,
              const Zelk::Graphics::Point& source) const;
    // The same copy for a bitmap without alpha or transparency, made for the screen: one pixel for one, the
    // fourth byte ignored, written straight into a target laid out as red, green, blue bytes and otherwise
    // through a conversion buffer kept for the next copy. Other bitmaps are drawn as by draw.
    void copy_opaque(Zelk::GraphicsContext& target, const Zelk::Graphics::Rect& destination,
                     const Zelk::Graphics::Point& source) const;
    // Copies the source rectangle (points), scaled, into the destination; no transparency.
    void stretch_draw(Zelk::GraphicsContext& target, const Zelk::Graphics::Rect& destination,
                      const Zelk::Graphics::Rect& source) const;

private:
    void create_pixels(int width, int height, int scale);
    void release_context();
    void raise_change();
    void release_after_failed_construction() noexcept;
    void draw_image(Zelk::GraphicsContext& target, const Zelk::Graphics::Rect& destination,
                    const Zelk::Graphics::Rect& source, bool masked) const;

    std::unique_ptr<PixelBitmap> m_bitmap;
    std::unique_ptr<QImage> m_image;
    std::unique_ptr<QPainter> m_painter;
    // The pixels of the last copy_opaque in the screen's usual layout.
    mutable std::unique_ptr<QImage> m_screen_copy;
    std::unique_ptr<Zelk::QtPlatform::QtPainterContext> m_context;
    bool m_has_alpha = false;
};

} // namespace Controls
