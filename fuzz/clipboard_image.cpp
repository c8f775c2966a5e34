// Fuzz target: the clipboard's conversion of an image another program offers in a format other than PNG, as
// the bytes read from the clipboard reach it: Qt's image readers decode them within a pixel cap (a small one
// here, so that every input stays quick) and the image is encoded as PNG. What comes out is a PNG within the cap.
//
// Qt's readers are not built with coverage, so the fuzzer would see one path for every input and keep none of
// the seeds apart. The target tells it what the readers made of each input instead (libFuzzer's extra counters):
// the format found, the size and pixel format the header gives, whether a PNG came out and of what size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImageReader>
#include <QSize>

#include "Zelk_UI_Qt/QtPasteboard.h"

namespace
{

constexpr std::int64_t max_pixels = std::int64_t(1) << 20;

// Every byte that is not zero is a feature of the input for libFuzzer (a plain array for the replay).
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t g_outcomes[1 << 14];

// The bit length of a side: sizes of one order share a feature.
int order(int side)
{
    int bits = 0;
    for (unsigned value = side > 0 ? static_cast<unsigned>(side) : 0u; value != 0; value >>= 1)
        ++bits;
    return side < 0 ? -1 : bits;
}

void note(const std::string& what)
{
    g_outcomes[std::hash<std::string>{}(what) % sizeof g_outcomes] = 1;
}

// What the readers find in a header: the format, the size and the pixel format.
void note_header(const QByteArray& bytes, const char* stage)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const std::string format = reader.format().toStdString();
    note(std::string(stage) + format);
    note(std::string(stage) + format + "/" + std::to_string(order(size.width())) + "x" +
         std::to_string(order(size.height())) + "/" + std::to_string(static_cast<int>(reader.imageFormat())) + "/" +
         std::to_string(reader.imageCount()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_clipboard_image";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* const application = new QCoreApplication(argc, argv);
    (void)application;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    note_header(bytes, "in:");
    const std::optional<QByteArray> png = Zelk::QtPlatform::image_as_png(bytes, max_pixels);
    if (!png)
    {
        note("no picture");
        return 0;
    }
    note_header(*png, "out:");
    QBuffer buffer;
    buffer.setData(*png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize shown = reader.size();
    if (!shown.isValid() || shown.isEmpty() || std::int64_t(shown.width()) * shown.height() > max_pixels)
    {
        std::fprintf(stderr, "clipboard_image: the conversion gave a PNG of %d x %d pixels\n", shown.width(),
                     shown.height());
        std::abort();
    }
    return 0;
}
