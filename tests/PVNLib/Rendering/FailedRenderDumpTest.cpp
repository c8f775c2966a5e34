/*
 * Checks the text written for a failed rendering block, using a blank filter and a storage that
 * renders nothing. One test takes the dump apart from front to back: time stamp, filter XML,
 * settings, storage and block. The other parses the filter part again as a filter file and then
 * checks how a block's components are named. Both build their context through a fixture that
 * installs the process-wide component defaults and removes them at the end, so two such fixtures
 * must not overlap.
 */
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterFileSchema.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Rendering/FailedRenderDump.h"
#include "PVNLib/Rendering/RenderingContext.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace PVNLib;

namespace
{

// The least a storage can be: default render targets, a pass range of 0 to 0 and a queue that is
// never filled. The dump only has to describe it.
class EmptyStorage : public RenderingStorage
{
public:
    EmptyStorage() : RenderingStorage(0, false) {}
    ~EmptyStorage() override { prepare_destruction(); }

    RenderTarget get_render_target(const QueueItem&) const override { return RenderTarget(); }
    RenderTarget get_mutable_render_target(const QueueItem&) override { return RenderTarget(); }
    void item_starting(const QueueItem&) override {}
    int32_t get_start_pass() const override { return 0; }
    int32_t get_end_pass() const override { return 0; }
    void cleanup() override {}
    void do_rebuild_queue(int32_t, uint64_t) override {}
};

struct DumpFixture
{
    // The cast gives the null argument a pointer type, which a bare nullptr does not have.
    DumpFixture() : context(nullptr, nullptr, static_cast<DataExchange*>(nullptr), nullptr, &curve_presets, true)
    {
        // The instance is shared static state, so it is put in place before the blank filter is
        // created.
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        context.create_blank_filter();
    }
    // Context and storage are released while the component defaults are still installed; removing
    // the instance comes last so that the next fixture can install its own.
    ~DumpFixture()
    {
        context.release();
        storage.release();
        ComponentDefaults::remove_instance();
    }

    static Serialization::DataItem make_presets()
    {
        Serialization::DataItem presets(L"CurvePresets");
        presets.add_unique_item(L"Index");
        return presets;
    }

    // Must stay declared above context: members are initialized in this order, and the context's
    // constructor receives the address of this item.
    Serialization::DataItem curve_presets = make_presets();
    RenderingContext context;
    EmptyStorage storage;
};

TEST(FailedRenderDumpTest, DumpListsFilterSettingsStorageAndItem)
{
    DumpFixture fixture;
    // The source is left unset, which is why both component names are expected as unspecified
    // further down.
    RenderingStorage::QueueItem item;
    item.origin_x = 128;
    item.origin_y = -64;
    item.pass = 3;
    const std::wstring dump = build_failed_rendering_dump(fixture.context, fixture.storage, item);

    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that does not scan the dump.
    EXPECT_EQ(dump.rfind(L"[TimeStamp: ", 0), 0u);
    EXPECT_NE(dump.find(L"]\n[PVNLib::RenderingManager] Failed filter dump:\n<?xml"), std::wstring::npos);
    // The expected values are read from the renderer instead of being written out, so changed
    // defaults do not break the test; only the wording, the order and the seamless flag are fixed.
    const RenderingSettings& settings = fixture.context.get_renderer().get_effective_settings();
    const std::wstring block = Zelk::Strings::format(
        L"[PVNLib::RenderingManager] Rendering settings dump:\nSize: %g\nSeed: %u\nSeamless: false\nOptimize blur "
        L"radius: %ls\nSupersample explicit inputs: %ls\nOutput size: %ix%i\nSampling rate: %g\nSupersampling "
        L"kernel: %i\nJitter: %g\nBruteforce: %ls\nHigh precision bitmap: %ls\nBlend with original image: %ls\n\n",
        settings.size, static_cast<uint32_t>(settings.variation), settings.optimize_blurs ? L"true" : L"false",
        settings.supersample_explicit_inputs ? L"true" : L"false", settings.output_width, settings.output_height,
        settings.sampling_rate, static_cast<int32_t>(settings.supersampling_kernel), settings.jitter_amount,
        settings.full_antialiasing ? L"true" : L"false", settings.high_precision_bitmap ? L"true" : L"false",
        settings.result_blending ? L"true" : L"false");
    // The narrowing on failure cuts each wide character to a char, which is good enough for a log
    // message.
    EXPECT_NE(dump.find(block), std::wstring::npos) << std::string(dump.begin(), dump.end());
    const std::wstring tail =
        Zelk::Strings::format(L"[PVNLib::RenderingManager] Rendering storage: %ls\n\n",
                              Zelk::describe_object(&fixture.storage).c_str()) +
        L"[PVNLib::RenderingManager] Failed rendering block dump:\nBlock origin: 128;-64\nRoot component: "
        L"<unspecified>\nSampling source component: <unspecified>\nProgressive pass: 3\n\n";
    // Stops the test here if the dump is shorter: the unsigned subtraction below would wrap around
    // and substr would throw.
    ASSERT_GE(dump.size(), tail.size());
    // Comparing the end, not just searching, also proves that nothing follows the block with
    // origin 128;-64 and pass 3.
    EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
}

TEST(FailedRenderDumpTest, FilterDumpIsAFilterFileWithBugReportInformation)
{
    DumpFixture fixture;
    const std::wstring text = build_filter_dump(fixture.context);
    const std::string bytes = Zelk::Strings::to_utf8(text);

    // It reads back as a filter file with the bug-report information and the current state as default preset.
    Serialization::XMLSerializer serializer(get_filter_schema());
    // The length is that of the UTF-8 bytes, which can exceed the number of wide characters. The
    // cast only fits the constructor's pointer type.
    Zelk::IO::MemoryStream stream(const_cast<char*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    // Declared outside the try block so that the parsed filter outlives it.
    std::unique_ptr<Serialization::DataItem> filter;
    try
    {
        filter = serializer.read(stream, false);
    }
    catch (...)
    {
        // The stream is released on the failing path as well, and the rethrow lets the test report
        // the parser's own exception.
        stream.release();
        throw;
    }
    stream.release();
    const Serialization::DataItem& information = filter->get_item(L"Information");
    EXPECT_EQ(information.get_parameter(L"author").get_id(), L"BugReport");
    EXPECT_TRUE(filter->get_item(L"Presets").has_item(L"DefaultPreset"));
    EXPECT_TRUE(filter->get_item(L"Presets").get_item(L"DefaultPreset").has_item(L"Controls"));
    EXPECT_TRUE(filter->has_item(L"Components"));

    // The component names of an item: the item's own component and its samplable source.
    RenderingStorage::QueueItem item;
    // The root map serves as the source here, and the dump gives its name, result, for both the
    // root and the sampling source.
    item.source = &fixture.context.get_component_manager().get_root_map();
    const std::wstring dump = build_failed_rendering_dump(fixture.context, fixture.storage, item);
    EXPECT_NE(dump.find(L"Root component: result\nSampling source component: result\n"), std::wstring::npos);
}

} // namespace
