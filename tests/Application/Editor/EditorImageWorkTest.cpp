// The editor's image rules as tables, and its image saving for real: the worker on its thread writes through a
// replacement of the target, and every ending (done, failed, cancelled, a writer without steps, a write the file
// system refuses) leaves the window enabled, no handler registered, and the user's file either whole and new or
// byte-identical to what it was, with no temporary file beside it.
#include "Application/Browser/BrowserOperationHost.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Editor/EditorImageRules.h"
#include "Application/Editor/EditorImageWork.h"

#include "Application/DialogTestSupport.h"
#include "Application/Documents/DocumentTestServices.h"

#include "Controls/Form.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/MemoryStream.h"

#include "support/ControlEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

namespace
{

using namespace ParvaneApplicationTest;
using PVN::EditorImageRules;
using Operation = PVN::FileProcessingOperation;

TEST(EditorImageRulesTest, VerifyImageFileNameAddsTheChosenExtensionOnlyToANameWithoutOne)
{
    struct Case
    {
        const wchar_t* name;
        std::uint32_t format;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"/home/a/name", 1, L"/home/a/name.png"},
        {L"/home/a/name.jpeg", 1, L"/home/a/name.jpeg"},
        {L"/home/a/NAME.PNG", 3, L"/home/a/NAME.PNG"},
        {L"/home/a.b/name", 1, L"/home/a.b/name.png"},
        {L"/home/a.b/name", 6, L"/home/a.b/name.tif"},
        {L"name", 2, L"name.jpg"},
        {L"name", 3, L"name.exr"},
        {L"name", 4, L"name.pfm"},
        {L"name", 5, L"name.bmp"},
        {L"name", 7, L"name.tga"},
        {L"/home/a/.hidden", 1, L"/home/a/.hidden"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorImageRules::verify_image_file_name(c.name, c.format), c.expected) << c.name << " " << c.format;
    for (const std::uint32_t bad : {0u, 8u})
    {
        try
        {
            EditorImageRules::verify_image_file_name(L"name", bad);
            ADD_FAILURE() << bad;
        }
        catch (const Zelk::StateError& error)
        {
            EXPECT_EQ(error.get_message(), Zelk::Strings::format(L"Unknown format %u in file name verification.", bad));
        }
    }
}

// A new picture keeps the filter's features in proportion: the size follows the shorter side of the picture.
TEST(EditorImageRulesTest, ANewPictureKeepsTheSizesRatioToItsShorterSide)
{
    using PVN::EditorImageRules;
    EXPECT_DOUBLE_EQ(EditorImageRules::size_ratio(800, 600, 300, 1), 2.0);
    EXPECT_DOUBLE_EQ(EditorImageRules::size_ratio(600, 800, 150, 1), 4.0);
    // The size counts in output pixels: a sampling rate of 2 halves it.
    EXPECT_DOUBLE_EQ(EditorImageRules::size_ratio(800, 600, 300, 2), 4.0);
    // No ratio from a size or an output that gives none.
    for (const auto& [width, height, size] : {std::tuple{800, 600, 0.0}, std::tuple{0, 600, 100.0},
                                              std::tuple{800, 600, std::nan("")}, std::tuple{800, 600, -5.0}})
        EXPECT_EQ(EditorImageRules::size_ratio(width, height, size, 1), 0.0) << width << " " << size;
    struct Case
    {
        std::int32_t width, height;
        double scale, ratio, size, expected;
    };
    for (const Case& c :
         {Case{1600, 1200, 1, 2, 300, 600}, Case{1200, 1600, 0.5, 2, 300, 300},
          // Without a ratio, or with a picture or scale that gives no size, the size stays.
          Case{1600, 1200, 1, 0, 300, 300}, Case{0, 1200, 1, 2, 300, 300}, Case{1600, 1200, 0, 2, 300, 300}})
        EXPECT_DOUBLE_EQ(EditorImageRules::size_for_picture(c.width, c.height, c.scale, c.ratio, c.size), c.expected)
            << c.width << "x" << c.height << " ratio " << c.ratio;
}

TEST(EditorImageRulesTest, GammaSentencesAndErrorCuts)
{
    struct Case
    {
        bool corrected;
        std::int32_t kind;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {true, 1, L"The image was gamma-corrected to linear gamma during saving."},
        {false, 1, L"The image was saved \"as is\", without gamma correction."},
        {true, 0, L"The image was gamma-corrected to gamma 2.2 during loading."},
        {false, 0, L"The image was loaded \"as is\", without gamma correction."},
        {true, 2, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorImageRules::gamma_sentence(c.corrected, c.kind, 2.2), c.expected);
    EXPECT_EQ(EditorImageRules::gamma_sentence(true, 0, 1.0 / 2.2),
              L"The image was gamma-corrected to gamma 0.4545454545 during loading.");

    EXPECT_EQ(EditorImageRules::cut_error_text(std::wstring(100, L'x')), std::wstring(100, L'x'));
    EXPECT_EQ(EditorImageRules::cut_error_text(std::wstring(159, L'x')), std::wstring(159, L'x'));
    EXPECT_EQ(EditorImageRules::cut_error_text(std::wstring(160, L'x')), std::wstring(160, L'x') + L"...");
    EXPECT_EQ(EditorImageRules::cut_error_text(std::wstring(200, L'y')), std::wstring(160, L'y') + L"...");
}

TEST(EditorImageRulesTest, ThePresetImagesNoticeNamesOneFailedFileOrCountsThem)
{
    const std::wstring title = std::wstring(L"Loading external images:") + Controls::ScriptBasedControl::get_format(0);
    EXPECT_EQ(EditorImageRules::preset_images_notice_text({}), L"");
    // A path is named by its last element only.
    EXPECT_EQ(EditorImageRules::preset_images_notice_text({L"/home/me/maps/wall.png"}),
              title + L"Error loading wall.png.");
    EXPECT_EQ(EditorImageRules::preset_images_notice_text({L"LIFESAVER_OPAQUE"}),
              title + L"Error loading LIFESAVER_OPAQUE.");
    EXPECT_EQ(EditorImageRules::preset_images_notice_text({L"/a/one.png", L"/b/two.png"}),
              title + L"2 errors occured.");
}

TEST(EditorImageRulesTest, ClipboardFormatsInPasteOrderAndTheHdrChoices)
{
    std::vector<std::string> types;
    for (const auto& format : EditorImageRules::clipboard_formats())
        types.push_back(format.type);
    EXPECT_EQ(types,
              (std::vector<std::string>{"com.ilm.openexr-image", "public.png", "public.tiff",
                                        "com.truevision.tga-image", "public.pfm", "public.jpeg", "com.microsoft.bmp"}));
    for (std::uint32_t format = 1; format <= EditorImageRules::FORMAT_COUNT; ++format)
    {
        EXPECT_EQ(EditorImageRules::is_hdr_format(format, false), format == 3 || format == 4) << format;
        EXPECT_EQ(EditorImageRules::is_hdr_format(format, true), format == 3 || format == 4 || format == 6) << format;
    }
}

// A host session's picture is replaced only by a paste of its own size; a standalone one by any.
TEST(EditorImageRulesTest, AHostPictureTakesOnlyAPasteOfItsOwnSize)
{
    struct Case
    {
        bool local;
        std::int32_t width;
        std::int32_t height;
        bool accepted;
    };
    const Case cases[] = {
        {false, 640, 480, true}, {false, 641, 480, false}, {false, 640, 479, false},
        {true, 641, 480, true},  {true, 10, 10, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorImageRules::accepts_paste(c.local, 640, 480, c.width, c.height), c.accepted)
            << c.local << " " << c.width << "x" << c.height;
}

// A picture's header alone decides: one whose pixels exceed the image memory budget is refused before any pixel
// is decoded, with the budget's message.
TEST(EditorImageRulesTest, APictureOverTheImageBudgetIsRefusedFromItsHeader)
{
    const auto be32 = [](std::vector<std::uint8_t>& bytes, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    // A 16-bit RGBA PNG of 40000 x 40000 pixels: its signature, header and an empty data chunk.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    be32(png, 40000);
    be32(png, 40000);
    png.insert(png.end(), {16, 6, 0, 0, 0});
    be32(png, 0x019cd246);
    png.insert(png.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T'});
    be32(png, 0x35af061e);
    {
        std::vector<std::uint8_t>* bytes = &png;
        Zelk::IO::MemoryStream stream(bytes->data(), static_cast<std::int64_t>(bytes->size()));
        Zelk::IO::StreamCloser closer(stream);
        try
        {
            PVN::EditorImageWork::check_picture(stream, Zelk::Graphics::storage_any);
            ADD_FAILURE() << "a picture over the budget was accepted";
        }
        catch (const Zelk::Exception& error)
        {
            EXPECT_NE(error.get_message().find(L"Image of 40000x40000 pixels exceeds the image memory budget"),
                      std::wstring::npos)
                << Zelk::Strings::to_utf8(error.get_message());
        }
        EXPECT_EQ(stream.get_position(), 0);
        closer.close();
    }
    EXPECT_NO_THROW(EditorImageRules::check_image_size(640, 480, 0));
}

// The input cache settings compare their jitters and resolutions within 2^-52 (the boundary both ways),
// kernels and coverages exactly, and never their input name.
TEST(EditorImageRulesTest, InputCacheSettingsEqualityAtTwoToTheMinus52)
{
    using Settings = PVNLib::InputCacheSettings;
    const Settings base{false, 4, 0.4, 0.5};
    const PVNLib::InputCacheSettingsProrperty reference(L"Source", base);
    struct Case
    {
        const char* what;
        Settings settings;
        const wchar_t* name;
        bool equal;
    };
    const Case cases[] = {
        {"same", base, L"Source", true},
        {"other name", base, L"Other", true},
        {"jitter by 2^-54", {false, 4, 0.4 + 5.6e-17, 0.5}, L"Source", true},
        {"jitter by 2^-50", {false, 4, 0.4 + 8.9e-16, 0.5}, L"Source", false},
        {"resolution by 2^-50", {false, 4, 0.4, 0.5 + 8.9e-16}, L"Source", false},
        {"kernel", {false, 5, 0.4, 0.5}, L"Source", false},
        {"coverage", {true, 4, 0.4, 0.5}, L"Source", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reference.equals(PVNLib::InputCacheSettingsProrperty(c.name, c.settings)), c.equal) << c.what;
}

// Before a seamless filter with a discrete pattern is saved from a picture without a whole aspect ratio: an effect
// whose output follows the picture's pixel size may not tile; a texture, and an effect that only reads the
// picture's average colour, tile within a region of whole aspect ratio.
TEST(EditorImageRulesTest, TheSeamlessRegionNoticeOfAnEffectFollowsWhetherItsOutputTakesThePixelSize)
{
    using PVN::SaveImageRules::DiscreteNotice;
    std::ifstream file(std::filesystem::path(PARVANE_TEST_DATA_DIR) /
                       "FrozenExamples/filters/patterns/CheckerDefault.pvxml");
    const std::string checker((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The checker's first colour read from a component of the class, or the checker alone without one.
    const auto coloured_by = [&checker](const std::string& source_class) {
        std::string text = checker;
        if (source_class.empty())
            return text;
        const std::string colour = "<Color1";
        const std::size_t at = text.find(colour + " red=");
        EXPECT_NE(at, std::string::npos);
        text.insert(at + colour.size(), " source=\"colour\"");
        const std::string end = "</Checker5>";
        text.insert(text.find(end) + end.size(), "<" + source_class + " id=\"colour\"/>");
        return text;
    };
    struct Case
    {
        const char* source_class;
        bool seamless;
        std::int32_t width;
        std::int32_t height;
        DiscreteNotice notice;
    };
    const Case cases[] = {
        {"", true, 300, 200, DiscreteNotice::IntegerAspectRatio},
        {"AverageColor", true, 300, 200, DiscreteNotice::IntegerAspectRatio},
        {"Image3", true, 300, 200, DiscreteNotice::OutputNotSeamless},
        {"Image3", true, 400, 200, DiscreteNotice::None},
        {"AverageColor", false, 300, 200, DiscreteNotice::None},
    };
    ParvaneTest::DocumentTestServices services{1};
    for (const Case& item : cases)
    {
        const std::string text = coloured_by(item.source_class);
        Zelk::IO::MemoryStream stream;
        stream.write(text.size(), text.data());
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
        std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::read_from_stream(stream);
        stream.release();
        std::unique_ptr<PVNLib::RenderingManager> manager = services.create_rendering_manager(nullptr, nullptr);
        manager->reload_filter(filter.get());
        EXPECT_EQ(EditorImageRules::seamless_region_notice(manager->get_component_manager(), item.seamless, item.width,
                                                           item.height),
                  item.notice)
            << item.source_class << " " << item.width << "x" << item.height;
        manager->release();
    }
}

class EditorImageSavingTest : public ApplicationFixture
{
protected:
    // The browser's host with its registrations counted.
    class CountingHost : public PVN::BrowserOperationHost
    {
    public:
        using BrowserOperationHost::BrowserOperationHost;
        void subscribe(Operation& operation) override
        {
            ++subscribed;
            BrowserOperationHost::subscribe(operation);
        }
        void unsubscribe(Operation& operation) override
        {
            --subscribed;
            BrowserOperationHost::unsubscribe(operation);
        }
        int subscribed = 0;
    };

    void SetUp() override
    {
        ApplicationFixture::SetUp();
        window = std::make_unique<Controls::Form>(&application->get_environment());
        form = std::make_unique<PVN::FileProcessingForm>(window.get());
        host = std::make_unique<CountingHost>(application->get_environment(), *window, *form, nullptr);
        folder = home.temporary_folder() / "images";
        std::filesystem::create_directories(folder);
        target = folder / "result.png";
        std::ofstream(target, std::ios::binary) << "the user's picture";
    }
    void TearDown() override
    {
        host.reset();
        form->release();
        form.reset();
        window->release();
        window.reset();
        ApplicationFixture::TearDown();
    }

    struct Ending
    {
        Operation::Outcome outcome = Operation::Outcome::none;
        std::wstring message;
        bool enabled_while_running = true;
    };
    // Runs the writer as the editor's save of the target and waits for the operation's end.
    Ending save(const std::function<void(Zelk::IO::Stream&, const Operation::Progress&)>& writer,
                const std::function<void(Operation&)>& after_start = {})
    {
        Operation operation(Operation::Kind::save_image, this, *host);
        Ending ending;
        const std::wstring path = wide(target);
        operation.start(
            [path, writer](const Operation::Progress& progress) {
                PVN::EditorImageWork::write_replacing(path,
                                                      [&](Zelk::IO::Stream& stream) { writer(stream, progress); });
            },
            [&](Operation::Outcome outcome, const Zelk::Exception* error) {
                ending.outcome = outcome;
                if (error != nullptr)
                    ending.message = error->get_message();
            });
        ending.enabled_while_running = window->is_enabled();
        if (after_start)
            after_start(operation);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (operation.get_state() != Operation::State::ended && std::chrono::steady_clock::now() < deadline)
            ParvaneTest::run_environment(application->get_environment(), 0.02, true);
        EXPECT_EQ(operation.get_state(), Operation::State::ended);
        return ending;
    }
    std::string content() const
    {
        std::ifstream in(target, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::size_t entries() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
    }
    void expect_ended_cleanly(const Ending& ending)
    {
        EXPECT_FALSE(ending.enabled_while_running);
        EXPECT_TRUE(window->is_enabled());
        EXPECT_EQ(host->subscribed, 0);
        EXPECT_EQ(entries(), 1u) << "a temporary file was left beside the target";
    }

    std::unique_ptr<Controls::Form> window;
    std::unique_ptr<PVN::FileProcessingForm> form;
    std::unique_ptr<CountingHost> host;
    std::filesystem::path folder;
    std::filesystem::path target;
};

TEST_F(EditorImageSavingTest, CompletedAndStepLessWritersReplaceTheFileOnlyOnceItIsWritten)
{
    const Ending done = save([](Zelk::IO::Stream& stream, const Operation::Progress& progress) {
        for (std::uint32_t step = 0; step < 4; ++step)
        {
            stream.write(5, "part.");
            progress(step, 4, 0, 0);
        }
    });
    EXPECT_EQ(done.outcome, Operation::Outcome::completed);
    EXPECT_EQ(content(), "part.part.part.part.");
    expect_ended_cleanly(done);

    // A writer that reports no step still ends, once its file is closed.
    const Ending quiet = save([](Zelk::IO::Stream& stream, const Operation::Progress&) { stream.write(5, "quiet"); });
    EXPECT_EQ(quiet.outcome, Operation::Outcome::completed);
    EXPECT_EQ(content(), "quiet");
    expect_ended_cleanly(quiet);
}

TEST_F(EditorImageSavingTest, ACancelledSaveLeavesTheUsersFileByteIdentical)
{
    std::atomic<bool> first_step{false};
    const Ending cancelled = save(
        [&](Zelk::IO::Stream& stream, const Operation::Progress& progress) {
            for (std::uint32_t step = 0; step < 600; ++step)
            {
                stream.write(6, "junk..");
                progress(step, 600, 0, 0);
                first_step = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        },
        [&](Operation& operation) {
            while (!first_step.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            operation.cancel();
        });
    EXPECT_EQ(cancelled.outcome, Operation::Outcome::cancelled);
    EXPECT_EQ(content(), "the user's picture");
    expect_ended_cleanly(cancelled);
}

#if defined(__i386__) || defined(__x86_64__)
// The x87 precision control: 0x0200 double, 0x0300 extended.
unsigned short x87_control_word()
{
    unsigned short control = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(control));
    return control;
}

void set_x87_control_word(unsigned short control)
{
    __asm__ __volatile__("fldcw %0" : : "m"(control));
}

TEST_F(EditorImageSavingTest, TheReadingWorkSetsDoublePrecisionBeforeAnythingElse)
{
    const unsigned short original = x87_control_word();
    PVNLib::DataExchange exchange(&application->get_cache_storage(), true, 2.2);
    Zelk::ReleaseGuard guard(exchange);
    std::vector<std::uint8_t> junk(16, 0);
    const Operation::Progress progress = [](std::uint32_t, std::uint32_t, std::uint64_t, std::uint64_t) {};
    for (const bool selection : {false, true})
    {
        set_x87_control_word(static_cast<unsigned short>(original | 0x0300u));
        Zelk::IO::MemoryStream stream(junk.data(), static_cast<std::int64_t>(junk.size()));
        Zelk::IO::StreamCloser closer(stream);
        // Not a picture: the work fails at its first check, after the precision was set.
        if (selection)
            EXPECT_THROW(PVN::EditorImageWork::read_selection(exchange, stream, progress), Zelk::Exception);
        else
            EXPECT_THROW(PVN::EditorImageWork::read_image(exchange, stream, progress), Zelk::Exception);
        closer.close();
        EXPECT_EQ(x87_control_word() & 0x0300u, 0x0200u) << "selection " << selection;
    }
    set_x87_control_word(original);
}
#endif

TEST_F(EditorImageSavingTest, AFailedWriteShowsItsErrorAndKeepsTheOriginal)
{
    const Ending failed = save([](Zelk::IO::Stream& stream, const Operation::Progress& progress) {
        stream.write(4, "half");
        progress(0, 2, 0, 0);
        throw Zelk::RuntimeError(L"The encoder failed.");
    });
    EXPECT_EQ(failed.outcome, Operation::Outcome::failed);
    EXPECT_EQ(failed.message, L"The encoder failed.");
    EXPECT_EQ(content(), "the user's picture");
    expect_ended_cleanly(failed);

    // The file system refuses the bytes past a size limit, as a full disk does: the write itself fails.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Ending full = save([](Zelk::IO::Stream& stream, const Operation::Progress& progress) {
        const std::vector<char> block(1024, 'z');
        for (std::uint32_t step = 0; step < 64; ++step)
        {
            stream.write(block.size(), block.data());
            progress(step, 64, 0, 0);
        }
    });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(full.outcome, Operation::Outcome::failed);
    EXPECT_FALSE(full.message.empty());
    EXPECT_EQ(content(), "the user's picture");
    expect_ended_cleanly(full);
}

} // namespace
