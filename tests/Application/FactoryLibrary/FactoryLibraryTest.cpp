// The factory library as a new user meets it: the application object over a temporary home and the programs'
// folder of the build, the filter library built on its folders the way the browser builds it, so that the first
// load copies the shipped "System" folder.
#include "../ApplicationTestSupport.h"

#include "Application/Browser/ThumbnailSettings.h"
#include "Application/Documents/Rendering/FilterThumbnailsRenderingStorage.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeMap.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Search/FilterSearch.h"

#include "resources/tools/FactoryManifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace
{

using ParvaneApplicationTest::ApplicationFixture;
using BrowserStart = PVNLib::FilterSearch::SearchingStartEvent<PVNLib::FilterSearch::SearchTargetType::Browser>;
using BrowserComplete = PVNLib::FilterSearch::SearchCompleteEvent<PVNLib::FilterSearch::SearchTargetType::Browser>;

FactoryManifest::Manifest shipped_manifest()
{
    const std::filesystem::path source(PARVANE_RESOURCES_DIR);
    FactoryManifest::Manifest manifest = FactoryManifest::read_manifest(source / "FactoryLibrary" / "Manifest.txt");
    FactoryManifest::check_manifest(manifest, source.parent_path() / "examples" / "filters");
    return manifest;
}

class FactoryLibrary : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        const PVN::ProductFolders& folders = application->get_folders();
        storage = std::make_unique<PVNLib::FilterStorage>(
            application->get_environment(), folders.get_user_data_folder(), folders.get_resources_folder(),
            &application->get_cache_storage(), true);
        storage->create_roots();
        storage->load(true);
    }

    void TearDown() override
    {
        if (storage)
            storage->release();
        storage.reset();
        ApplicationFixture::TearDown();
    }

    // The library category of the id, searched under the groups of the library root.
    PVNLib::FilterCategoryLib* find_category(std::int32_t id) const
    {
        for (PVNLib::FilterCategory* group : storage->get_library_root()->get_subcategories())
            for (PVNLib::FilterCategory* category : group->get_subcategories())
            {
                auto* library = dynamic_cast<PVNLib::FilterCategoryLib*>(category);
                if (library != nullptr && library->get_library_id() == id)
                    return library;
            }
        return nullptr;
    }

    FactoryManifest::Manifest manifest = shipped_manifest();
    std::unique_ptr<PVNLib::FilterStorage> storage;
};

TEST_F(FactoryLibrary, EveryShippedFilterIsInItsCategoryWithItsThumbnailFromTheFirstStart)
{
    // The first start copied the factory "System" folder and reported no problem.
    PVNLib::Version problem_version;
    EXPECT_EQ(storage->get_problem(problem_version), 1) << Zelk::Strings::to_utf8(storage->get_problem_file_name());
    for (const char* copied : {"Version", "LibraryStructure.xml", "Library", "Thumbnails"})
        EXPECT_TRUE(std::filesystem::exists(home.data_folder() / "System" / copied)) << copied;

    const PVNLib::LibraryStructure& structure = storage->get_library_structure();
    for (const FactoryManifest::Group& group : manifest.groups)
    {
        const PVNLib::LibraryStructure::Group* loaded = structure.find_group(group.id);
        ASSERT_NE(loaded, nullptr) << group.id;
        EXPECT_EQ(loaded->m_name.get_value(), group.name);
        EXPECT_EQ(loaded->m_filter_type.get_id(), group.type);
    }
    std::map<std::int32_t, const FactoryManifest::Category*> categories;
    for (const FactoryManifest::Category& category : manifest.categories)
    {
        categories[category.id] = &category;
        const PVNLib::FilterCategoryLib* shown = find_category(category.id);
        ASSERT_NE(shown, nullptr) << category.folder;
        EXPECT_EQ(shown->get_name(), category.name);
    }

    EXPECT_EQ(storage->get_library_filters_count(), manifest.entries.size());
    for (const FactoryManifest::Entry& entry : manifest.entries)
    {
        SCOPED_TRACE(entry.file);
        PVNLib::LibraryFilterInfo* filter = storage->get_library_filter(entry.id);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->get_localized_name().get_value(), entry.name);
        EXPECT_EQ(filter->get_description().get_value(), entry.description);
        EXPECT_EQ(filter->get_keywords().get_value(), entry.keywords);
        const PVNLib::FilterCategoryLib* category = find_category(entry.category);
        ASSERT_NE(category, nullptr);
        EXPECT_TRUE(category->contains(filter, false));
        // Read from the shipped cache: the browser finds it there and renders nothing.
        const PVNLib::FilterBinaryCache::Picture* thumbnail =
            storage->get_library_thumbnails().get_filter_thumbnail(*filter);
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(thumbnail->get_width(), PVN::FILTER_THUMBNAIL_SIZE);
    }
}

TEST_F(FactoryLibrary, ShippedThumbnailsEqualThoseTheApplicationRenders)
{
    // A texture, an effect on the built-in picture, a partly transparent result over the checkerboard, a script and a
    // loop.
    const std::vector<std::int32_t> ids = {107, 1217, 1222, 904, 1501};
    PVNLib::DataExchangeMap images;
    PVN::load_filter_thumbnail_images(images, application->get_folders().get_application_folder(),
                                      &application->get_cache_storage(), application->get_options().get_gamma());
    std::unique_ptr<PVNLib::RenderingManager> manager = application->create_rendering_manager(images);
    const PVNCommon::Options& options = application->get_options();
    manager->set_settings(PVN::make_filter_thumbnail_settings(manager->get_settings(false), 1.0,
                                                              options.get_enable_unsafe_script_execution(),
                                                              options.get_lua_instructions_limit()));
    PVN::FilterThumbnailsRenderingStorage thumbnails(nullptr);
    for (std::int32_t id : ids)
    {
        // Library filters come from the cached information; the renderer needs their presets.
        PVNLib::ensure_filter_loaded(*storage->get_library_filter(id));
        ASSERT_TRUE(thumbnails.add_filter(storage->get_library_filter(id)));
    }
    manager->set_rendering_storage(&thumbnails);

    struct Listener
    {
        PVNLib::RenderingManager* manager;
        PVN::FilterThumbnailsRenderingStorage* storage;
        Zelk::OS::Environment* environment;
        std::map<PVNLib::FilterInfo*, std::unique_ptr<PVNLib::FilterBinaryCache::Picture>> rendered;
        std::vector<std::wstring> errors;
        void complete(const PVNLib::RenderCompleteEventArgs& arguments)
        {
            if (arguments.result == PVNLib::RenderResult::done)
                rendered[arguments.item.filter] = PVN::compose_filter_thumbnail(*storage->get_block());
            if (manager->is_rendering_complete())
                environment->stop();
        }
        void exception(const PVNLib::RenderExceptionEventArgs& arguments)
        {
            errors.push_back(arguments.exception.get_message());
        }
    } listener{manager.get(), &thumbnails, &application->get_environment(), {}, {}};
    manager->m_render_complete_event.subscribe(Zelk::Events::make_invoke_adapter(&listener, &Listener::complete));
    manager->m_render_exception_event.subscribe(Zelk::Events::make_invoke_adapter(&listener, &Listener::exception));
    manager->start_rendering();
    if (!manager->is_rendering_complete())
        application->get_environment().run();
    manager->reset_rendering_storage();
    thumbnails.release();
    manager->release();
    images.release();

    EXPECT_TRUE(listener.errors.empty()) << (listener.errors.empty() ? std::string()
                                                                     : Zelk::Strings::to_utf8(listener.errors[0]));
    for (std::int32_t id : ids)
    {
        SCOPED_TRACE(id);
        PVNLib::LibraryFilterInfo* filter = storage->get_library_filter(id);
        const PVNLib::FilterBinaryCache::Picture* shipped =
            storage->get_library_thumbnails().get_filter_thumbnail(*filter);
        ASSERT_NE(shipped, nullptr);
        ASSERT_EQ(listener.rendered.count(filter), 1u);
        const PVNLib::FilterBinaryCache::Picture& rendered = *listener.rendered[filter];
        int differing = 0;
        for (int y = 0; y < PVN::FILTER_THUMBNAIL_SIZE; ++y)
            for (int x = 0; x < PVN::FILTER_THUMBNAIL_SIZE; ++x)
                for (int c = 0; c < 3; ++c)
                    differing += shipped->get_row(y)[x].channels[c] != rendered.get_row(y)[x].channels[c];
        EXPECT_EQ(differing, 0);
    }
}

// The answers of the search index, collected on an environment of their own.
class SearchReplies
{
public:
    SearchReplies()
    {
        environment.add_handler(
            Zelk::OS::MethodEventHandler<BrowserComplete, SearchReplies>(&SearchReplies::on_complete, this));
        environment.start(1, "SearchReplies");
    }
    ~SearchReplies() { environment.stop(); }

    // The keys the index answers for the query, best first.
    std::vector<std::wstring> search(PVNLib::FilterSearch::FilterSearchIndexer& indexer, const std::wstring& query)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_answer.reset();
        lock.unlock();
        indexer.get_environment()->post_event(BrowserStart({query}, &environment, 0));
        lock.lock();
        if (!m_arrived.wait_for(lock, std::chrono::seconds(30), [&] { return m_answer.has_value(); }))
            return {L"<no answer>"};
        return *m_answer;
    }

    Zelk::OS::Environment environment;

private:
    bool on_complete(Zelk::OS::Environment&, const BrowserComplete& event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answer = event.get_results();
        m_arrived.notify_all();
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::optional<std::vector<std::wstring>> m_answer;
};

TEST_F(FactoryLibrary, TheSearchIndexFindsFactoryFiltersByNameAndKeyword)
{
    SearchReplies replies;
    {
        PVNLib::FilterSearch::FilterSearchIndexer indexer(&application->get_environment(), std::wstring(),
                                                          storage.get());
        indexer.synchronize();
        // Query, a library id the answer holds: by name, by a keyword only, by a word of the description.
        const std::vector<std::pair<std::wstring, std::wstring>> cases = {
            {L"herringbone", L"210"}, {L"cobblestones", L"112"}, {L"kaleidoscope", L"1304"},
            {L"negative", L"1217"},   {L"embers", L"604"},
        };
        for (const auto& [query, key] : cases)
        {
            const std::vector<std::wstring> keys = replies.search(indexer, query);
            EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end())
                << Zelk::Strings::to_utf8(query) << " answered " << keys.size() << " keys";
        }
        EXPECT_TRUE(replies.search(indexer, L"xylophone").empty());
    }
}

} // namespace
