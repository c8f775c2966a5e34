/*
 * Drives ExportManager and ExportItem from composing a file name to writing image files and
 * reading them back. The name and queue tests work on small white documents that are not rendered;
 * the writing tests first run a DocumentRender and export its result. A run puts items into the
 * manager, calls build_queue, moves on with set_current or write_run and closes with end_run. The
 * fixture owns services, documents and manager, whereas a DocumentRender is local to its test, so
 * its items and its entry in services.documents must be removed before the test returns.
 */
#include "Application/Documents/Export/ExportManager.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/ObjectNotificationEventArgs.h"
#include "Application/Documents/Model/XProject.h"

#include "../DocumentRender.h"
#include "../DocumentTestServices.h"

#include "Application/RendererReference.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using PVN::Document;
using PVN::ExportItem;
using PVN::ExportManager;
using ChannelInfo = PVNLib::ExportRenderingInfo::ExportChannelInfo;

ChannelInfo channel_info(const wchar_t* suffix, bool alpha = false, bool hdr = false)
{
    ChannelInfo info;
    info.Suffix = suffix;
    info.AlphaWarning = alpha;
    info.HDRWarning = hdr;
    return info;
}

// Binary mode keeps the bytes as they are. A missing file reads as an empty string, so a
// comparison with the expected text fails rather than throws.
std::string read_file(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class Counter
{
public:
    void count(const PVN::ObjectNotificationEventArgs& arguments)
    {
        ++calls;
        sender = arguments.sender;
    }
    int calls = 0;
    void* sender = nullptr;
};

class ExportTest : public ::testing::Test
{
protected:
    // Items refer to their documents, so the manager releases them first. An exception leaving a
    // destructor would end the process, which is why the test of a failing release provokes and
    // catches the failure itself beforehand.
    ~ExportTest() override
    {
        manager.release();
        for (auto& document : documents)
            document->release();
    }

    // The picture is 10 pixels wide and `height` high; the heights are what the row counters of
    // the queue add up. The document is also entered in the services, whose clear_export_run_flags
    // walks that list.
    Document* add_document(const std::wstring& name, std::int32_t height = 10)
    {
        documents.push_back(std::make_unique<Document>(PVN::DocumentServices::get(), name));
        documents.back()->set_data_exchange(ParvaneTest::make_white_exchange(services.get_cache_storage(), 10, height));
        services.documents.push_back(documents.back().get());
        return documents.back().get();
    }
    // The list owns the item, and the returned pointer lasts until the manager releases or clears
    // its items. An item must be listed to get into the queue, and its channel suffix is set
    // explicitly so that the file name carries it.
    ExportItem* add_item(Document* document, std::uint64_t channel = 1, const ChannelInfo& info = ChannelInfo())
    {
        manager.get_items().push_back(std::make_unique<ExportItem>(document, channel, info));
        ExportItem* item = manager.get_items().back().get();
        item->set_listed(true);
        item->set_channel_suffix(info.Suffix);
        return item;
    }

    ParvaneTest::DocumentTestServices services;
    std::vector<std::unique_ptr<Document>> documents;
    ExportManager manager{services};
};

TEST_F(ExportTest, FileNamesAreComposedInOrderAndStayOneName)
{
    Document* image = add_document(L"Image");
    struct Case
    {
        // A std::wstring rather than a pointer, because one case holds a null character: its 8
        // characters would be cut to 3 by a null-terminated read.
        std::wstring tab;
        const wchar_t* prefix;
        const wchar_t* separator;
        const wchar_t* channel;
        const wchar_t* suffix;
        const wchar_t* format;
        std::wstring expected;
    };
    // The parts are joined as prefix, tab, separator, channel, suffix and lower-case extension:
    // "pre " + "Sky" + "_" + "-normal" + " v2" + ".tif". Slashes and the null character become
    // underscores, so these tab names add no folder level; dots stay, and ".." with ".bmp" gives
    // "...bmp".
    const Case cases[] = {
        {L"Image", L"", L"", L"-albedo", L"", L"PNG", L"Image-albedo.png"},
        {L"Image", L"", L"", L"", L"", L"EXR", L"Image.exr"},
        {L"Sky", L"pre ", L"_", L"-normal", L" v2", L"TIF", L"pre Sky_-normal v2.tif"},
        {L"../../etc/passwd", L"", L"", L"", L"", L"PNG", L".._.._etc_passwd.png"},
        {L"/absolute", L"", L"", L"", L"", L"JPG", L"_absolute.jpg"},
        {L"..", L"", L"", L"", L"", L"BMP", L"...bmp"},
        {std::wstring(L"nul\0here", 8), L"", L"", L"", L"", L"PNG", L"nul_here.png"},
    };
    fs::path folder = fs::path(services.temp_folder()) / "export";
    manager.set_folder(folder.wstring());
    for (const Case& c : cases)
    {
        image->set_name(c.tab);
        ExportItem item(image, 1, channel_info(c.channel));
        item.set_prefix(c.prefix);
        item.set_separator(c.separator);
        item.set_channel_suffix(c.channel);
        item.set_suffix(c.suffix);
        item.get_file_format_options().set_default_format(std::wstring(c.format));
        EXPECT_EQ(item.get_file_name(), c.expected);
        // The file lies directly in the export folder.
        EXPECT_EQ(fs::path(manager.get_file_path(item)).parent_path(), folder);
        item.release();
    }
}

TEST_F(ExportTest, TextsNotifyOnlyWhenTheyChange)
{
    ExportItem* item = add_item(add_document(L"Image"));
    Counter counter;
    item->on_changed.subscribe(Zelk::Events::make_invoke_adapter(&counter, &Counter::count));
    item->set_suffix(L"");
    EXPECT_EQ(counter.calls, 0);
    item->set_suffix(L"x");
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.sender, item);

    // The manager's setters change nothing for an unchanged text; apply brings the items in line.
    item->set_prefix(L"own");
    // The manager's own prefix is empty from the start, so this call leaves the item's "own"
    // alone; apply_prefix then pushes the empty text to the item all the same.
    manager.set_prefix(L"");
    EXPECT_EQ(item->get_prefix(), L"own");
    manager.apply_prefix();
    EXPECT_EQ(item->get_prefix(), L"");
    manager.set_separator(L"-");
    EXPECT_EQ(item->get_separator(), L"-");
}

TEST_F(ExportTest, TheQueueCountsRowsAndChecksNames)
{
    ExportManager& m = manager;
    m.build_queue();
    EXPECT_TRUE(m.get_queue().empty());
    EXPECT_EQ(m.get_total_rows(), 0);
    EXPECT_EQ(m.get_current(), m.get_end());
    EXPECT_TRUE(m.is_last());

    Document* first = add_document(L"Tab", 100);
    Document* second = add_document(L"Tab", 200);
    Document* third = add_document(L"tab", 300);
    add_item(first);
    add_item(second);
    add_item(third);
    // Left out of the queue: with its 7 rows the total would be 607 instead of 600.
    ExportItem* unlisted = add_item(add_document(L"Other", 7));
    unlisted->set_listed(false);
    m.build_queue();
    ASSERT_EQ(m.get_queue().size(), 3u);
    EXPECT_EQ(m.get_total_rows(), 600);
    EXPECT_TRUE(first->is_in_export_run());
    EXPECT_FALSE(unlisted->get_document()->is_in_export_run());
    // Two tabs of the same name and channel collide; names differing in case do not.
    EXPECT_TRUE(m.has_duplicate_file_names());
    // Entry 1 is the second "Tab". Unchecked items take no part in the name comparison, so the
    // first has nothing left to collide with.
    m.get_queue()[1]->set_checked(false);
    EXPECT_FALSE(m.has_duplicate_file_names());
    m.get_queue()[1]->set_checked(true);

    // set_current returns the rows that lie before the chosen item: 0, then 100, then 100 + 200 =
    // 300.
    EXPECT_EQ(m.set_current(0), 0);
    EXPECT_FALSE(m.is_last());
    EXPECT_EQ(m.set_current(1), 100);
    EXPECT_EQ(m.set_current(2), 300);
    EXPECT_TRUE(m.is_last());

    m.end_run();
    EXPECT_FALSE(first->is_in_export_run());
}

TEST_F(ExportTest, ExistingFilesAndLostAlpha)
{
    const fs::path folder = fs::path(services.temp_folder()) / "out" / "images";
    manager.set_folder(folder.wstring());
    ExportItem* item = add_item(add_document(L"Image"), 1, channel_info(L"-albedo", true));
    manager.build_queue();
    // Once this has answered, the nested folder exists, both levels of it, which the file written
    // below depends on.
    EXPECT_FALSE(manager.has_existing_files());
    EXPECT_TRUE(fs::is_directory(folder));
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // next check.
    std::ofstream(folder / "Image-albedo.png") << "old";
    EXPECT_TRUE(manager.has_existing_files());

    item->get_file_format_options().set_default_format(std::wstring(L"JPG"));
    EXPECT_TRUE(item->loses_alpha());
    EXPECT_TRUE(manager.loses_alpha());
    item->set_checked(false);
    EXPECT_FALSE(manager.loses_alpha());
    item->set_checked(true);
    item->get_file_format_options().set_default_format(std::wstring(L"PNG"));
    // Whether a PNG keeps alpha depends on its current options, so the expectation is taken from
    // them instead of being fixed.
    EXPECT_EQ(item->loses_alpha(), !item->get_file_format_options().get_default_format_options().supports_alpha());
    item->get_file_format_options().set_default_format(std::wstring(L"EXR"));
    ExportItem hdr(item->get_document(), 1, channel_info(L"", false, true));
    hdr.get_file_format_options().set_default_format(std::wstring(L"PNG"));
    EXPECT_TRUE(hdr.loses_hdr());
    hdr.get_file_format_options().set_default_format(std::wstring(L"EXR"));
    EXPECT_FALSE(hdr.loses_hdr());
    hdr.release();
}

// A failing item release does not end the manager's release: every later item is released too (each saves its
// format options), the list is emptied, and the first failure comes out at the end.
TEST_F(ExportTest, ReleasingGoesOnPastAFailingItemAndRaisesItsFailure)
{
    const fs::path folder = services.temp_folder();
    // A plain file named "plain" blocks the path plain/first.xml, so saving the first item's
    // options fails while the other two can be saved.
    std::ofstream(folder / "plain") << "not a folder";
    Document* image = add_document(L"Image");
    add_item(image)->get_file_format_options().set_file_name((folder / "plain" / "first.xml").wstring());
    add_item(image)->get_file_format_options().set_file_name((folder / "second.xml").wstring());
    add_item(image)->get_file_format_options().set_file_name((folder / "third.xml").wstring());
    EXPECT_THROW(manager.release(), Zelk::Exception);
    EXPECT_TRUE(manager.get_items().empty());
    EXPECT_TRUE(fs::exists(folder / "second.xml"));
    EXPECT_TRUE(fs::exists(folder / "third.xml"));
}

TEST_F(ExportTest, AStoppedWriteKeepsTheFileItWouldHaveReplaced)
{
    ParvaneTest::DocumentRender render(services, ParvaneTest::example_filter(L"gradients/FreeGradientLinear.pvxml"), 64,
                                       64, 0);
    ASSERT_TRUE(render.run());
    const fs::path folder = fs::path(services.temp_folder()) / "written";
    manager.set_folder(folder.wstring());
    services.documents.push_back(render.document.get());
    add_item(render.document.get(), render.channels);
    manager.build_queue();
    ASSERT_FALSE(manager.has_existing_files());
    manager.set_current(0);
    // Placed after has_existing_files, which answered false without this file. The text is not a
    // PNG, so a replacement, even a partial one, would show in the comparison.
    std::ofstream(folder / "Image.png") << "earlier export";

    // The callback asks to go on until its tenth report, where 10 < 10 is false, so the write
    // breaks off well before row 64.
    int rows = 0;
    EXPECT_THROW(manager.write_current([&](std::int32_t, std::int32_t) { return ++rows < 10; }, false),
                 Zelk::Exception);
    EXPECT_EQ(read_file(folder / "Image.png"), "earlier export");
    // Without a callback only the requested stop can end this write. The request is cleared with
    // clear_stop before the next write, whose own callback is to cause the failure.
    manager.request_stop();
    EXPECT_THROW(manager.write_current({}, false), Zelk::Exception);
    EXPECT_EQ(read_file(folder / "Image.png"), "earlier export");
    manager.clear_stop();
    // Every row written, then a stop while the file is finished: the earlier file still stays.
    EXPECT_THROW(manager.write_current([](std::int32_t row, std::int32_t total) { return row < total; }, false),
                 Zelk::Exception);
    EXPECT_EQ(read_file(folder / "Image.png"), "earlier export");
    // The folder is listed to show that the three broken-off writes left no partial or temporary
    // file beside the earlier one.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"Image.png"});

    // The callback's limit of total + 1 is 65: the 64 rows and the closing report are let through,
    // while an extra report would return false and ask for a stop.
    rows = 0;
    std::pair<std::int32_t, std::int32_t> last;
    manager.write_current(
        [&](std::int32_t row, std::int32_t total) {
            last = {row, total};
            return ++rows <= total + 1;
        },
        false);
    // Each row, then the end once the file is closed.
    EXPECT_EQ(rows, 65);
    EXPECT_EQ(last, std::make_pair(64, 64));
    // A PNG begins with one non-text byte followed by the letters PNG, hence the offset of 1.
    EXPECT_EQ(read_file(folder / "Image.png").substr(1, 3), "PNG");
    // `render` dies at the end of this test, before the fixture's destructor releases the manager.
    // The items and the entry in services.documents have to go now, or they would point to a
    // destroyed document.
    manager.end_run();
    manager.clear_items();
    services.documents.pop_back();
}

// A stop asked for once a file is complete ends the run before the next file: the position and the row counters
// stay at the file written, and nothing of the next one is written. A failed write asks the run to stop.
TEST_F(ExportTest, AStopBetweenFilesEndsTheRunWhereItIs)
{
    ParvaneTest::DocumentRender render(services, ParvaneTest::example_filter(L"gradients/FreeGradientLinear.pvxml"), 64,
                                       64, 0);
    ASSERT_TRUE(render.run());
    const fs::path folder = fs::path(services.temp_folder()) / "run";
    manager.set_folder(folder.wstring());
    services.documents.push_back(render.document.get());
    add_item(render.document.get(), render.channels, channel_info(L"-a"));
    add_item(render.document.get(), render.channels, channel_info(L"-b"));
    manager.build_queue();
    ASSERT_FALSE(manager.has_existing_files());
    ASSERT_EQ(manager.get_total_rows(), 128);

    // Each of the 64 rows, then the report of the closed file.
    int reports = 0;
    EXPECT_THROW(manager.write_run(
                     [&](std::int64_t, std::int64_t) {
                         // Report 65 comes when the first file is closed, so the request falls
                         // exactly between the two files.
                         if (++reports == 65)
                             manager.request_stop();
                     },
                     {}),
                 Zelk::Exception);
    EXPECT_EQ(reports, 65);
    EXPECT_EQ(manager.get_current(), 0u);
    // Finished rows are those before the current item, so the 64 rows of the file just written are
    // not counted while the position is still 0.
    EXPECT_EQ(manager.get_finished_rows(), 0);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"Image-a.png"});

    EXPECT_THROW(manager.write_run([](std::int64_t, std::int64_t) { throw Zelk::RuntimeError(L"cancelled"); }, {}),
                 Zelk::RuntimeError);
    EXPECT_TRUE(manager.is_stop_requested());
    manager.end_run();
    manager.clear_items();
    services.documents.pop_back();
}

} // namespace

namespace
{

// A photo's size; the sanitizers' builds render and compare many times slower and take a smaller one, still many
// times the reduced preview.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int PHOTO_WIDTH = 2000;
constexpr int PHOTO_HEIGHT = 1500;
#else
constexpr int PHOTO_WIDTH = 4000;
constexpr int PHOTO_HEIGHT = 3000;
#endif

// The result of a photo many times larger than the reduced preview, exported in every format of the run: each file
// has the photo's size and the renderer's pixels of the same filter over the same photo (PNG and TIFF within one
// level, JPEG within its loss, OpenEXR read back through the renderer, since it keeps linear light).
TEST_F(ExportTest, APhotoLargerThanThePreviewIsWrittenAtItsSizeWithTheRenderersPixelsInEachFormat)
{
    using namespace ParvaneApplicationTest;
    const fs::path folder = fs::path(services.temp_folder()) / "photo";
    fs::create_directories(folder);
    const fs::path picture = folder / "photo.png";
    write_gradient_png(picture, PHOTO_WIDTH, PHOTO_HEIGHT);
    const std::wstring filter = ParvaneTest::example_filter(L"color/BrightnessContrast.pvxml");
    auto photo = std::make_unique<Document>(PVN::DocumentServices::get(), L"Photo");
    photo->set_data_exchange(ParvaneTest::make_picture_exchange(services.get_cache_storage(), picture.wstring()));
    ParvaneTest::DocumentRender render(services, filter, std::move(photo), 0);
    ASSERT_TRUE(render.run());
    services.documents.push_back(render.document.get());
    const fs::path exported = folder / "exported";
    manager.set_folder(exported.wstring());
    struct Case
    {
        const wchar_t* format;
        const char* file;
        int largest;
        double mean;
    };
    // Bounds on the difference from the reference: JPG may be off by 40 at a single place but by
    // only 2.0 on average, so scattered compression errors pass and a larger overall shift does
    // not.
    const Case cases[] = {{L"PNG", "Photo.png", 1, 1.0},
                          {L"TIF", "Photo.tif", 1, 1.0},
                          {L"JPG", "Photo.jpg", 40, 2.0},
                          {L"EXR", "Photo.exr", 1, 1.0}};
    // The four items share tab and channel, so just the extension keeps their names apart and the
    // duplicate check below false.
    for (const Case& test : cases)
        add_item(render.document.get(), render.channels)
            ->get_file_format_options()
            .set_default_format(std::wstring(test.format));
    manager.build_queue();
    ASSERT_FALSE(manager.has_duplicate_file_names());
    ASSERT_FALSE(manager.has_existing_files());
    // Every file with corrected output gamma, as the default options have it.
    manager.write_run({}, std::vector<bool>(std::size(cases), true));
    manager.end_run();

    // Rendered from the filter and picture files, not from the document's cached result, so a
    // deviation in the document's render or in the export shows.
    const Zelk::Graphics::BitmapRGBA_U8 reference =
        render_with_renderer(fs::path(filter), picture, folder / "reference.png");
    ASSERT_EQ(reference.get_width(), PHOTO_WIDTH);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.file);
        const fs::path file = exported / test.file;
        const Zelk::Graphics::BitmapRGBA_U8 written =
            test.format == std::wstring(L"EXR")
                ? render_with_renderer(fs::path(PARVANE_EXAMPLES_DIR) / "filters" / "ImagePassThrough.pvxml", file,
                                       folder / "exr read back.png")
                : read_picture(file);
        EXPECT_EQ(std::make_pair(written.get_width(), written.get_height()), std::make_pair(PHOTO_WIDTH, PHOTO_HEIGHT));
        EXPECT_LE(largest_difference(written, reference), test.largest);
        EXPECT_LE(mean_difference(written, reference), test.mean);
    }
    manager.clear_items();
    services.documents.pop_back();
}

} // namespace
