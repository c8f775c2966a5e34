// The system clipboard as the general pasteboard. Items are written as one set of MIME formats;
// the image types are written and read under their MIME types. Clipboard data comes from other
// programs: every read is capped in size, and an image offered only in another format that Qt's
// image readers know is converted to PNG within a pixel limit.
#pragma once

#include "Zelk_IO/PlatformPasteboard.h"

#include <QByteArray>
#include <QMimeData>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace Zelk::QtPlatform
{

// Clipboard data larger than this is treated as absent.
inline constexpr std::int64_t max_pasteboard_bytes = std::int64_t(256) << 20;
// Foreign images with more pixels than this are not converted.
inline constexpr std::int64_t max_pasteboard_image_pixels = std::int64_t(1) << 28;

// A foreign image (in any format Qt's image readers know by its content) decoded within max_pixels and encoded as
// PNG, as the clipboard's image in another format is read; nothing when it does not decode or is larger. Needs no
// window: only the application object of Qt's core.
std::optional<QByteArray> image_as_png(const QByteArray& bytes, std::int64_t max_pixels = max_pasteboard_image_pixels);

// The MIME format of a pasteboard type identifier (identifiers without one are their own format).
QString mime_type_of(const std::string& type);

class QtPasteboard : public PlatformPasteboard
{
public:
    // Each must be called on the user-interface thread (StateError otherwise).
    void clear_contents() override;
    // Adds the items' formats to what this program put on the clipboard before; the first data of
    // a format wins.
    void write_objects(std::vector<Item> items) override;
    bool can_read_type(const std::string& type) const override;
    NSDataObject data_for_type(const std::string& type) const override;

private:
    QPointer<QMimeData> m_written;
};

// Makes the system clipboard the general pasteboard.
void install_system_pasteboard();

} // namespace Zelk::QtPlatform
