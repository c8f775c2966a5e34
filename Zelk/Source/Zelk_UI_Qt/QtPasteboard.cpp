#include "Zelk_UI_Qt/QtPasteboard.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_UI/MainThread.h"
#include "Zelk_UI_Qt/X11SelectionReader.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zelk::QtPlatform
{

namespace
{

const char* const png_type = "public.png";

void require_ui_thread()
{
    if (!is_main_thread() || !QGuiApplication::instance())
        throw StateError(L"The pasteboard is used only on the user-interface thread of the application.");
}

QClipboard& clipboard()
{
    return *QGuiApplication::clipboard();
}

NSDataObject to_data_object(const QByteArray& bytes)
{
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    return std::make_shared<std::vector<std::uint8_t>>(first, first + bytes.size());
}

// The X11 selection target another program offers the format under: its own name, or for text the UTF-8 string
// that Qt reads as text/plain. Empty when the owner offers neither (Qt's conversions then read it).
std::string x11_target(const std::vector<std::string>& offered, const QString& format)
{
    std::vector<std::string> names{format.toStdString()};
    if (format == QLatin1String("text/plain"))
        names.insert(names.begin(), "UTF8_STRING");
    for (const std::string& name : names)
        if (std::find(offered.begin(), offered.end(), name) != offered.end())
            return name;
    return {};
}

// The bytes of a format, or nothing when the clipboard's data is over the cap. Under X11 another program's
// selection is read by our own reader, so that the cap holds while reading (Qt hands over a whole transfer).
std::optional<QByteArray> capped_data(const QMimeData& data, const QString& format)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !clipboard().ownsClipboard())
    {
        const X11SelectionReader reader(max_pasteboard_bytes, std::chrono::seconds(5));
        if (const std::string target = x11_target(reader.targets(), format); !target.empty())
        {
            X11SelectionReader::Result result = reader.read(target);
            if (result.outcome != X11SelectionReader::Outcome::read)
                return std::nullopt;
            return QByteArray(reinterpret_cast<const char*>(result.bytes.data()),
                              static_cast<qsizetype>(result.bytes.size()));
        }
    }
    QByteArray bytes = data.data(format);
    if (bytes.size() > max_pasteboard_bytes)
        return std::nullopt;
    return bytes;
}

// A format of the clipboard that Qt's image readers know.
QString readable_image_format(const QMimeData& data)
{
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString& format : data.formats())
        if (readable.contains(format.toLatin1()))
            return format;
    return {};
}

// The clipboard's image in another readable format, decoded within the limits and encoded as PNG.
std::optional<QByteArray> converted_to_png(const QMimeData& data)
{
    const QString format = readable_image_format(data);
    if (format.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> bytes = capped_data(data, format);
    if (!bytes)
        return std::nullopt;
    return image_as_png(*bytes);
}

} // namespace

std::optional<QByteArray> image_as_png(const QByteArray& bytes, std::int64_t max_pixels)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    // Qt's limit is in whole MiB, where 0 means none: four bytes a pixel, rounded up.
    reader.setAllocationLimit(static_cast<int>((max_pixels * 4 + (std::int64_t(1) << 20) - 1) >> 20));
    const QSize size = reader.size();
    if (!size.isValid() || std::int64_t(size.width()) * size.height() > max_pixels)
        return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer target(&png);
    target.open(QIODevice::WriteOnly);
    if (!image.save(&target, "PNG"))
        return std::nullopt;
    return png;
}

QString mime_type_of(const std::string& type)
{
    static const std::map<std::string, const char*> types{
        {"com.microsoft.bmp", "image/bmp"},
        {"public.jpeg", "image/jpeg"},
        {"public.tiff", "image/tiff"},
        {"com.truevision.tga-image", "image/x-tga"},
        {"public.png", "image/png"},
        {"com.ilm.openexr-image", "image/x-exr"},
        {"public.pfm", "image/x-portable-floatmap"},
        {"public.utf8-plain-text", "text/plain"},
        {"public.utf16-plain-text", "text/plain;charset=utf-16"},
    };
    const auto found = types.find(type);
    return found != types.end() ? QString::fromLatin1(found->second) : QString::fromStdString(type);
}

void QtPasteboard::clear_contents()
{
    require_ui_thread();
    clipboard().clear();
}

void QtPasteboard::write_objects(std::vector<Item> items)
{
    require_ui_thread();
    auto data = std::make_unique<QMimeData>();
    // What this program wrote and still stands on the clipboard is kept.
    if (const QMimeData* current = clipboard().mimeData(); current && current == m_written)
        for (const QString& format : current->formats())
            data->setData(format, current->data(format));
    for (const Item& item : items)
    {
        for (const auto& [type, object] : item)
        {
            const QString format = mime_type_of(type);
            if (data->hasFormat(format))
                continue;
            QByteArray bytes;
            if (object)
                bytes =
                    QByteArray(reinterpret_cast<const char*>(object->data()), static_cast<qsizetype>(object->size()));
            data->setData(format, bytes);
        }
    }
    m_written = data.get();
    clipboard().setMimeData(data.release());
}

bool QtPasteboard::can_read_type(const std::string& type) const
{
    require_ui_thread();
    const QMimeData* data = clipboard().mimeData();
    if (!data)
        return false;
    if (data->hasFormat(mime_type_of(type)))
        return true;
    return type == png_type && !readable_image_format(*data).isEmpty();
}

NSDataObject QtPasteboard::data_for_type(const std::string& type) const
{
    require_ui_thread();
    const QMimeData* data = clipboard().mimeData();
    if (!data)
        return nullptr;
    const QString format = mime_type_of(type);
    if (data->hasFormat(format))
    {
        const std::optional<QByteArray> bytes = capped_data(*data, format);
        return bytes ? to_data_object(*bytes) : nullptr;
    }
    if (type == png_type)
        if (const std::optional<QByteArray> png = converted_to_png(*data))
            return to_data_object(*png);
    return nullptr;
}

void install_system_pasteboard()
{
    set_general_pasteboard(std::make_shared<QtPasteboard>());
}

} // namespace Zelk::QtPlatform
