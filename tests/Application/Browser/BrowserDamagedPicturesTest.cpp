// Pictures the main window cannot read, opened and pasted: each load ends with one message naming the file, the
// window and its menus come back, and a good picture loads afterwards.
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/RendererReference.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/NotifyManagerNotices.h"
#include "Application/Notify/NotifyManager.h"

#include "PVNLib/DataExchange/DataExchange.h"

#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include "support/CmykJpeg.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace ParvaneApplicationTest;
namespace fs = std::filesystem;
namespace G = Zelk::Graphics;
namespace Ids = PVN::BrowserMenuIds;

std::string read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

G::BitmapRGBA_U8 small_picture()
{
    G::BitmapRGBA_U8 bitmap(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5), 90, 255}};
    return bitmap;
}

template <class Write>
std::string encoded(const fs::path& scratch, Write write)
{
    G::BitmapRGBA_U8 bitmap = small_picture();
    {
        Zelk::IO::File file(scratch.wstring(), Zelk::IO::File::mode_create);
        write(bitmap, file);
        file.release();
    }
    return read_bytes(scratch);
}

std::uint32_t crc32(const std::string& bytes, std::size_t from, std::size_t count)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < from + count; ++i)
    {
        crc ^= static_cast<std::uint8_t>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put_big_endian(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// The PNG with the first IDAT's compressed data spoilt and its checksum made right, so that only zlib refuses it.
std::string with_bad_zlib(std::string png)
{
    const std::size_t type = png.find("IDAT");
    const std::size_t length = (std::uint32_t(std::uint8_t(png[type - 4])) << 24) |
                               (std::uint32_t(std::uint8_t(png[type - 3])) << 16) |
                               (std::uint32_t(std::uint8_t(png[type - 2])) << 8) | std::uint8_t(png[type - 1]);
    for (std::size_t i = type + 4 + 2; i < type + 4 + length; ++i)
        png[i] = static_cast<char>(0xFF);
    put_big_endian(png, type + 4 + length, crc32(png, type, 4 + length));
    return png;
}

// The end of the OpenEXR header (its terminating zero byte): attributes are name, type, 32-bit size and value.
std::size_t exr_header_end(const std::string& exr)
{
    std::size_t at = 8;
    while (exr[at] != '\0')
    {
        at = exr.find('\0', at) + 1;
        at = exr.find('\0', at) + 1;
        std::uint32_t size = 0;
        std::memcpy(&size, exr.data() + at, 4);
        at += 4 + size;
    }
    return at;
}

// The OpenEXR file with its first chunk offset pointing far past the end.
std::string with_bad_chunk_offset(std::string exr)
{
    const std::uint64_t far = 0x7FFFFFFF0ull;
    std::memcpy(exr.data() + exr_header_end(exr) + 1, &far, 8);
    return exr;
}

// The OpenEXR file with its first channel sampled every second column.
std::string with_subsampled_channel(std::string exr)
{
    const std::size_t channels = exr.find("chlist");
    // "channels\0chlist\0" size, then the first channel's name, type, linear flag and 3 reserved bytes.
    std::size_t at = channels + 7 + 4;
    at = exr.find('\0', at) + 1 + 4 + 4;
    const std::int32_t two = 2;
    std::memcpy(exr.data() + at, &two, 4);
    return exr;
}

// An uncompressed little-endian TIFF of 4 x 4 pixels with the samples given.
std::string tiff(std::uint16_t samples, std::uint16_t bits, std::uint16_t sample_format, std::uint16_t photometric)
{
    const std::uint32_t width = 4;
    const std::uint32_t height = 4;
    const std::uint32_t data_size = width * height * samples * bits / 8;
    std::string out("II*\0", 4);
    const auto u16 = [&](std::uint16_t value) { out.append(reinterpret_cast<const char*>(&value), 2); };
    const auto u32 = [&](std::uint32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); };
    const std::uint32_t data_at = 8;
    const std::uint32_t bits_at = data_at + data_size;
    const std::uint32_t ifd_at = bits_at + 2 * samples + (2 * samples) % 4;
    u32(ifd_at);
    out.append(data_size, '\x40');
    for (std::uint16_t i = 0; i < samples; ++i)
        u16(bits);
    out.append(ifd_at - out.size(), '\0');
    struct Entry
    {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    const Entry entries[] = {
        {256, 4, 1, width},   {257, 4, 1, height},        {258, 3, samples, samples == 1 ? bits : bits_at},
        {259, 3, 1, 1},       {262, 3, 1, photometric},   {273, 4, 1, data_at},
        {277, 3, 1, samples}, {278, 4, 1, height},        {279, 4, 1, data_size},
        {284, 3, 1, 1},       {339, 3, 1, sample_format},
    };
    u16(static_cast<std::uint16_t>(std::size(entries)));
    for (const Entry& entry : entries)
    {
        u16(entry.tag);
        u16(entry.type);
        u32(entry.count);
        u32(entry.value);
    }
    u32(0);
    return out;
}

// While it lives, the superuser's rights to read and search any file are left out of this thread's effective
// capabilities, and the threads it starts meanwhile inherit that: they read files as a user does. The rights
// come back at its end. For another user it changes nothing.
class ReadingAsAUser
{
public:
    ReadingAsAUser()
    {
        if (::geteuid() != 0)
            return;
        if (::syscall(SYS_capget, &m_header, m_kept) != 0)
            return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, m_kept, sizeof reduced);
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_reduced = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~ReadingAsAUser()
    {
        if (m_reduced)
            ::syscall(SYS_capset, &m_header, m_kept);
    }
    ReadingAsAUser(const ReadingAsAUser&) = delete;
    ReadingAsAUser& operator=(const ReadingAsAUser&) = delete;

    // Whether this thread now reads as a user.
    bool holds() const { return ::geteuid() != 0 || m_reduced; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_kept[2]{};
    bool m_reduced = false;
};

class BrowserDamagedPicturesTest : public BrowserMessagesTest
{
protected:
    std::pair<std::int32_t, std::int32_t> image_size()
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
        window->get_active_document()->get_data_exchange()->get_image_size(width, height);
        return {width, height};
    }
    // The window after a load: not loading, enabled, its Image menu offered.
    void expect_usable()
    {
        EXPECT_FALSE(window->is_loading_image());
        EXPECT_TRUE(window->get_form().is_enabled());
        EXPECT_TRUE(window->get_form().get_main_menu().get_item(Ids::BLANK_IMAGE)->is_enabled());
    }
};

TEST_F(BrowserDamagedPicturesTest, EachUnreadablePictureIsToldOnceAndTheNextPictureLoads)
{
    const fs::path folder = home.root() / "pictures";
    fs::create_directories(folder);
    const fs::path scratch = folder / "scratch";
    const std::string png = encoded(scratch, [](G::BitmapRGBA_U8& bitmap, Zelk::IO::Stream& stream) {
        G::write_png(bitmap, stream, G::png_rgba, G::png_channel_8_bits, G::png_compression_default);
    });
    const std::string exr = encoded(scratch, [](G::BitmapRGBA_U8& bitmap, Zelk::IO::Stream& stream) {
        G::write_openexr(bitmap, stream, false, 0, 0, 0, false);
    });
    const std::string tif = encoded(scratch, [](G::BitmapRGBA_U8& bitmap, Zelk::IO::Stream& stream) {
        G::write_tiff(bitmap, stream, false, G::tiff_rgb, G::tiff_channel_8_bits, G::tiff_compression_none);
    });
    fs::remove(scratch);
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* mime;
        bool pasted_reads = false;
    };
    const Case cases[] = {
        {"truncated.png", png.substr(0, png.size() / 2), "image/png"},
        {"bad zlib.png", with_bad_zlib(png), "image/png"},
        {"truncated.tif", tif.substr(0, tif.size() / 2), "image/tiff"},
        {"float grey.tif", tiff(1, 32, 3, 1), "image/tiff"},
        {"truncated.exr", exr.substr(0, exr.size() / 2), "image/x-exr"},
        {"bad chunk offset.exr", with_bad_chunk_offset(exr), "image/x-exr"},
        {"subsampled.exr", with_subsampled_channel(exr), "image/x-exr"},
        // The clipboard's own reader takes a CMYK JPEG: pasted, it loads.
        {"cmyk.jpg", ParvaneTest::cmyk_jpeg(8, 8, 128), "image/jpeg", true},
    };
    const fs::path good = folder / "good.png";
    write_gradient_png(good, 300, 200);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const fs::path file = folder / test.name;
        write_bytes(file, test.bytes);
        window->load_source_image(wide(file), 0, false);
        ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
        const std::vector<std::wstring> messages = take_messages();
        ASSERT_EQ(messages.size(), 1u);
        // The reader's message, which names the file.
        EXPECT_NE(messages.front().find(L"'" + file.wstring() + L"'"), std::wstring::npos)
            << Zelk::Strings::to_utf8(messages.front());
        expect_usable();

        // The same bytes pasted.
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(test.mime),
                      QByteArray(test.bytes.data(), static_cast<int>(test.bytes.size())));
        QApplication::clipboard()->setMimeData(data);
        if (window->can_paste_image())
        {
            window->paste_image();
            ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
            // Bytes whose size cannot be read are told by the paste notice, the others by the load's message.
            PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
            auto* notices =
                view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
            ASSERT_NE(notices, nullptr);
            const bool noticed = notices->get_strip().has_message(L"PastingIncorrectImage");
            if (noticed)
                notices->get_strip().remove_message(L"PastingIncorrectImage");
            EXPECT_EQ(take_messages().size() + (noticed ? 1u : 0u), test.pasted_reads ? 0u : 1u);
            expect_usable();
        }

        window->load_source_image(wide(good), 0, false);
        ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
        EXPECT_TRUE(take_messages().empty());
        EXPECT_EQ(image_size(), std::make_pair(300, 200));
    }
}

// Pasted bytes whose picture size cannot be read are a failed paste: the paste notice tells it, no load starts and
// no message box opens.
TEST_F(BrowserDamagedPicturesTest, PastedBytesThatAreNoPictureAreToldByThePasteNotice)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), QByteArray("these bytes are no picture at all"));
    QApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(window->can_paste_image());
    window->paste_image();
    EXPECT_FALSE(window->is_loading_image());
    EXPECT_TRUE(take_messages().empty());
    PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
    auto* notices = view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
    ASSERT_NE(notices, nullptr);
    EXPECT_TRUE(notices->get_strip().has_message(L"PastingIncorrectImage"));
    expect_usable();
    QApplication::clipboard()->clear();
}

// A picture the user may not read, and a good one afterwards. The superuser is made a user for it: the window's
// loader reads on a thread of its own, made with the window, so the window is made again while the superuser
// reads as a user.
TEST_F(BrowserDamagedPicturesTest, APictureTheUserMayNotReadIsToldAndTheWindowGoesOn)
{
    const fs::path file = home.root() / "private.png";
    write_gradient_png(file, 40, 30);
    const fs::path good = home.root() / "good.png";
    write_gradient_png(good, 300, 200);
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    window->release();
    window.reset();
    {
        const ReadingAsAUser user;
        if (!user.holds())
            GTEST_SKIP() << "the superuser's right to read any file cannot be left out here";
        window = std::make_unique<PVN::FilterBrowserForm>(nullptr, PVN::ServicesHost::get(),
                                                          PVN::LocalApplication::get_instance());
    }
    window->load_source_image(wide(file), 0, false);
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
    const std::vector<std::wstring> messages = take_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages.front().find(L"'" + file.wstring() + L"'"), std::wstring::npos)
        << Zelk::Strings::to_utf8(messages.front());
    EXPECT_NE(messages.front().find(L"Permission denied"), std::wstring::npos)
        << Zelk::Strings::to_utf8(messages.front());
    expect_usable();

    window->load_source_image(wide(good), 0, false);
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
    EXPECT_TRUE(take_messages().empty());
    EXPECT_EQ(image_size(), std::make_pair(300, 200));
}

// Names that lead to no picture file whoever the user is: each is told once, with its path, and the next picture
// loads. A link that leads to itself fails where the window asks whether the file is there; a folder or a pipe
// named like a picture is no picture file.
TEST_F(BrowserDamagedPicturesTest, NamesThatLeadToNoPictureFileAreToldByNameAndTheNextPictureLoads)
{
    const fs::path folder = home.root() / "pictures";
    fs::create_directories(folder);
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> make;
        // The message starts so; %s is the path.
        const char* told;
    };
    const Case cases[] = {
        {"loop.png", [](const fs::path& file) { fs::create_symlink(file.filename(), file); },
         "::stat(path '%s') failed"},
        {"folder.png", [](const fs::path& file) { fs::create_directory(file); }, "file %s cannot be found."},
        {"pipe.png", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "file %s cannot be found."},
    };
    const fs::path good = folder / "good.png";
    write_gradient_png(good, 300, 200);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const fs::path file = folder / test.name;
        test.make(file);
        window->load_source_image(wide(file), 0, false);
        ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
        const std::vector<std::wstring> messages = take_messages();
        ASSERT_EQ(messages.size(), 1u);
        std::string told = test.told;
        if (const std::size_t at = told.find("%s"); at != std::string::npos)
            told.replace(at, 2, file.string());
        EXPECT_EQ(messages.front().rfind(Zelk::Strings::from_utf8(told), 0), 0u)
            << Zelk::Strings::to_utf8(messages.front());
        expect_usable();

        window->load_source_image(wide(good), 0, false);
        ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
        EXPECT_TRUE(take_messages().empty());
        EXPECT_EQ(image_size(), std::make_pair(300, 200));
        expect_usable();
    }
}

} // namespace
