// Failed renders and missing images in the rendering manager.
#include "RenderingManagerFixture.h"

#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/Controls/GrayscaleMapControlComponent.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Strings.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace RenderingManagerTesting;

namespace
{

TEST(RenderingManagerTest, FailedItemsGoBackAndAreDumpedToTheLog)
{
    ManagerFixture fixture(2, 0x100, 64, 16, 16);
    fixture.storage->fail_column = 48;
    testing::internal::CaptureStderr();
    fixture.manager->start_rendering();
    const bool settled = fixture.pump([&] {
        return fixture.manager->get_rendering_threads_counter() == 0 && fixture.storage->get_completed().size() == 3;
    });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(settled);
    ASSERT_FALSE(fixture.exceptions.empty());
    EXPECT_EQ(fixture.exceptions.front(), L"Probe failure.");
    // The failed item waits in the queue; the worker that failed got nothing more.
    ASSERT_EQ(fixture.storage->get_queue().size(), 1u);
    EXPECT_EQ(fixture.storage->get_queue().front().origin_x, 48);
    EXPECT_FALSE(fixture.manager->is_rendering_complete());
    EXPECT_EQ(fixture.total_starts(), fixture.reports);
    EXPECT_NE(log.find("[PVNLib::RenderingManager] Failed rendering block dump:\nBlock origin: 48;0\n"),
              std::string::npos);
    EXPECT_NE(log.find("Progressive pass: 0\n\n"), std::string::npos);
}

TEST(RenderingManagerTest, AcceptedWorkflowFailuresBecomeResultsWithoutDump)
{
    ManagerFixture fixture(1, 0x0, 64, 16, 16);
    fixture.storage->fail_column = 32;
    fixture.storage->workflow_failure = true;
    fixture.storage->accept_workflow = true;
    testing::internal::CaptureStderr();
    fixture.manager->start_rendering();
    const bool complete = fixture.pump_until_complete();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(complete);
    // The two failing blocks ended with their exception as payload and were dropped by the storage.
    EXPECT_EQ(fixture.storage->payloads, 2);
    EXPECT_EQ(fixture.storage->get_completed().size(), 2u);
    EXPECT_EQ(fixture.exceptions.size(), 2u);
    EXPECT_EQ(log.find("Failed rendering block dump"), std::string::npos);
}

// Taking an item's target may meet a cell another thread fills, before the render starts: the item comes back
// and renders later, with no failure told.
TEST(RenderingManagerTest, AnItemWhoseTargetIsBeingFilledElsewhereComesBackAndRenders)
{
    ManagerFixture fixture(1, 0x0, 64, 16, 16);
    fixture.storage->skip_column = 32;
    fixture.storage->skips = 2;
    fixture.manager->start_rendering();
    ASSERT_TRUE(fixture.pump_until_complete());
    EXPECT_TRUE(fixture.exceptions.empty());
    EXPECT_LE(fixture.storage->skips.load(), 0);
    EXPECT_EQ(fixture.storage->get_completed().size(), 4u);

    // The render's own stop met while a cache it reads is filled (a blur's input) is a stop, not a failure; the
    // stop of another context is still one.
    ManagerFixture stopped(1, 0x0, 64, 16, 16);
    stopped.storage->abort_column = 32;
    stopped.storage->aborts = 2;
    stopped.storage->abort_context = &stopped.manager->get_renderer().get_execution_context();
    stopped.manager->start_rendering();
    ASSERT_TRUE(stopped.pump_until_complete());
    EXPECT_TRUE(stopped.exceptions.empty());
    EXPECT_EQ(stopped.storage->get_completed().size(), 4u);

    ManagerFixture other(1, 0x0, 64, 16, 16);
    Zelk::Threading::ExecutionContext elsewhere;
    other.storage->abort_column = 32;
    other.storage->aborts = 1;
    other.storage->abort_context = &elsewhere;
    testing::internal::CaptureStderr();
    other.manager->start_rendering();
    other.pump([&] { return !other.exceptions.empty(); });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(other.exceptions.size(), 1u);
}

TEST(RenderingManagerTest, MissingImagesWithoutALoaderFailTheItem)
{
    ManagerFixture fixture(1, 0x0);
    RenderingStorage& storage = *fixture.storage;
    storage.get_next_item(RestartMode::restart, 0);
    const Item item = *storage.get_in_progress().begin();
    fixture.manager->get_environment().post_event(
        MissingInputImagesEvent(&fixture.manager->get_worker(0),
                                RenderingStartEvent(&fixture.manager->get_environment(), fixture.manager.get(),
                                                    &fixture.manager->get_renderer(), item),
                                {L"image"}));
    fixture.manager->get_environment().process_slave_pass(&fixture.master);
    ASSERT_EQ(fixture.exceptions.size(), 1u);
    EXPECT_EQ(fixture.exceptions[0],
              Zelk::Strings::format(L"Missing input images of queue item with origin (%i;%i) cannot be loaded "
                                    L"without an image loader (rendering manager %p).",
                                    item.origin_x, item.origin_y, static_cast<void*>(fixture.manager.get())));
    EXPECT_TRUE(storage.get_in_progress().empty());
    EXPECT_TRUE(storage.get_waiting_for_images().empty());
    EXPECT_EQ(storage.get_queue().size(), fixture.storage->size());
    storage.clear_queue();
}

TEST(RenderingManagerTest, PresetImageEventsOfTheCurrentGenerationReachTheSubscribers)
{
    ManagerFixture fixture(1, 0x0);
    RenderingManager& manager = *fixture.manager;
    std::vector<std::wstring> seen;
    struct Subscriber
    {
        std::vector<std::wstring>* seen;
        void process(const PresetImagesLoadingProcessEventArgs& arguments)
        {
            seen->push_back(Zelk::Strings::format(L"process %ls %ls %d/%d", arguments.image_id.c_str(),
                                                  arguments.image_file.c_str(), arguments.done, arguments.total));
        }
        void error(const PresetImagesLoadingErrorEventArgs& arguments)
        {
            seen->push_back(L"error " + arguments.image_id);
        }
        void limitation(const PresetImagesLoadingLimitationEventArgs& arguments)
        {
            seen->push_back(Zelk::Strings::format(L"limitation %d ", arguments.code) + arguments.image_id);
        }
        void complete(const PresetImagesLoadingCompleteEventArgs& arguments)
        {
            std::wstring text = Zelk::Strings::format(L"complete %u", static_cast<unsigned>(arguments.images.size()));
            for (const auto& [id, file] : arguments.images)
                text += L" " + id + L"=" + file;
            seen->push_back(text);
        }
    } subscriber{&seen};
    manager.m_preset_images_loading_process_event.subscribe(
        Zelk::Events::make_invoke_adapter(&subscriber, &Subscriber::process));
    manager.m_preset_images_loading_error_event.subscribe(
        Zelk::Events::make_invoke_adapter(&subscriber, &Subscriber::error));
    manager.m_preset_images_loading_limitation_event.subscribe(
        Zelk::Events::make_invoke_adapter(&subscriber, &Subscriber::limitation));
    manager.m_preset_images_loading_complete_event.subscribe(
        Zelk::Events::make_invoke_adapter(&subscriber, &Subscriber::complete));

    // Nothing to load: the completion comes at once.
    manager.request_images_loading(true);
    ASSERT_EQ(seen, (std::vector<std::wstring>{L"complete 0"}));

    auto dispatch = [&] { manager.get_environment().process_slave_pass(&fixture.master); };
    const int32_t old_generation = manager.get_generation();
    manager.unload_filter();
    fixture.map = nullptr; // went with the filter
    manager.create_blank_filter();
    ASSERT_NE(manager.get_generation(), old_generation);
    // Answers to older requests, and to other requesters, are dropped.
    manager.get_environment().post_event(FileProcessingCompleteEvent(&manager, old_generation, 0, true, {}));
    manager.get_environment().post_event(
        FileProcessingProcessEvent(&manager, old_generation, 0, 1, 2, L"old", L"/old.png"));
    manager.get_environment().post_event(
        FileProcessingCompleteEvent(fixture.storage.get(), manager.get_generation(), 0, true, {}));
    dispatch();
    EXPECT_EQ(seen.size(), 1u);

    manager.get_environment().post_event(
        FileProcessingProcessEvent(&manager, manager.get_generation(), 0, 1, 2, L"sky", L"/sky.png"));
    manager.get_environment().post_event(
        FileProcessingCompleteEvent(&manager, manager.get_generation(), 0, true, {}, {{L"sky", L"/sky.png"}}));
    dispatch();
    EXPECT_EQ(seen,
              (std::vector<std::wstring>{L"complete 0", L"process sky /sky.png 1/2", L"complete 1 sky=/sky.png"}));

    // An image that is not in the to-load list cannot be given up; the error event is then not raised.
    manager.get_environment().post_event(FileProcessingErrorEvent(
        &manager, manager.get_generation(), 0, Zelk::RuntimeError(L"unreadable"), L"sky", L"/sky.png"));
    expect_message<Zelk::ArgumentError>(dispatch, L"Image id 'sky' is not in current to-load list");
    // Nor can an image that the loading refused; the limitation event is then not raised either.
    manager.get_environment().post_event(
        FileProcessingLimitationEvent(&manager, manager.get_generation(), 0, 3, L"sky", L"/sky.png"));
    expect_message<Zelk::ArgumentError>(dispatch, L"Image id 'sky' is not in current to-load list");
    EXPECT_EQ(seen.size(), 3u);
}

// A worker's report of missing images on a parallel storage is refused; the item it reported is no longer
// counted in flight (else the manager would wait for it for ever) but goes back to the queue.
TEST(RenderingManagerTest, MissingImagesOnAParallelStorageAreRefusedAndTheItemIsNoLongerInFlight)
{
    ManagerFixture fixture(1, RenderingStorage::FLAG_PARALLEL_ITEMS);
    RenderingStorage& storage = *fixture.storage;
    fixture.map->hold = true;
    fixture.manager->start_rendering();
    ASSERT_TRUE(fixture.pump([&] { return fixture.map->held.load(); }));
    ASSERT_EQ(fixture.manager->get_rendering_threads_counter(), 1);
    const Item item = *storage.get_in_progress().begin();
    fixture.manager->get_environment().post_event(
        MissingInputImagesEvent(&fixture.manager->get_worker(0),
                                RenderingStartEvent(&fixture.manager->get_environment(), fixture.manager.get(),
                                                    &fixture.manager->get_renderer(), item),
                                {L"image"}));
    std::wstring refusal;
    try
    {
        fixture.manager->get_environment().process_slave_pass(&fixture.master);
    }
    catch (const Zelk::StateError& error)
    {
        refusal = error.get_message();
    }
    EXPECT_EQ(refusal, L"Unable to load missing images in the multithreading mode.");
    EXPECT_EQ(fixture.manager->get_rendering_threads_counter(), 0);
    EXPECT_TRUE(storage.get_in_progress().empty());
    EXPECT_TRUE(storage.get_waiting_for_images().empty());
    EXPECT_EQ(storage.get_queue().size(), fixture.storage->size());
}

// Items whose preset names an image that the loader refuses to load (its converter throws): each such item leaves
// the waiting set with the reason logged, the same worker takes the next item at once, and every item renders,
// without the image.
TEST(RenderingManagerTest, ItemsWhoseImagesTheLoaderRefusesRenderWithoutThemAndTheOthersGoOn)
{
    struct RefusingConverter : DataExchangeStorageBase::ImageIDConverter
    {
        std::wstring convert(const std::wstring& id) override
        {
            throw Zelk::RuntimeError(L"The image " + id + L" may not be used here.");
        }
    } converter;
    Zelk::OS::Environment master;
    Zelk::OS::Environment owner(&master);
    CacheStorage cache_storage(16u << 20, L"/tmp");
    auto loader = std::make_unique<DataExchangeStorage>(&owner, &cache_storage, &converter, false, 1.0);
    ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
    Serialization::DataItem curve_presets(L"CurvePresets");
    curve_presets.add_unique_item(L"Index");
    auto manager = std::make_unique<RenderingManager>(&master, nullptr, nullptr, static_cast<DataExchange*>(nullptr),
                                                      loader.get(), &curve_presets, 1, false, true);
    manager->create_blank_filter();
    RenderingSettings settings = manager->get_settings(false);
    settings.output_width = settings.output_height = 32;
    settings.size = 32;
    manager->set_settings(settings);
    ComponentManager& components = manager->get_component_manager();
    auto* map = dynamic_cast<ProbeMap*>(components.create_component(L"RenderingManagerProbeMap", L"probe"));
    // The root takes a grey map control that loads the image "photo"; the preset of every item says so.
    auto& grey =
        dynamic_cast<GrayscaleMapControlComponent&>(*components.create_component(L"GrayscaleMapControl", L"grey"));
    bool connected = false;
    for (ConnectionPoint* point : components.get_root_map().get_interface())
        if (!connected && point->is_visible() && !point->is_connected() && point->check_connection(&grey) == 0)
        {
            point->connect(&grey);
            connected = true;
        }
    ASSERT_TRUE(connected);
    MapControlImageSettings image = grey.get_image_settings();
    image.set_external_images_enabled(true);
    image.set_input_image(L"photo");
    grey.set_image_settings(image);
    Preset preset;
    LightingSettings lighting;
    components.store_preset(preset.get_controls(), lighting);
    preset.set_lighting(lighting);
    GridStorage storage(32, 32, 16, 0x0, map);
    storage.preset = &preset;
    manager->set_rendering_storage(&storage);

    testing::internal::CaptureStderr();
    manager->start_rendering();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!manager->is_rendering_complete() && std::chrono::steady_clock::now() < deadline)
        if (!manager->get_environment().process_slave_pass(&master))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(manager->is_rendering_complete());
    EXPECT_EQ(storage.get_completed().size(), storage.size());
    for (const Item& done : storage.get_completed())
        EXPECT_TRUE(done.images_requested);
    EXPECT_TRUE(storage.get_waiting_for_images().empty());
    // Each item's worker applied the preset again and gave the image up before it rendered.
    EXPECT_EQ(grey.get_image_settings().get_input_image(), L"");
    EXPECT_NE(log.find("[PVNLib::RenderingManager] Images not loaded: The image photo may not be used here."),
              std::string::npos)
        << log;

    manager->release();
    manager.reset();
    storage.release();
    loader->release();
    loader.reset();
    cache_storage.release();
    ComponentDefaults::remove_instance();
}

// A thumbnail of a preset of a filter that the hand-over loads: the filter's default preset needs an image that is
// not loaded, and the item's preset another. Only the preset's image is asked for, and the thumbnail renders
// after the answer.
TEST(RenderingManagerTest, AThumbnailPresetAsksForItsOwnImagesNotThoseOfTheDefaultPreset)
{
    struct RecordingConverter : DataExchangeStorageBase::ImageIDConverter
    {
        std::mutex mutex;
        std::set<std::wstring> asked;
        std::wstring convert(const std::wstring& id) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            asked.insert(id);
            return L"/nonexistent/parvane/" + id + L".png";
        }
    } converter;
    Zelk::OS::Environment master;
    Zelk::OS::Environment owner(&master);
    CacheStorage cache_storage(16u << 20, L"/tmp");
    auto loader = std::make_unique<DataExchangeStorage>(&owner, &cache_storage, &converter, false, 1.0);
    ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
    Serialization::DataItem curve_presets(L"CurvePresets");
    curve_presets.add_unique_item(L"Index");
    auto manager = std::make_unique<RenderingManager>(&master, nullptr, nullptr, static_cast<DataExchange*>(nullptr),
                                                      loader.get(), &curve_presets, 1, false, true);

    // The filter: a grey map control feeding the root, loading "default" in the default preset and "own" in the
    // second preset.
    manager->create_blank_filter();
    RenderingSettings settings = manager->get_settings(false);
    settings.output_width = settings.output_height = 32;
    settings.size = 32;
    manager->set_settings(settings);
    ComponentManager& components = manager->get_component_manager();
    auto& grey =
        dynamic_cast<GrayscaleMapControlComponent&>(*components.create_component(L"GrayscaleMapControl", L"grey"));
    bool connected = false;
    for (ConnectionPoint* point : components.get_root_map().get_interface())
        if (!connected && point->is_visible() && !point->is_connected() && point->check_connection(&grey) == 0)
        {
            point->connect(&grey);
            connected = true;
        }
    ASSERT_TRUE(connected);
    MapControlImageSettings external = grey.get_image_settings();
    external.set_external_images_enabled(true);
    grey.set_image_settings(external);
    auto filter_item = std::make_unique<Serialization::DataItem>(L"Filter");
    components.save(*filter_item);
    Serialization::DataItem& information = filter_item->add_unique_item(L"Information");
    information.add_parameter(Serialization::TYPE_ID, L"author").set_id(L"tester");
    information.add_parameter(Serialization::TYPE_STRING, L"name").set_string(Zelk::LocalizedString(L"images"));
    information.add_parameter(Serialization::TYPE_UNSIGNED, L"major_version").set_unsigned(1);
    information.add_parameter(Serialization::TYPE_UNSIGNED, L"minor_version").set_unsigned(0);
    Serialization::DataItem& presets = filter_item->add_unique_item(L"Presets");
    for (const wchar_t* image_id : {L"default", L"own"})
    {
        MapControlImageSettings image = grey.get_image_settings();
        image.set_input_image(image_id);
        grey.set_image_settings(image);
        Preset preset;
        manager->store_to_preset(preset);
        preset.store(image_id == std::wstring(L"default") ? presets.add_unique_item(L"DefaultPreset")
                                                          : presets.add_item(L"Preset"));
    }
    FilterInfo info;
    info.load_from_item(std::move(filter_item));
    ASSERT_EQ(info.get_presets_count(), 2u);

    GridStorage storage(32, 32, 32, 0x0, nullptr, 1);
    manager->set_rendering_storage(&storage);
    ASSERT_TRUE(storage.add_queue_item(0, 0, &info, nullptr, 0, &info.get_preset(1), 0));
    manager->start_rendering();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!manager->is_rendering_complete() && std::chrono::steady_clock::now() < deadline)
    {
        bool worked = manager->get_environment().process_slave_pass(&master);
        worked |= owner.process_slave_pass(&master);
        if (!worked)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(manager->is_rendering_complete());
    ASSERT_EQ(storage.get_completed().size(), 1u);
    EXPECT_TRUE(storage.get_completed().begin()->images_requested);
    {
        std::lock_guard<std::mutex> lock(converter.mutex);
        EXPECT_EQ(converter.asked, (std::set<std::wstring>{L"own"}));
    }

    manager->release();
    manager.reset();
    storage.release();
    loader->release();
    loader.reset();
    cache_storage.release();
    ComponentDefaults::remove_instance();
}

// The loader may answer before or after the other items finish, with a missing file or with an unexpected
// error: every case renders the parked item, without the image.
TEST(RenderingManagerTest, ParkedItemsComeBackWhenTheLoaderIsDone)
{
    for (const bool loader_last : {false, true})
    {
        // The manager's image store is a loader whose owner environment is processed on this thread too. With
        // the loader last the image is a named pipe, which reading refuses with an unexpected error (not a
        // regular file) that must answer the waiting item as well.
        const std::string fifo = "/tmp/parvane-parked-" + std::to_string(::getpid()) + ".png";
        ::unlink(fifo.c_str());
        if (loader_last)
        {
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        }
        struct MissingConverter : DataExchangeStorageBase::ImageIDConverter
        {
            std::wstring path;
            std::wstring convert(const std::wstring&) override { return path; }
        } converter;
        converter.path = loader_last ? Zelk::Strings::from_utf8(fifo) : L"/nonexistent/parvane/sky.png";
        Zelk::OS::Environment master;
        Zelk::OS::Environment owner(&master);
        CacheStorage cache_storage(16u << 20, L"/tmp");
        auto loader = std::make_unique<DataExchangeStorage>(&owner, &cache_storage, &converter, false, 1.0);
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        Serialization::DataItem curve_presets(L"CurvePresets");
        curve_presets.add_unique_item(L"Index");
        auto manager =
            std::make_unique<RenderingManager>(&master, nullptr, nullptr, static_cast<DataExchange*>(nullptr),
                                               loader.get(), &curve_presets, 1, false, true);
        manager->create_blank_filter();
        RenderingSettings settings = manager->get_settings(false);
        settings.output_width = settings.output_height = 32;
        settings.size = 32;
        manager->set_settings(settings);
        auto* map = dynamic_cast<ProbeMap*>(
            manager->get_component_manager().create_component(L"RenderingManagerProbeMap", L"probe"));
        GridStorage storage(32, 32, 16, 0x0, map);
        manager->set_rendering_storage(&storage);

        // A request of nobody's keeps the loader busy: the manager's request queues behind it and starts only
        // when the owner environment hears that the first one ended.
        loader->add_request(DataExchangeStorage::ImageRequest{{L"other"}, false, nullptr, nullptr, 0, 0});
        storage.get_next_item(RestartMode::restart, 0);
        const Item item = *storage.get_in_progress().begin();
        // With the loader last, the next item is held while a storage change is refused: the parked item still
        // belongs to the attached storage, and its answer must still be heard.
        map->hold = loader_last;
        manager->get_environment().post_event(MissingInputImagesEvent(
            &manager->get_worker(0),
            RenderingStartEvent(&manager->get_environment(), manager.get(), &manager->get_renderer(), item), {L"sky"}));
        const auto pump = [&](bool with_owner, const std::function<bool()>& done) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!done() && std::chrono::steady_clock::now() < deadline)
            {
                bool worked = manager->get_environment().process_slave_pass(&master);
                if (with_owner)
                    worked |= owner.process_slave_pass(&master);
                if (!worked)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            return done();
        };
        if (loader_last)
        {
            ASSERT_TRUE(pump(false, [&] { return map->held.load(); }));
            EXPECT_THROW(manager->set_rendering_storage(nullptr), Zelk::StateError);
            map->hold = false;
            // Every other item finishes while the parked one still waits: the render must not stop for it.
            EXPECT_TRUE(pump(false, [&] {
                return storage.get_completed().size() + 1 == storage.size() && storage.is_queue_empty() &&
                       storage.get_in_progress().empty();
            }));
            EXPECT_EQ(storage.get_waiting_for_images().size(), 1u);
            EXPECT_FALSE(manager->is_rendering_complete());
        }
        EXPECT_TRUE(pump(true, [&] { return manager->is_rendering_complete(); })) << loader_last;
        // The parked item rendered after the loading ended, with whatever images there were.
        EXPECT_EQ(storage.get_completed().size(), storage.size()) << loader_last;
        bool requested = false;
        for (const Item& done : storage.get_completed())
            if (done.origin_x == item.origin_x && done.origin_y == item.origin_y)
                requested = done.images_requested;
        EXPECT_TRUE(requested) << loader_last;

        manager->release();
        manager.reset();
        storage.release();
        loader->release();
        loader.reset();
        cache_storage.release();
        ComponentDefaults::remove_instance();
        ::unlink(fifo.c_str());
    }
}

} // namespace
