// The local application in this process, over the test host's document: what prepare decides from the host's
// record, the recorded settings, and each host exchange operation with the host's buffers and services.
#include "Plugin/LocalApplication.h"
#include "Plugin/PluginServerTask.h"

#include "PluginHost/TestHostDocument.h"
#include "support/ExceptionMessage.h"

#include "PVNLib/Imaging/Histogram.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using FilterHost::FilterRecord;
using ParvaneTest::message_of;
using PluginTest::DocumentSpec;
using PluginTest::TestHostDocument;
using PVN_Plugin::LocalApplication;
namespace HostXI = PVNLib::HostXI;

// A prepared run: the document, and the local application that prepared it with the record set.
class PreparedRun
{
public:
    // Prepare runs before the record is set on the application, and its result is kept instead of
    // asserted, so that a test can also examine a refusal.
    explicit PreparedRun(const DocumentSpec& spec) : document(spec)
    {
        result = application.on_prepare(&document.record());
        application.set_filter_record(&document.record());
    }
    ~PreparedRun()
    {
        // The exchange is ended only after a successful prepare; a refused run goes straight to
        // ending the host's call and releasing the application.
        if (result == FilterHost::result_success)
            application.end_host_exchange(document.record());
        document.end_call();
        application.release();
    }

    // Members are destroyed in reverse order, so the document, which owns the record the
    // application was given, must stay declared before the application.
    TestHostDocument document;
    LocalApplication application;
    std::int16_t result = 0;
};

// The default size of 12 x 8 is what later tests rely on when they clip a selection or place a
// rectangle just outside the document.
DocumentSpec spec_of(std::int16_t mode, int width = 12, int height = 8)
{
    DocumentSpec spec;
    spec.mode = mode;
    spec.width = width;
    spec.height = height;
    return spec;
}

// The constructor registers the instance and throws when one is already there. Tests therefore
// keep a single application alive per scope and release it before the scope ends.
TEST(LocalApplication, OneAtATime)
{
    LocalApplication first;
    EXPECT_EQ(&LocalApplication::get_instance(), &first);
    EXPECT_EQ(message_of([] { LocalApplication second; }),
              L"Only one instance of LocalApplication at a time is supported.");
    // The refused second constructor must leave the first instance registered, not replace it or
    // clear the registration.
    EXPECT_EQ(&LocalApplication::get_instance(), &first);
    EXPECT_EQ(message_of([&] { first.get_filter_record(); }), L"Filter record not set.");
    first.release();
    first.dispose();
    EXPECT_EQ(message_of([] { LocalApplication::get_instance(); }), L"No LocalApplication instance is available.");
}

// No serving task was added to this environment, so the handler's attempt to remove it raises an
// error. The task name in that message shows which task the handler looks for.
TEST(LocalApplication, TerminateRemovesTheServingTaskAndStops)
{
    LocalApplication application;
    Zelk::OS::Environment& environment = application.get_environment();
    PVN_Plugin::ServerTerminateEvent event;
    EXPECT_NE(message_of([&] {
                  application.on_server_terminate(environment, event);
              }).find(L"Task 'plugin_server_task' not found in environment"),
              std::wstring::npos);
    application.release();
}

// One row of the prepare table: the document's settings, then what prepare must decide. The fields
// after expected_result are compared only when prepare succeeds. The rows use model 0 for RGB, 1
// for CMYK and 2 for Lab.
struct PrepareCase
{
    const char* name;
    std::int16_t mode;
    bool layer;
    bool absolute;
    std::int16_t expected_result;
    int model;
    int depth;
    // The first two numbers are the first and last image plane, the next two the transparency
    // range. Without a layer that range is empty, as in {0, 2, 3, 2}; with one it holds a plane,
    // as in {0, 2, 3, 3}.
    PVN_Plugin::PlaneRange input;
    int image_format;
};

class LocalApplicationPrepare : public ::testing::TestWithParam<PrepareCase>
{
};

TEST_P(LocalApplicationPrepare, DecidesModeDepthAndPlanes)
{
    const PrepareCase& c = GetParam();
    DocumentSpec spec = spec_of(c.mode);
    spec.layer = c.layer;
    spec.absolute = c.absolute;
    PreparedRun run(spec);
    ASSERT_EQ(run.result, c.expected_result);
    // After a refusal there are no decisions to compare, so the Grayscale row ends here and its
    // model, depth and planes are mere fillers.
    if (c.expected_result != FilterHost::result_success)
        return;
    EXPECT_EQ(run.application.get_color_model(), c.model);
    EXPECT_EQ(run.application.get_bit_depth(), c.depth);
    const PVN_Plugin::PlaneRange& planes = run.application.get_input_planes();
    EXPECT_EQ(planes.image_first, c.input.image_first);
    EXPECT_EQ(planes.image_last, c.input.image_last);
    EXPECT_EQ(planes.has_transparency(), c.input.has_transparency());
    // The first transparency plane is compared only when there is one; otherwise the check above
    // on has_transparency() is enough.
    if (c.input.has_transparency())
    {
        EXPECT_EQ(planes.transparency_first, c.input.transparency_first);
    }
    EXPECT_EQ(run.application.get_host_info_record().image_format, c.image_format);
    EXPECT_EQ(run.document.record().wantsAbsolute, c.absolute ? 1 : 0);
    // The host's memory is halved for the application, the buffers it keeps for itself are none.
    EXPECT_EQ(run.document.record().maxSpace, 32 << 20);
}

// The last argument names each test after its row. GoogleTest needs these names to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, LocalApplicationPrepare,
    ::testing::Values(PrepareCase{"Rgb8Flat", FilterHost::mode_rgb, false, false, 0, 0, 8, {0, 2, 3, 2}, 0},
                      PrepareCase{"Rgb8Layer", FilterHost::mode_rgb, true, false, 0, 0, 8, {0, 2, 3, 3}, 0},
                      PrepareCase{"Rgb16AbsoluteLayer", FilterHost::mode_rgb48, true, true, 0, 0, 16, {0, 2, 3, 3}, 1},
                      PrepareCase{"Rgb32", FilterHost::mode_rgb96, false, false, 0, 0, 32, {0, 2, 3, 2}, 4},
                      PrepareCase{"Cmyk8", FilterHost::mode_cmyk, false, false, 0, 1, 8, {0, 3, 4, 3}, 0},
                      PrepareCase{"Cmyk16Layer", FilterHost::mode_cmyk64, true, false, 0, 1, 16, {0, 3, 4, 4}, 1},
                      PrepareCase{"Lab8", FilterHost::mode_lab, false, false, 0, 2, 8, {0, 2, 3, 2}, 0},
                      PrepareCase{"Lab16", FilterHost::mode_lab48, false, false, 0, 2, 16, {0, 2, 3, 2}, 1},
                      PrepareCase{"Grayscale", FilterHost::mode_grayscale, false, false, -30101, 0, 0, {}, 0}),
    [](const ::testing::TestParamInfo<PrepareCase>& info) { return std::string(info.param.name); });

TEST(LocalApplication, PrepareRefusesWhatItCannotServe)
{
    {
        // The depth field says 16 while the mode is the 32-bit one. Prepare refuses the
        // contradiction instead of choosing one of the two.
        DocumentSpec spec = spec_of(FilterHost::mode_rgb96);
        spec.depth_field = 16;
        EXPECT_EQ(PreparedRun(spec).result, FilterHost::result_bad_mode);
    }
    {
        // Lab at 16 bits has no replacement for the suite, so without the basic suite the host is
        // insufficient. The next block shows the 8-bit case, which does go on.
        DocumentSpec spec = spec_of(FilterHost::mode_lab48);
        spec.basic_suite = false;
        EXPECT_EQ(PreparedRun(spec).result, FilterHost::result_host_insufficient);
    }
    {
        // At 8 bits the host's colour callback serves in place of the suite.
        DocumentSpec spec = spec_of(FilterHost::mode_lab);
        spec.basic_suite = false;
        PreparedRun run(spec);
        EXPECT_EQ(run.result, FilterHost::result_success);
        EXPECT_FALSE(run.application.has_color_space_suite());
    }
    {
        // PreparedRun prepares in its constructor, which leaves no moment to change the record.
        // This case builds the document and the application itself so that it can take
        // advanceState away first.
        TestHostDocument document(spec_of(FilterHost::mode_rgb));
        LocalApplication application;
        document.record().advanceState = nullptr;
        EXPECT_EQ(application.on_prepare(&document.record()), FilterHost::result_host_insufficient);
        document.record().advanceState = nullptr;
        application.release();
    }
}

// Each case changes the record and prepares again. The begin_run call between cases sets the
// record up anew, so an error comes from the field changed last and not from an earlier one.
TEST(LocalApplication, PrepareChecksSizesSelectionAndPlanes)
{
    TestHostDocument document(spec_of(FilterHost::mode_rgb, 12, 8));
    FilterRecord& record = document.record();
    LocalApplication application;
    // The rectangle is given as top, left, bottom, right and is clipped to the 12 x 8 document
    // before it is measured: 12 - 20 = -8 wide and 8 - 20 = -12 high.
    record.filterRect = FilterHost::Rect{20, 20, 30, 40};
    EXPECT_EQ(message_of([&] { application.on_prepare(&record); }), L"Invalid selection dimensions (-8;-12).");
    document.begin_run(true);
    // A host point holds the vertical value first, so {0, 5} is a height of 0 and a width of 5,
    // and the message names the width first.
    record.imageSize = FilterHost::Point{0, 5};
    EXPECT_EQ(message_of([&] { application.on_prepare(&record); }), L"Invalid image dimensions (5;0).");
    document.begin_run(true);
    record.inTransparencyMask = 2;
    EXPECT_EQ(message_of([&] { application.on_prepare(&record); }), L"Invalid input transparency mask count 2.");
    document.begin_run(true);
    // Unlike the cases above, an unsuitable count of non-layer planes is answered with a result
    // code and not with an exception.
    record.inNonLayerPlanes = 2;
    EXPECT_EQ(application.on_prepare(&record), FilterHost::result_bad_mode);
    document.begin_run(true);
    record.filterCase = 4;
    record.inLayerPlanes = record.outLayerPlanes = 2;
    EXPECT_EQ(message_of([&] { application.on_prepare(&record); }), L"Invalid plane count 2 (expected: 3).");
    // The whole size wins over the image size when it has an area.
    document.begin_run(true);
    record.wholeSize = FilterHost::Point{30, 50};
    // The point {30, 50} is again vertical first, giving a width of 50 and a height of 30 in place
    // of the image's 12 x 8.
    ASSERT_EQ(application.on_prepare(&record), FilterHost::result_success);
    EXPECT_EQ(application.get_host_info_record().width, 50);
    EXPECT_EQ(application.get_host_info_record().height, 30);
    application.end_host_exchange(record);
    application.release();
}

TEST(LocalApplication, HostInformationFromTheRecord)
{
    TestHostDocument document(spec_of(FilterHost::mode_rgb, 12, 8));
    FilterRecord& record = document.record();
    LocalApplication application;
    // Top -3 is raised to 0 and right 40 is lowered to 12, the document's width. Left 2 and bottom
    // 6 lie inside and stay as they are.
    record.filterRect = FilterHost::Rect{-3, 2, 6, 40};
    // This run passes through the parameters call before prepare; the repeat below goes straight
    // to prepare and is expected not to be interactive.
    ASSERT_EQ(application.on_parameters(&record), 0);
    ASSERT_EQ(application.on_prepare(&record), 0);
    const HostXI::HostInfo& info = application.get_host_info_record();
    EXPECT_EQ(info.resolution, 72.0);
    EXPECT_EQ(info.units, 1);
    EXPECT_NEAR(info.gamma, 2.2, 1e-4);
    EXPECT_EQ(info.selection.left, 2);
    EXPECT_EQ(info.selection.top, 0);
    EXPECT_EQ(info.selection.right, 12);
    EXPECT_EQ(info.selection.bottom, 6);
    EXPECT_TRUE(info.is_interactive);
    EXPECT_FALSE(info.has_additional_data);
    // Each successful prepare is paired with an end of the exchange before the same application
    // prepares again.
    application.end_host_exchange(record);

    // No resolution gives 72; ruler units outside 1..5 and hosts without properties give 0; a repeat without
    // the dialog asks for none.
    document.begin_run(false);
    record.imageHRes = 0;
    ASSERT_EQ(application.on_prepare(&record), 0);
    EXPECT_EQ(application.get_host_info_record().resolution, 72.0);
    EXPECT_FALSE(application.get_host_info_record().is_interactive);
    application.end_host_exchange(record);
    // The host's resolution is a fixed-point number with 16 fraction bits, so 300 << 16 reads as
    // 300.0.
    record.imageHRes = 300 << 16;
    // Without the property procedures the ruler units cannot be asked for. Prepare still succeeds
    // and reports 0 for them.
    record.propertyProcs = nullptr;
    ASSERT_EQ(application.on_prepare(&record), 0);
    EXPECT_EQ(application.get_host_info_record().resolution, 300.0);
    EXPECT_EQ(application.get_host_info_record().units, 0);
    application.end_host_exchange(record);
    application.release();
}

TEST(LocalApplication, RulerUnitsOutsideTheCodesGiveNone)
{
    DocumentSpec spec = spec_of(FilterHost::mode_rgb);
    // 6 is the first value above the accepted codes 1 to 5.
    spec.ruler_units = 6;
    PreparedRun run(spec);
    EXPECT_EQ(run.application.get_host_info_record().units, 0);
}

// Settings recorded by the host: from its descriptor, else from the settings handle.
TEST(LocalApplication, ReadsRecordedSettings)
{
    DocumentSpec spec = spec_of(FilterHost::mode_rgb);
    TestHostDocument document(spec);
    FilterRecord& record = document.record();
    LocalApplication application;
    std::vector<std::uint8_t> data;
    std::wstring message;
    // First run: a descriptor record without a descriptor yet.
    EXPECT_FALSE(application.read_recorded_settings(record, &data, message));
    EXPECT_NE(message.find(L"FilterRecord::descriptorParameters are invalid (version 0/0"), std::wstring::npos);

    // The finish of a run stores the block in both places.
    application.set_filter_record(&record);
    const std::vector<std::uint8_t> block = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Finishing is accepted only while the results are open, so a start has to come first even
    // though this test processes no pixels.
    ASSERT_EQ(application.start_processing(1, message), HostXI::Success);
    ASSERT_EQ(application.finish_processing(&block, message), HostXI::Success);
    // The settings handle is checked directly here, while the read that follows still has the
    // descriptor available. Both places are thus covered by the same block.
    EXPECT_EQ(document.get_parameters(), block);
    EXPECT_TRUE(application.read_recorded_settings(record, &data, message));
    EXPECT_EQ(data, block);
    EXPECT_EQ(document.check_resources(), "");

    // Without descriptors, the settings handle alone; one of size 0 cannot be read.
    record.descriptorParameters = nullptr;
    // The vector still holds the block from the previous read. Clearing it makes the comparison
    // below prove that the handle alone delivered the bytes.
    data.clear();
    EXPECT_TRUE(application.read_recorded_settings(record, &data, message));
    EXPECT_EQ(data, block);
    const FilterHost::Handle empty = record.handleProcs->newProc(0);
    const FilterHost::Handle kept = record.parameters;
    record.parameters = empty;
    EXPECT_FALSE(application.read_recorded_settings(record, &data, message));
    EXPECT_EQ(message, L"Failed to read data.");
    // The real handle goes back into the record before the empty one is disposed, so the record
    // does not point to a disposed handle.
    record.parameters = kept;
    record.handleProcs->disposeProc(empty);
    record.parameters = nullptr;
    EXPECT_FALSE(application.read_recorded_settings(record, nullptr, message));
    EXPECT_EQ(message, L"No data handle.");
    record.parameters = kept;
    // The table is copied so that one procedure can be removed without touching the host's own.
    // Version and count still match, and the missing lockProc alone makes the table invalid.
    FilterHost::HandleProcs incomplete = *record.handleProcs;
    incomplete.lockProc = nullptr;
    record.handleProcs = &incomplete;
    EXPECT_FALSE(application.read_recorded_settings(record, nullptr, message));
    // Only the beginning of the message is compared, since it goes on with procedure addresses
    // that differ from run to run.
    EXPECT_EQ(message.rfind(L"FilterRecord::handleProcs are invalid (version 1/1, count 6/6, getSize 0x", 0), 0u);
    // A missing table has its own message. Clearing the pointer also keeps the record from
    // referring to the local copy once this test's variables are gone.
    record.handleProcs = nullptr;
    EXPECT_FALSE(application.read_recorded_settings(record, nullptr, message));
    EXPECT_EQ(message, L"FilterRecord::handleProcs not available.");
    application.release();
}

// A descriptor that holds the settings key twice: the later value is read, and the earlier handle the descriptor
// gave is disposed like the later one, so that no host handle is left behind.
// A host may end a run after prepare without a start: the colour-space suite prepare took is given back at finish.
TEST(LocalApplication, FinishAfterPrepareGivesTheColourSpaceSuiteBack)
{
    DocumentSpec spec = spec_of(FilterHost::mode_cmyk);
    TestHostDocument document(spec);
    LocalApplication application;
    ASSERT_EQ(application.on_prepare(&document.record()), FilterHost::result_success);
    // Asserted first, because the check after finish would mean nothing if prepare had not taken
    // the suite.
    ASSERT_TRUE(application.has_color_space_suite());
    EXPECT_EQ(application.on_finish(&document.record()), FilterHost::result_success);
    EXPECT_FALSE(application.has_color_space_suite());
    document.end_call();
    application.release();
    // Resources are counted only after the host's call has ended and the application is released,
    // so whatever is still held then was left behind.
    EXPECT_EQ(document.check_resources(), "");
    EXPECT_TRUE(document.get_violations().empty());
}

// Builds a descriptor through the host's own write procedures, puts it into the record as if an
// earlier run had recorded it, and reads it back. The two values differ in length as well as
// content, so a mixture of them would show.
TEST(LocalApplication, ASecondRecordedValueIsReadAndNoHandleIsLeft)
{
    DocumentSpec spec = spec_of(FilterHost::mode_rgb);
    TestHostDocument document(spec);
    FilterRecord& record = document.record();
    LocalApplication application;
    const FilterHost::HandleProcs& handles = *record.handleProcs;
    const FilterHost::WriteDescriptorProcs& write = *record.descriptorParameters->writeDescriptorProcs;
    FilterHost::WriteDescriptorRef writer = write.openWriteDescriptorProc();
    ASSERT_NE(writer, nullptr);
    const std::vector<std::uint8_t> values[] = {{1, 2}, {3, 4, 5}};
    for (const std::vector<std::uint8_t>& value : values)
    {
        const FilterHost::Handle handle = handles.newProc(static_cast<std::int32_t>(value.size()));
        std::memcpy(handles.lockProc(handle, 0), value.data(), value.size());
        handles.unlockProc(handle);
        ASSERT_EQ(write.putTextProc(writer, LocalApplication::SETTINGS_KEY, handle), 0);
        // The test disposes the handle it created itself, so that the resource check at the end
        // counts only what reading left behind.
        handles.disposeProc(handle);
    }
    FilterHost::DescriptorHandle written = nullptr;
    write.closeWriteDescriptorProc(writer, &written);
    // Closing the writer hands over the finished descriptor. It has to be in the record before the
    // read, which looks there first.
    record.descriptorParameters->descriptor = written;
    std::vector<std::uint8_t> data;
    std::wstring message;
    EXPECT_TRUE(application.read_recorded_settings(record, &data, message));
    EXPECT_EQ(data, values[1]);
    EXPECT_EQ(document.check_resources(), "");
    application.release();
}

// Follows the results through their states: start opens them, cancel and finish complete them, and
// once complete they refuse cancel, finish and update until the next start.
TEST(LocalApplication, ResultsStates)
{
    PreparedRun run(spec_of(FilterHost::mode_rgb));
    LocalApplication& application = run.application;
    std::wstring message;
    ASSERT_EQ(application.start_processing(10, message), HostXI::Success);
    EXPECT_EQ(application.update_processing(4, message), HostXI::Success);
    ASSERT_FALSE(run.document.get_progress().empty());
    // The count given is that of the last finished step, counted from 0, so 4 of 10 is shown to
    // the host as 5 of 10.
    EXPECT_EQ(run.document.get_progress().back(), (std::pair<int, int>(5, 10)));
    // Counts from the application reach the host only within the total.
    EXPECT_EQ(application.update_processing(std::numeric_limits<std::int32_t>::max(), message), HostXI::Success);
    // Adding 1 to the largest 32-bit value would overflow, yet the host must see the total, 10.
    // Below, -9 gives -8 after the addition and is raised to 0.
    EXPECT_EQ(run.document.get_progress().back(), (std::pair<int, int>(10, 10)));
    EXPECT_EQ(application.update_processing(-9, message), HostXI::Success);
    EXPECT_EQ(run.document.get_progress().back(), (std::pair<int, int>(0, 10)));
    EXPECT_TRUE(run.document.get_violations().empty());
    EXPECT_EQ(application.cancel_exchange(message), HostXI::Success);
    EXPECT_TRUE(application.are_results_complete());
    EXPECT_TRUE(application.are_results_cancelled());
    // A second cancel fails because the first one already completed the results. The message
    // speaks of completeness, not of cancellation.
    EXPECT_EQ(application.cancel_exchange(message), HostXI::Failed);
    EXPECT_EQ(message, L"Failed to cancel when results are marked as complete.");
    EXPECT_EQ(application.finish_processing(nullptr, message), HostXI::Failed);
    EXPECT_EQ(message, L"Failed to finish when results are marked as complete.");
    EXPECT_EQ(application.update_processing(1, message), HostXI::Failed);
    EXPECT_EQ(message, L"Cannot update complete results.");
    // A new start opens the results again; an empty block disposes the old settings and stores none.
    ASSERT_EQ(application.start_processing(1, message), HostXI::Success);
    const std::vector<std::uint8_t> block = {9, 9};
    // Stores a block first, so that the finish with an empty block has old settings to remove.
    ASSERT_EQ(application.finish_processing(&block, message), HostXI::Success);
    ASSERT_EQ(application.start_processing(1, message), HostXI::Success);
    const std::vector<std::uint8_t> nothing;
    ASSERT_EQ(application.finish_processing(&nothing, message), HostXI::Success);
    EXPECT_EQ(run.document.record().parameters, nullptr);
    EXPECT_TRUE(application.are_results_complete());
    // The cancellation earlier in this test no longer shows, since a new start clears that mark
    // too.
    EXPECT_FALSE(application.are_results_cancelled());
}

// The start still succeeds and the first update meets the user's abort. An abort is answered with
// Declined and without a message, which sets it apart from a failure.
TEST(LocalApplication, UserAbortDeclines)
{
    DocumentSpec spec = spec_of(FilterHost::mode_rgb);
    spec.abort_at = 2;
    PreparedRun run(spec);
    std::wstring message;
    ASSERT_EQ(run.application.start_processing(2, message), HostXI::Success);
    EXPECT_EQ(run.application.update_processing(0, message), HostXI::Declined);
    EXPECT_EQ(message, L"");
}

// ---- Reading and writing the host's pixels ----

template <class Sample>
Sample sample_at(const Zelk::Graphics::BitmapBase& bitmap, int x, int y, int channel)
{
    // Reads one sample by storing the whole row in a buffer of four channels per pixel. For 16-bit
    // samples, channel 3 of pixel 1 lies at byte (1 * 4 + 3) * 2 = 14.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(bitmap.get_width()) * 4 * sizeof(Sample));
    // The bitmap format follows from the sample's size alone, so the template is meant for
    // one-byte, two-byte and four-byte samples; any other size would be taken as the last.
    const int format = sizeof(Sample) == 1 ? 5 : sizeof(Sample) == 2 ? 9 : 21;
    const_cast<Zelk::Graphics::BitmapBase&>(bitmap).store_scanline(row.data(), format, y, false);
    Sample value;
    // Copying the bytes avoids reading a wider type through a byte pointer, which may not be
    // aligned for it.
    std::memcpy(&value, &row[(static_cast<std::size_t>(x) * 4 + channel) * sizeof(Sample)], sizeof(Sample));
    return value;
}

TEST(LocalApplication, ReadsPixelsWithOpaqueOrHostAlpha)
{
    {
        PreparedRun run(spec_of(FilterHost::mode_rgb));
        std::unique_ptr<Zelk::Graphics::BitmapBase> bitmap;
        std::wstring message;
        ASSERT_EQ(run.application.read_image({0, 0, 2, 1}, bitmap, message), HostXI::Success) << message;
        ASSERT_EQ(bitmap->get_width(), 2);
        ASSERT_EQ(bitmap->get_height(), 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(sample_at<std::uint8_t>(*bitmap, 1, 0, c), run.document.get_sample(1, 0, c));
        // The flat document has no transparency plane, so the alpha is filled in as opaque: 255
        // here, 32768 at 16 bits and 1.0 in floating point, as the later blocks show.
        EXPECT_EQ(sample_at<std::uint8_t>(*bitmap, 1, 0, 3), 255);
    }
    {
        DocumentSpec spec = spec_of(FilterHost::mode_rgb);
        spec.layer = true;
        PreparedRun run(spec);
        std::unique_ptr<Zelk::Graphics::BitmapBase> bitmap;
        std::wstring message;
        ASSERT_EQ(run.application.read_image({3, 2, 5, 4}, bitmap, message), HostXI::Success) << message;
        // Pixel (1, 1) of the bitmap is (3 + 1, 2 + 1) = (4, 3) in the document, and the alpha
        // comes from plane 3, the layer's transparency.
        EXPECT_EQ(sample_at<std::uint8_t>(*bitmap, 1, 1, 3), run.document.get_sample(4, 3, 3));
    }
    {
        // Rows as wide as the image when the host gives a row length of 0.
        DocumentSpec spec = spec_of(FilterHost::mode_rgb48, 30, 6);
        spec.zero_row_bytes = true;
        PreparedRun run(spec);
        std::unique_ptr<Zelk::Graphics::BitmapBase> bitmap;
        std::wstring message;
        ASSERT_EQ(run.application.read_image({5, 1, 15, 5}, bitmap, message), HostXI::Success) << message;
        // The far corner of the rectangle is compared because a wrong row length shifts later rows
        // the most: (9, 3) in the bitmap is (14, 4) in the document.
        EXPECT_EQ(sample_at<std::uint16_t>(*bitmap, 9, 3, 2), run.document.get_sample(14, 4, 2));
        EXPECT_EQ(sample_at<std::uint16_t>(*bitmap, 0, 0, 3), 32768);
    }
    {
        PreparedRun run(spec_of(FilterHost::mode_rgb96));
        std::unique_ptr<Zelk::Graphics::BitmapBase> bitmap;
        std::wstring message;
        ASSERT_EQ(run.application.read_image({0, 0, 1, 1}, bitmap, message), HostXI::Success) << message;
        EXPECT_EQ(sample_at<float>(*bitmap, 0, 0, 3), 1.0f);
    }
}

TEST(LocalApplication, HostRefusalsAndRectanglesOutsideTheDocument)
{
    DocumentSpec spec = spec_of(FilterHost::mode_rgb);
    // The host's first advance call is made to fail with a cancellation, which must come back as
    // Declined, with neither a message nor a bitmap.
    spec.advance_error_at = 1;
    spec.advance_error = FilterHost::result_cancelled;
    PreparedRun run(spec);
    std::unique_ptr<Zelk::Graphics::BitmapBase> bitmap;
    std::wstring message;
    EXPECT_EQ(run.application.read_image({0, 0, 2, 2}, bitmap, message), HostXI::Declined);
    EXPECT_EQ(message, L"");
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(run.application.read_mask({0, 0, 2, 2}, bitmap, message), HostXI::Failed);
    EXPECT_EQ(message, L"No host mask present.");
    // Checked before the host is asked: outside the document, inverted, empty, beyond 16 bits.
    const int calls = run.document.get_advance_calls();
    // These rectangles are left, top, right, bottom, with right and bottom exclusive: 13 is one
    // column too many for a width of 12.
    for (const HostXI::Rect& rect : {HostXI::Rect{0, 0, 13, 2}, HostXI::Rect{-1, 0, 2, 2}, HostXI::Rect{4, 4, 2, 2},
                                     HostXI::Rect{2, 2, 2, 5}, HostXI::Rect{0, 0, 70000, 70000}})
    {
        EXPECT_EQ(run.application.read_image(rect, bitmap, message), HostXI::Failed);
        EXPECT_EQ(message.rfind(L"Invalid read image rectangle (", 0), 0u) << Zelk::Strings::to_utf8(message);
        Zelk::Graphics::BitmapRGBA_U8 written(1, 1);
        EXPECT_EQ(run.application.write_image(rect, written, message), HostXI::Failed);
    }
    EXPECT_EQ(run.document.get_advance_calls(), calls);
    // A bitmap of another depth fails once the host has been asked, and the host's buffers are released again.
    Zelk::Graphics::BitmapRGBA_F32 other(2, 2);
    EXPECT_THROW(run.application.write_image({0, 0, 2, 2}, other, message), Zelk::StateError);
    // One call asks the host for its buffers and the second releases them, even though an
    // exception leaves write_image in between.
    EXPECT_EQ(run.document.get_advance_calls(), calls + 2);
}

// An error code other than a cancellation is a failure, and the code appears in the message for
// the user to report.
TEST(LocalApplication, HostErrorsFailWithTheirCode)
{
    DocumentSpec spec = spec_of(FilterHost::mode_rgb);
    spec.advance_error_at = 1;
    spec.advance_error = -108;
    PreparedRun run(spec);
    Zelk::Graphics::BitmapRGBA_U8 bitmap(2, 2);
    std::wstring message;
    EXPECT_EQ(run.application.write_image({0, 0, 2, 2}, bitmap, message), HostXI::Failed);
    EXPECT_EQ(message, L"Failed to write host image (advanceState() returned -108).");
    EXPECT_TRUE(run.document.get_violations().empty());
}

// The histogram walks the whole document in the host's tiles, kept between 64 and 1024 pixels a side.
TEST(LocalApplication, HistogramTiles)
{
    // A tile of 16 is raised to 64, and 3000 x 2000 then takes 47 x 32 tiles, since 46.9 and 31.25
    // are rounded up. A tile of 2048 is lowered to 1024 and takes 3 x 2.
    for (const auto& [tile, expected_tiles] : {std::pair<int, int>{16, 47 * 32}, std::pair<int, int>{2048, 3 * 2}})
    {
        DocumentSpec spec = spec_of(FilterHost::mode_rgb, 3000, 2000);
        spec.tile_width = spec.tile_height = tile;
        PreparedRun run(spec);
        std::unique_ptr<PVNLib::Histogram> histogram;
        std::wstring message;
        ASSERT_EQ(run.application.read_histogram(histogram, message), HostXI::Success) << message;
        // The 6,000,000 pixels are each counted once, so tiles at the right and bottom edges must
        // be cut to the document and must not overlap.
        EXPECT_EQ(histogram->get_red_count(), 3000.0 * 2000.0);
        // Each tile costs two advance calls, one to get its pixels and one to release the buffers:
        // 12 calls for the six large tiles.
        EXPECT_EQ(run.document.get_advance_calls(), 2 * expected_tiles);
        EXPECT_TRUE(run.document.get_violations().empty());
    }
}

// Written pixels reach the document through the host's conversion; reading them back gives them again.
TEST(LocalApplication, WritesThroughTheHostsColorConversion)
{
    // The same pixels go through the colour suite and then through the host's colour callback, and
    // both ways must give the same document.
    for (const bool suite : {true, false})
    {
        DocumentSpec spec = spec_of(FilterHost::mode_cmyk);
        spec.color_suite = suite;
        spec.layer = true;
        PreparedRun run(spec);
        Zelk::Graphics::BitmapRGBA_U8 bitmap(3, 2);
        // The largest value is 20 * 11 + 1 = 221, which fits a byte. Samples within a row differ,
        // so swapped channels or pixels would be noticed.
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 12; ++i)
                bitmap.get_row_data(y)[i] = static_cast<std::uint8_t>(20 * i + y);
        std::wstring message;
        ASSERT_EQ(run.application.write_image({4, 5, 7, 7}, bitmap, message), HostXI::Success) << message;
        // CMYK of the toy conversion: (255 - R, 255 - G, 255 - B, 0); the alpha went to the transparency plane.
        EXPECT_EQ(run.document.get_sample(5, 6, 0), 255 - (20 * 4 + 1));
        EXPECT_EQ(run.document.get_sample(5, 6, 3), 0);
        // Document pixel (5, 6) is pixel (1, 1) of the bitmap, whose samples are 4 to 7. Alpha is
        // sample 7, 141, and lands unconverted in plane 4, after the four colour planes.
        EXPECT_EQ(run.document.get_sample(5, 6, 4), 20 * 7 + 1);
        // The conversion can be reversed exactly: red 81 was stored as 174 and returns as 255 -
        // 174 = 81, so the comparison needs no tolerance.
        std::unique_ptr<Zelk::Graphics::BitmapBase> read;
        ASSERT_EQ(run.application.read_image({4, 5, 7, 7}, read, message), HostXI::Success) << message;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(sample_at<std::uint8_t>(*read, x, y, c), bitmap.get_row_data(y)[4 * x + c]);
        // Confirms that the loop really took the intended path, since the pixels alone would not
        // tell the suite from the callback.
        EXPECT_EQ(run.application.has_color_space_suite(), suite);
        EXPECT_TRUE(run.document.get_violations().empty());
    }
}

} // namespace
