// Writes the factory library: the "System" folder that the program copies into a new user's library folder. It
// holds the version stamp "Version", every filter of the manifest as a library file "Library/Library_<id>-1.pvxml"
// with its English name, description and keywords, "LibraryStructure.xml" with the groups, categories, families
// and versions, and the 48 × 48 thumbnail of every filter in the "Thumbnails" cache, rendered on the built-in
// thumbnail images as the browser renders them, so that the first start shows thumbnails without rendering.
//
// Usage: pvn-make-factory-library manifest examples-filters-folder installation-folder [contact-sheet.png]
// The installation folder holds "Previews", "Environments" and "Resources" (with "CurvePresets.xml"); "System" is
// written into its "Resources", replacing an older one only once the new one is complete. The contact sheet shows
// every thumbnail with the manifest's order, for a person to look at.
#include "Application/Browser/ThumbnailSettings.h"
#include "Application/Documents/Rendering/FilterThumbnailsRenderingStorage.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeMap.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include "FactoryManifest.h"
#include "ResourceFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Zelk::Strings::format;

// The one version every factory filter has in its library file name.
constexpr std::int32_t FACTORY_VERSION = 1;

using namespace FactoryManifest;

void write_version_stamp(const fs::path& path)
{
    const PVNLib::Version& current = PVNLib::get_application_version();
    std::uint8_t bytes[8];
    const auto put = [&bytes](int offset, std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    };
    put(0, current.get_major());
    put(4, current.get_minor());
    Zelk::IO::replace_file_contents(path.wstring(), bytes, sizeof bytes);
}

// Each manifest entry as a library file with the manifest's texts.
std::vector<std::unique_ptr<PVNLib::LibraryFilterInfo>> write_library_files(const Manifest& manifest,
                                                                            const fs::path& examples,
                                                                            const fs::path& library)
{
    std::vector<std::unique_ptr<PVNLib::LibraryFilterInfo>> filters;
    for (const Entry& entry : manifest.entries)
    {
        PVNLib::FilterInfo filter;
        PVNLib::Version version;
        const std::wstring source = (examples / entry.file).wstring();
        if (filter.load(source, version) != PVNLib::FILTER_READ_OK)
            fail(format(L"Could not read the example filter \"%ls\": %ls", source.c_str(),
                        filter.get_read_error().c_str()));
        filter.set_localized_name(Zelk::LocalizedString(entry.name));
        filter.set_description(Zelk::LocalizedString(entry.description));
        filter.set_keywords(Zelk::LocalizedString(entry.keywords));
        filters.push_back(
            PVNLib::LibraryFilterInfo::save_as_library_file(filter, entry.id, FACTORY_VERSION, library.wstring()));
    }
    return filters;
}

void write_structure(const Manifest& manifest, const fs::path& system)
{
    PVNLib::LibraryStructure structure((system / "LibraryStructure.xml").wstring(), (system / "Library.xml").wstring());
    structure.load(std::wstring());
    for (const Group& group : manifest.groups)
    {
        PVNLib::LibraryStructure::Group record;
        record.m_name = Zelk::LocalizedString(group.name);
        record.m_id = group.id;
        record.m_filter_type = PVNLib::FilterType(group.type);
        record.m_order = group.order;
        structure.put_group(record);
    }
    for (const Category& category : manifest.categories)
    {
        PVNLib::LibraryStructure::Category record;
        record.m_name = Zelk::LocalizedString(category.name);
        record.m_id = category.id;
        record.m_group = category.group;
        structure.put_category(record);
    }
    const std::int32_t client = PVNLib::get_application_version().get_major();
    for (const Entry& entry : manifest.entries)
        structure.set_filter_info(entry.id, FACTORY_VERSION, client, Zelk::LocalizedString(entry.name), L"Parvane",
                                  entry.category);
    // Shipped filters are no news to the user.
    structure.mark_all_viewed();
    structure.save_structure();
}

// Renders the thumbnails one filter after the other, as the browser's thumbnail renderer does, and keeps each in
// the cache.
class ThumbnailRun
{
public:
    ThumbnailRun(Zelk::OS::Environment& environment, PVNLib::RenderingManager& manager,
                 PVNLib::FilterBinaryCache& cache)
        : m_environment(environment), m_manager(manager), m_cache(cache)
    {
    }

    void complete(PVNLib::RenderCompleteEventArgs& arguments)
    {
        if (arguments.result == 0 && arguments.item.filter != nullptr)
        {
            PVNLib::FilterInfo& filter = *arguments.item.filter;
            m_cache.set_filter_thumbnail(filter, PVN::compose_filter_thumbnail(*m_storage->get_block()), false);
            m_done.insert(&filter);
        }
        if (m_manager.is_rendering_complete())
            m_environment.stop();
    }

    void exception(PVNLib::RenderExceptionEventArgs& arguments)
    {
        m_errors.push_back(format(L"%ls: %ls", arguments.item.filter != nullptr ? arguments.item.filter->get_name().c_str() : L"?",
                                  arguments.exception.get_message().c_str()));
    }

    void run(PVN::FilterThumbnailsRenderingStorage& storage)
    {
        m_storage = &storage;
        m_manager.m_render_complete_event.subscribe(Zelk::Events::make_invoke_adapter(this, &ThumbnailRun::complete));
        m_manager.m_render_exception_event.subscribe(Zelk::Events::make_invoke_adapter(this, &ThumbnailRun::exception));
        try
        {
            m_manager.start_rendering();
            if (!m_manager.is_rendering_complete())
                m_environment.run();
        }
        catch (...)
        {
            m_manager.stop_rendering();
            throw;
        }
        m_manager.m_render_complete_event.subscribe(nullptr);
        m_manager.m_render_exception_event.subscribe(nullptr);
    }

    const std::set<PVNLib::FilterInfo*>& get_done() const { return m_done; }
    const std::vector<std::wstring>& get_errors() const { return m_errors; }

private:
    Zelk::OS::Environment& m_environment;
    PVNLib::RenderingManager& m_manager;
    PVNLib::FilterBinaryCache& m_cache;
    PVN::FilterThumbnailsRenderingStorage* m_storage = nullptr;
    std::set<PVNLib::FilterInfo*> m_done;
    std::vector<std::wstring> m_errors;
};

// Releases an engine object at the end of a scope, also while an exception unwinds.
template <class Object>
struct Released
{
    Object& object;
    ~Released()
    {
        try
        {
            if (object.get_release_count() == 0)
                object.release();
        }
        catch (...)
        {
        }
    }
};

void write_contact_sheet(const std::vector<std::unique_ptr<PVNLib::LibraryFilterInfo>>& filters,
                         PVNLib::FilterBinaryCache& cache, const fs::path& path)
{
    constexpr int columns = 16;
    constexpr int cell = PVN::FILTER_THUMBNAIL_SIZE + 4;
    const int rows = static_cast<int>((filters.size() + columns - 1) / columns);
    Zelk::Graphics::BitmapBGR_U8 sheet(columns * cell, rows * cell);
    for (int y = 0; y < sheet.get_height(); ++y)
        for (int x = 0; x < sheet.get_width(); ++x)
            for (auto& channel : sheet.get_row(y)[x].channels)
                channel = 64;
    for (std::size_t i = 0; i < filters.size(); ++i)
    {
        const PVNLib::FilterBinaryCache::Picture* picture = cache.get_filter_thumbnail(*filters[i]);
        if (picture == nullptr)
            continue;
        const int left = static_cast<int>(i % columns) * cell + 2;
        const int top = static_cast<int>(i / columns) * cell + 2;
        for (int y = 0; y < picture->get_height(); ++y)
            for (int x = 0; x < picture->get_width(); ++x)
                sheet.get_row(top + y)[left + x] = picture->get_row(y)[x];
    }
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::write_png(sheet, file, Zelk::Graphics::png_rgb, Zelk::Graphics::png_channel_8_bits,
                              Zelk::Graphics::png_compression_default);
    closer.close();
}

void make_factory_library(const fs::path& manifest_path, const fs::path& examples, const fs::path& installation,
                          const fs::path& contact_sheet)
{
    Manifest manifest = read_manifest(manifest_path);
    check_manifest(manifest, examples);

    const fs::path resources = installation / "Resources";
    const fs::path system = resources / "System";
    const fs::path partial = resources / "System.partial";
    // Folders the rendering needs and the library must not hold.
    const fs::path scratch = resources / "System.scratch";
    fs::remove_all(partial);
    fs::remove_all(scratch);
    fs::create_directories(partial);

    std::vector<std::unique_ptr<PVNLib::LibraryFilterInfo>> filters =
        write_library_files(manifest, examples, partial / "Library");
    write_structure(manifest, partial);

    // Components start from their built-in defaults: no user's defaults file is read or written.
    PVNLib::ComponentDefaults::install_instance(std::make_unique<PVNLib::ComponentDefaults>(std::wstring()));
    Zelk::OS::Environment environment;
    PVNLib::CacheStorage cache_storage(std::uint64_t(1) << 30, Zelk::IO::get_temp_directory());
    Released<PVNLib::CacheStorage> cache_storage_release{cache_storage};
    PVNCommon::Options options;
    Released<PVNCommon::Options> options_release{options};
    PVNLib::CurvePresetsCache curve_presets(resources.wstring());
    PVNLib::MainEnvironmentStorage environments((installation / "Environments").wstring(),
                                                (scratch / "Environments").wstring());
    Released<PVNLib::MainEnvironmentStorage> environments_release{environments};
    PVNLib::DataExchangeMap images;
    Released<PVNLib::DataExchangeMap> images_release{images};
    PVN::load_filter_thumbnail_images(images, installation.wstring(), &cache_storage, options.get_gamma());

    PVNLib::FilterBinaryCache cache((partial / "Thumbnails").wstring(), &cache_storage);
    Released<PVNLib::FilterBinaryCache> cache_release{cache};
    {
        // The renders are this program's whole work: its workers run at the build's own priority, not at the
        // lowest one the browser's thumbnails take, which a busy machine leaves almost no processor.
        PVNLib::RenderingManager manager(&environment, &cache_storage, &environments, &images, nullptr,
                                         &curve_presets.get_presets(), Zelk::OS::get_processor_count(), false, true);
        Released<PVNLib::RenderingManager> manager_release{manager};
        manager.set_settings(PVN::make_filter_thumbnail_settings(manager.get_settings(false), 1.0,
                                                                 options.get_enable_unsafe_script_execution(),
                                                                 options.get_lua_instructions_limit()));
        PVN::FilterThumbnailsRenderingStorage storage(nullptr);
        Released<PVN::FilterThumbnailsRenderingStorage> storage_release{storage};
        for (const auto& filter : filters)
            storage.add_filter(filter.get());
        manager.set_rendering_storage(&storage);
        ThumbnailRun run(environment, manager, cache);
        run.run(storage);
        manager.reset_rendering_storage();
        std::wstring missing;
        for (const auto& filter : filters)
            if (run.get_done().count(filter.get()) == 0)
                missing += L"\n  " + filter->get_name() + L" (" + filter->get_offline_id() + L")";
        for (const std::wstring& error : run.get_errors())
            missing += L"\n  " + error;
        if (!missing.empty())
            fail(L"No thumbnail for:" + missing);
    }
    if (!contact_sheet.empty())
        write_contact_sheet(filters, cache, contact_sheet);
    cache.release();

    write_version_stamp(partial / "Version");
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(partial))
        if (file.is_regular_file())
            make_resource_readable(file.path());
    fs::remove_all(scratch);
    fs::remove_all(system);
    fs::rename(partial, system);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5)
    {
        std::fprintf(stderr, "Usage: %s manifest examples-filters-folder installation-folder [contact-sheet.png]\n",
                     argv[0]);
        return 2;
    }
    try
    {
        make_factory_library(fs::path(argv[1]), fs::path(argv[2]), fs::path(argv[3]),
                             argc == 5 ? fs::path(argv[4]) : fs::path());
    }
    catch (const Zelk::Exception& error)
    {
        std::fprintf(stderr, "%ls\n", error.get_message().c_str());
        return 1;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
