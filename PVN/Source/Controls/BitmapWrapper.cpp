/*
 * Holds a picture as RGBA bytes and keeps a Qt painter open on the same memory, so direct pixel
 * writes and painting through the context act on one picture. Creating, assigning, reading and
 * loading all go through create_pixels, which replaces pixels, image, painter and context
 * together; a change event follows. The drawing methods go the other way: they take a piece of the
 * pixels as a QImage and paint it into another context. Pixels and context can part: dispose drops
 * the context and keeps the pixels, after which get_context and the drawing methods throw.
 */
#include "Controls/BitmapWrapper.h"

#include "Controls/ThumbnailBlend.h"

#include "Controls/Private/BitmapImages.h"
#include "Controls/Private/BmpAlpha.h"
#include "Controls/Private/PainterAccess.h"
#include "Zelk_Core/CallErrors.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace Controls
{

namespace
{

int truncated_pixels(double points, unsigned scale)
{
    // Sizes beyond the int range are refused by the bitmap like any other invalid size.
    return Zelk::Math::to_int32_saturated(points * static_cast<double>(scale));
}

} // namespace

BitmapWrapper::BitmapWrapper() = default;

// A destructor does not run for an object whose constructor threw, so each of these constructors
// tears down what it had built before passing the exception on.
BitmapWrapper::BitmapWrapper(const PixelBitmap& bitmap)
{
    try
    {
        assign(bitmap);
    }
    catch (...)
    {
        release_after_failed_construction();
        throw;
    }
}

// The float picture is first converted to 8-bit pixels in a temporary, since assign copies bytes
// and needs the same pixel layout on both sides.
BitmapWrapper::BitmapWrapper(const Zelk::Graphics::BitmapRGBA_F32& bitmap)
{
    try
    {
        PixelBitmap pixels;
        ThumbnailBlend::to_8bit(bitmap, pixels);
        assign(pixels);
    }
    catch (...)
    {
        release_after_failed_construction();
        throw;
    }
}

BitmapWrapper::BitmapWrapper(const Zelk::NativeSize& size, unsigned scale)
{
    try
    {
        create(size, scale);
    }
    catch (...)
    {
        release_after_failed_construction();
        throw;
    }
}

// m_has_alpha has to be set before the body runs, because create_pixels, reached through read and
// assign, chooses the image format by it.
BitmapWrapper::BitmapWrapper(Zelk::IO::Stream& stream, unsigned scale, bool has_alpha) : m_has_alpha(has_alpha)
{
    try
    {
        // Reading moves the stream on, so the start of the picture is noted first for the second
        // pass over its alpha.
        const std::int64_t start = stream.get_position();
        read(stream, scale);
        if (m_has_alpha)
        {
            PixelBitmap& bitmap = *m_bitmap;
            // The framework reads every BMP opaque; a BMP that declares an alpha mask carries its transparency.
            read_bmp_alpha(stream, start, bitmap);
            // The painter's image is in a premultiplied format, so each colour byte is scaled by
            // its pixel's alpha: red 200 at alpha 128 becomes 200 × 128 / 255 = 100.4, stored as
            // 100. Alpha 0 leaves black, alpha 255 leaves the colour unchanged. The bytes are
            // changed in place, which keeps the existing image and painter valid.
            for (int row = 0; row < bitmap.get_height(); ++row)
            {
                std::uint8_t* pixel = bitmap.get_row_data(row);
                for (int column = 0; column < bitmap.get_width(); ++column, pixel += 4)
                {
                    const double alpha = pixel[3] / 255.0;
                    for (int channel = 0; channel < 3; ++channel)
                        pixel[channel] = static_cast<std::uint8_t>(Zelk::Math::round_to_int(pixel[channel] * alpha));
                }
            }
        }
    }
    catch (...)
    {
        release_after_failed_construction();
        throw;
    }
}

// The context goes before the pixels, because the painter's image points into m_bitmap's memory
// without owning it.
BitmapWrapper::~BitmapWrapper()
{
    prepare_destruction();
    release_context();
    m_bitmap.reset();
    change_event.delete_handler();
}

// Being noexcept, it must swallow what release throws; an exception leaving it would end the
// program.
void BitmapWrapper::release_after_failed_construction() noexcept
{
    try
    {
        release();
    }
    catch (...)
    {
        // The construction's own exception is the one passed on.
    }
}

void BitmapWrapper::release()
{
    change_event.delete_handler();
    release_context();
    m_bitmap.reset();
    UIObject::release();
}

// Leaves m_bitmap in place, so get_bitmap and get_transparent still answer, while get_context
// throws until pixels are created again.
void BitmapWrapper::dispose()
{
    change_event.delete_handler();
    release_context();
}

// Tears down in reverse order of dependence: the context refers to the painter, the painter draws
// on the image, and the image lies over m_bitmap's memory. Ending or destroying them in another
// order would leave one of them with a dangling target. Calling it again on an emptied wrapper
// does nothing.
void BitmapWrapper::release_context()
{
    m_context.reset();
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
    m_image.reset();
    m_screen_copy.reset();
}

BitmapWrapper::PixelBitmap& BitmapWrapper::get_bitmap()
{
    if (!m_bitmap)
        throw BitmapWrapperNotInitialized(
            Zelk::Strings::format(L"BitmapWrapper %p not initialized.", static_cast<const void*>(this)));
    return *m_bitmap;
}

// The cast lets both overloads share one check; the other one modifies nothing, and the result is
// const again.
const BitmapWrapper::PixelBitmap& BitmapWrapper::get_bitmap() const
{
    return const_cast<BitmapWrapper*>(this)->get_bitmap();
}

// Also serves the drawing methods as a check that creation succeeded; they call it and ignore the
// result.
Zelk::GraphicsContext& BitmapWrapper::get_context() const
{
    if (!m_context)
        throw BitmapWrapperNotInitialized(
            Zelk::Strings::format(L"BitmapWrapper %p not initialized.", static_cast<const void*>(this)));
    return *m_context;
}

bool BitmapWrapper::get_transparent() const
{
    return get_bitmap().get_transparency_flag() != 0;
}

void BitmapWrapper::raise_change()
{
    BitmapChangeEventArgs arguments(this);
    change_event.raise(arguments);
}

// Raises no change event itself; callers do so once the content is complete. If allocating the new
// pixels throws, the old pixels remain but their context is already gone.
void BitmapWrapper::create_pixels(int width, int height, int scale)
{
    // Must precede the replacement of m_bitmap, as the old image still points into the old pixels.
    release_context();
    auto bitmap = std::make_unique<PixelBitmap>(width, height);
    // Clears whole rows including any padding, hence pitch times height. Zero bytes mean black,
    // and fully transparent where the wrapper has alpha.
    std::memset(bitmap->get_data(), 0,
                static_cast<std::size_t>(bitmap->get_pitch()) * static_cast<std::size_t>(height));
    bitmap->set_display_scale(scale);
    bitmap->set_transparency_flag(0);
    m_bitmap = std::move(bitmap);
    try
    {
        // This QImage constructor wraps the given memory instead of copying it, which is what
        // makes painting land in m_bitmap.
        auto image =
            std::make_unique<QImage>(m_bitmap->get_data(), width, height, m_bitmap->get_pitch(),
                                     m_has_alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888);
        if (image->isNull())
            throw Zelk::CarbonCallError(L"::CGBitmapContextCreate");
        // Set before the painter begins, so that painting coordinates are points: at scale 2 a
        // line one unit wide covers two pixels.
        image->setDevicePixelRatio(scale);
        auto painter = std::make_unique<QPainter>();
        if (!painter->begin(image.get()))
            throw Zelk::CarbonCallError(L"::CGBitmapContextCreate");
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // The context is given the painter object itself; moving the unique_ptr below changes the
        // owner but not the object's address.
        m_context = std::make_unique<Zelk::QtPlatform::QtPainterContext>(*painter);
        m_image = std::move(image);
        m_painter = std::move(painter);
    }
    catch (...)
    {
        // A wrapper whose context could not be built ends up empty, so both getters throw instead
        // of offering pixels without a context.
        m_context.reset();
        m_bitmap.reset();
        throw;
    }
}

void BitmapWrapper::create(const Zelk::NativeSize& size, unsigned scale)
{
    create_pixels(truncated_pixels(size.width, scale), truncated_pixels(size.height, scale), static_cast<int>(scale));
    raise_change();
}

// Any factor above 1 gives scale 2, so 1.5 and 3.0 both do; 1.0 and below give 1.
void BitmapWrapper::create_for_scale(const Zelk::NativeSize& size, double backing_scale_factor)
{
    create(size, backing_scale_factor > 1.0 ? 2u : 1u);
}

void BitmapWrapper::assign(const PixelBitmap& bitmap)
{
    // Has to come before create_pixels, which destroys the very pixels the argument would refer to
    // if it were this wrapper's own bitmap.
    if (&bitmap == m_bitmap.get())
        m_bitmap->check_fetch_not_self(bitmap);
    create_pixels(bitmap.get_width(), bitmap.get_height(), bitmap.get_display_scale());
    m_bitmap->check_fetch(bitmap);
    // Only the pixels of a row are copied, row by row, since the two bitmaps may have different
    // pitches.
    const std::size_t row_bytes = static_cast<std::size_t>(bitmap.get_width()) * 4;
    for (int row = 0; row < bitmap.get_height(); ++row)
        std::memcpy(m_bitmap->get_row_data(row), bitmap.get_row_data(row), row_bytes);
    // create_pixels has reset the flag to 0, so it is carried over separately, before the event
    // tells listeners.
    m_bitmap->set_transparency_flag(bitmap.get_transparency_flag());
    raise_change();
}

// The stream is decoded into a temporary first; if that throws, the wrapper keeps its previous
// picture and context.
void BitmapWrapper::read(Zelk::IO::Stream& stream, unsigned scale)
{
    PixelBitmap picture(stream, static_cast<int>(scale), Zelk::Graphics::storage_any);
    picture.set_display_scale(static_cast<int>(scale));
    assign(picture);
}

void BitmapWrapper::load(const std::wstring& path, unsigned scale)
{
    int resolved_scale = static_cast<int>(scale);
    const std::wstring resolved = Zelk::Graphics::get_scaled_image_path(path, resolved_scale);
    Zelk::IO::File file(resolved, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    // The pixels take resolved_scale, the value as it stands after the path lookup, so that scale
    // and chosen file agree.
    read(file, static_cast<unsigned>(resolved_scale));
    closer.close();
}

// An unchanged state returns early and raises no event. The flag alters no pixel; it makes draw
// treat the first pixel's colour as transparent.
void BitmapWrapper::set_transparent(bool transparent)
{
    PixelBitmap& bitmap = get_bitmap();
    if ((bitmap.get_transparency_flag() != 0) == transparent)
        return;
    bitmap.set_transparency_flag(transparent ? 1 : 0);
    raise_change();
}

void BitmapWrapper::set_update_region(const Region&)
{
}

// The result is a copy, so later painting into the wrapper does not show in it.
QImage create_image(const BitmapWrapper& wrapper)
{
    const BitmapWrapper::PixelBitmap& bitmap = wrapper.get_bitmap();
    return cut_image(wrapper, {0, 0, bitmap.get_width(), bitmap.get_height()}, false);
}

// Returns a copy of the rectangle clipped to the bitmap, and throws when nothing is left. With
// masked set, pixels whose red, green and blue equal the key become fully transparent; the match
// is exact, so with key 255, 0, 255 a pixel 255, 0, 254 stays.
QImage cut_image(const BitmapWrapper& wrapper, const Zelk::Graphics::IntRect& pixels, bool masked)
{
    const BitmapWrapper::PixelBitmap& bitmap = wrapper.get_bitmap();
    const bool has_alpha = wrapper.has_alpha();
    const int left = std::max(pixels.left, 0);
    const int top = std::max(pixels.top, 0);
    const int right = std::min(pixels.right, bitmap.get_width());
    const int bottom = std::min(pixels.bottom, bitmap.get_height());
    if (right <= left || bottom <= top)
        throw Zelk::CarbonCallError(L"::CGImageCreateWithImageInRect");
    const int width = right - left;
    const int height = bottom - top;
    QImage image(width, height, has_alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888);
    if (image.isNull())
        throw Zelk::CarbonCallError(L"::CGBitmapContextCreateImage");
    // The key is the first pixel of the whole bitmap, not of the piece cut out, so each piece of a
    // picture is masked by the same colour.
    const std::uint8_t* key = bitmap.get_data();
    for (int row = 0; row < height; ++row)
    {
        const std::uint8_t* source = bitmap.get_row_data(top + row) + static_cast<std::ptrdiff_t>(left) * 4;
        std::uint8_t* target = image.scanLine(row);
        std::memcpy(target, source, static_cast<std::size_t>(width) * 4);
        for (int column = 0; column < width; ++column, target += 4)
        {
            // Without alpha the fourth byte carries no meaning and may be 0, as after
            // create_pixels; the copy needs 255 to be opaque.
            if (!has_alpha)
                target[3] = 255;
            if (masked && target[0] == key[0] && target[1] == key[1] && target[2] == key[2])
                target[0] = target[1] = target[2] = target[3] = 0;
        }
    }
    // Pixels here have alpha 255 or are all zero, so premultiplying changes no value.
    if (masked && !has_alpha)
        return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    return image;
}

// Reads m_bitmap unchecked and changes a render hint of the target; callers therefore check
// get_context and hold a StateSaver first.
void BitmapWrapper::draw_image(Zelk::GraphicsContext& target, const Zelk::Graphics::Rect& destination,
                               const Zelk::Graphics::Rect& source, bool masked) const
{
    const PixelBitmap& bitmap = *m_bitmap;
    const double scale = bitmap.get_display_scale();
    const double width = destination.get_width().get_value();
    const double height = destination.get_height().get_value();
    // A source of the bitmap's own size takes the whole picture, wherever it starts.
    const bool whole = bitmap.get_width() / scale == source.get_width().get_value() &&
                       bitmap.get_height() / scale == source.get_height().get_value();
    Zelk::Graphics::IntRect pixels{0, 0, bitmap.get_width(), bitmap.get_height()};
    if (!whole)
        pixels = Zelk::Graphics::scale_rect_to_pixels(source, static_cast<float>(scale));
    const QImage image = cut_image(*this, pixels, masked);
    QPainter& painter = Utils::painter_of(target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(destination.left.get_value(), destination.top.get_value(), width, height), image);
}

// Draws without stretching: the source rectangle takes its size from the destination and its
// origin from the point. An empty destination draws nothing.
void BitmapWrapper::draw(Zelk::GraphicsContext& target, const Zelk::Graphics::Rect& destination,
                         const Zelk::Graphics::Point& source) const
{
    get_context();
    const double width = destination.get_width().get_value();
    const double height = destination.get_height().get_value();
    if (width == 0.0 || height == 0.0)
        return;
    Utils::StateSaver saver(target);
    const Zelk::Graphics::Rect points{source.x, source.y, source.x + width, source.y + height};
    draw_image(target, destination, points, m_bitmap->get_transparency_flag() != 0);
}

namespace
{

// The format of the image a raster painter draws into; Format_Invalid for any other device.
QImage::Format target_format(QPainter& painter)
{
    // A painter that is not active has no engine; the result is then Format_Invalid, which sends
    // copy_opaque through its RGB32 buffer.
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image)
        return QImage::Format_Invalid;
    return static_cast<const QImage*>(device)->format();
}

} // namespace

// A faster path for pictures without alpha or colour key, avoiding the per-call copy of cut_image
// where the target's format allows. Other pictures are handed to draw, since their pixels need
// blending or masking.
void BitmapWrapper::copy_opaque(Zelk::GraphicsContext& target, const Zelk::Graphics::Rect& destination,
                                const Zelk::Graphics::Point& source) const
{
    get_context();
    if (m_has_alpha || m_bitmap->get_transparency_flag() != 0)
    {
        draw(target, destination, source);
        return;
    }
    const PixelBitmap& bitmap = *m_bitmap;
    const double width = destination.get_width().get_value();
    const double height = destination.get_height().get_value();
    if (width == 0.0 || height == 0.0)
        return;
    const double scale = bitmap.get_display_scale();
    Zelk::Graphics::IntRect pixels = Zelk::Graphics::scale_rect_to_pixels(
        {source.x, source.y, source.x + width, source.y + height}, static_cast<float>(scale));
    // The raw row pointers below are only valid inside the bitmap, so the rectangle is clipped
    // before any is formed.
    pixels = {std::max(pixels.left, 0), std::max(pixels.top, 0), std::min(pixels.right, bitmap.get_width()),
              std::min(pixels.bottom, bitmap.get_height())};
    if (pixels.right <= pixels.left || pixels.bottom <= pixels.top)
        throw Zelk::CarbonCallError(L"::CGImageCreateWithImageInRect");
    const int columns = pixels.right - pixels.left;
    const int rows = pixels.bottom - pixels.top;
    QPainter& painter = Utils::painter_of(target);
    const QImage::Format format = target_format(painter);
    QImage image;
    if (format == QImage::Format_RGBX8888 || format == QImage::Format_RGBA8888_Premultiplied)
    {
        // The target takes these bytes as they are.
        image = QImage(bitmap.get_row_data(pixels.top) + std::ptrdiff_t(pixels.left) * 4, columns, rows,
                       bitmap.get_pitch(), QImage::Format_RGBX8888);
    }
    else
    {
        // The buffer is kept between calls and grows in each direction separately: after 100 × 20,
        // a request for 50 × 40 makes it 100 × 40. It is replaced once the new one proves valid,
        // and freed by release_context.
        if (!m_screen_copy || m_screen_copy->width() < columns || m_screen_copy->height() < rows)
        {
            auto buffer = std::make_unique<QImage>(std::max(columns, m_screen_copy ? m_screen_copy->width() : 0),
                                                   std::max(rows, m_screen_copy ? m_screen_copy->height() : 0),
                                                   QImage::Format_RGB32);
            if (buffer->isNull())
                throw Zelk::CarbonCallError(L"::CGBitmapContextCreateImage");
            m_screen_copy = std::move(buffer);
        }
        for (int row = 0; row < rows; ++row)
        {
            const std::uint8_t* from = bitmap.get_row_data(pixels.top + row) + std::ptrdiff_t(pixels.left) * 4;
            auto* to = reinterpret_cast<std::uint32_t*>(m_screen_copy->scanLine(row));
            // RGB32 holds a pixel as one 32-bit value 0xFFRRGGBB, so bytes 0x10, 0x20, 0x30 become
            // 0xFF102030.
            for (int column = 0; column < columns; ++column, from += 4)
                to[column] = 0xFF000000u | std::uint32_t(from[0]) << 16 | std::uint32_t(from[1]) << 8 | from[2];
        }
        // Covers just the part filled now, though rows step by the buffer's full width. As a view
        // it must be drawn before the buffer is reused.
        image =
            QImage(m_screen_copy->constScanLine(0), columns, rows, m_screen_copy->bytesPerLine(), QImage::Format_RGB32);
    }
    Utils::StateSaver saver(target);
    // Without smoothing an unscaled copy of an opaque image is a plain copy of rows.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The destination is in points and the source in image pixels: at scale 2, 50 × 10 points take
    // 100 × 20 pixels.
    painter.drawImage(QRectF(destination.left.get_value(), destination.top.get_value(), width, height), image,
                      QRectF(0, 0, columns, rows));
}

// Unlike draw, it takes a source of its own size and ignores the transparency flag, so the key
// colour is painted like any other; a wrapper with alpha still blends.
void BitmapWrapper::stretch_draw(Zelk::GraphicsContext& target, const Zelk::Graphics::Rect& destination,
                                 const Zelk::Graphics::Rect& source) const
{
    Utils::StateSaver saver(target);
    get_context();
    draw_image(target, destination, source, false);
}

} // namespace Controls
