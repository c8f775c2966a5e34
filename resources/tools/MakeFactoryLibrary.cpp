// Writes the factory library: the "System" folder that the program copies into a new user's library folder. It
// holds the version stamp "Version", every filter of the manifest as a library file "Library/Library_<id>-1.pvxml"
// with its English name, description and keywords, "LibraryStructure.xml" with the groups, categories, families
// and versions, and the 48 × 48 thumbnail of every filter in the "Thumbnails" cache, rendered on the built-in
// thumbnail images as the browser renders them, so that the first start shows thumbnails without rendering.
//
// Usage: pvn-make-factory-library manifest examples-filters-folder installation-folder [contact-sheet.png
//        [presets-folder]]
// The installation folder holds "Previews", "Environments" and "Resources" (with "CurvePresets.xml"); "System" is
// written into its "Resources", replacing an older one only once the new one is complete. The contact sheet shows
// every thumbnail with the manifest's order, for a person to look at; beside it "<sheet>-presets.png" shows each
// filter's default and presets in a strip. The presets folder gets the strip of each filter as
// "<family>/<file name>.png" and "presets.txt", a line per filter: its file, its name, its controls' names and its
// presets' names, tab-separated (the names joined by ", "), for the gallery.
#include "Application/Browser/ThumbnailSettings.h"
#include "Application/Documents/Rendering/FilterThumbnailsRenderingStorage.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Version.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeMap.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Filters/Preset.h"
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

#include <algorithm>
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

using Picture = PVNLib::FilterBinaryCache::Picture;

// Renders the thumbnails one filter after the other, as the browser's thumbnail renderer does, and keeps each
// filter's picture.
class ThumbnailRun
{
public:
    ThumbnailRun(Zelk::OS::Environment& environment, PVNLib::RenderingManager& manager)
        : m_environment(environment), m_manager(manager)
    {
    }

    void complete(const PVNLib::RenderCompleteEventArgs& arguments)
    {
        if (arguments.result == PVNLib::RenderResult::done && arguments.item.filter != nullptr)
            m_pictures[arguments.item.filter] = PVN::compose_filter_thumbnail(*m_storage->get_block());
        if (m_manager.is_rendering_complete())
            m_environment.stop();
    }

    void exception(const PVNLib::RenderExceptionEventArgs& arguments)
    {
        m_errors.push_back(format(L"%ls: %ls",
                                  arguments.item.filter != nullptr ? arguments.item.filter->get_name().c_str() : L"?",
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

    std::map<PVNLib::FilterInfo*, std::unique_ptr<Picture>>& get_pictures() { return m_pictures; }
    const std::vector<std::wstring>& get_errors() const { return m_errors; }

private:
    Zelk::OS::Environment& m_environment;
    PVNLib::RenderingManager& m_manager;
    PVN::FilterThumbnailsRenderingStorage* m_storage = nullptr;
    std::map<PVNLib::FilterInfo*, std::unique_ptr<Picture>> m_pictures;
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

// A grey sheet with thumbnails in the cells of a grid, each cell a thumbnail and its margin.
class Sheet
{
public:
    static constexpr int CELL = PVN::FILTER_THUMBNAIL_SIZE + 4;

    Sheet(int columns, int rows) : m_bitmap(columns * CELL, rows * CELL)
    {
        for (int y = 0; y < m_bitmap.get_height(); ++y)
            for (int x = 0; x < m_bitmap.get_width(); ++x)
                for (auto& channel : m_bitmap.get_row(y)[x].channels)
                    channel = 64;
    }

    void put(int column, int row, const Picture& picture)
    {
        const int left = column * CELL + 2;
        const int top = row * CELL + 2;
        for (int y = 0; y < picture.get_height(); ++y)
            for (int x = 0; x < picture.get_width(); ++x)
                m_bitmap.get_row(top + y)[left + x] = picture.get_row(y)[x];
    }

    void write(const fs::path& path)
    {
        Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
        Zelk::IO::StreamCloser closer(file);
        Zelk::Graphics::write_png(m_bitmap, file, Zelk::Graphics::png_rgb, Zelk::Graphics::png_channel_8_bits,
                                  Zelk::Graphics::png_compression_default);
        closer.close();
    }

private:
    Zelk::Graphics::BitmapBGR_U8 m_bitmap;
};

// What the renders need, made once.
struct Rendering
{
    Zelk::OS::Environment& environment;
    PVNLib::CacheStorage& cache_storage;
    PVNLib::MainEnvironmentStorage& environments;
    PVNLib::DataExchangeMap& images;
    PVNLib::CurvePresetsCache& curve_presets;
    PVNCommon::Options& options;
};

// The thumbnail of every filter, as the browser renders it; fails naming the filters without one.
std::map<PVNLib::FilterInfo*, std::unique_ptr<Picture>> render_thumbnails(
    Rendering& rendering, const std::vector<PVNLib::FilterInfo*>& filters)
{
    // The renders are this program's whole work: its workers run at the build's own priority, not at the
    // lowest one the browser's thumbnails take, which a busy machine leaves almost no processor.
    PVNLib::RenderingManager manager(&rendering.environment, &rendering.cache_storage, &rendering.environments,
                                     &rendering.images, nullptr, &rendering.curve_presets.get_presets(),
                                     Zelk::OS::get_processor_count(), false, true);
    Released<PVNLib::RenderingManager> manager_release{manager};
    manager.set_settings(PVN::make_filter_thumbnail_settings(manager.get_settings(false), 1.0,
                                                             rendering.options.get_enable_unsafe_script_execution(),
                                                             rendering.options.get_lua_instructions_limit()));
    PVN::FilterThumbnailsRenderingStorage storage(nullptr);
    Released<PVN::FilterThumbnailsRenderingStorage> storage_release{storage};
    for (PVNLib::FilterInfo* filter : filters)
        storage.add_filter(filter);
    manager.set_rendering_storage(&storage);
    ThumbnailRun run(rendering.environment, manager);
    run.run(storage);
    manager.reset_rendering_storage();
    std::wstring missing;
    for (PVNLib::FilterInfo* filter : filters)
        if (run.get_pictures().count(filter) == 0)
            missing += L"\n  " + filter->get_name() + L" (" + filter->get_offline_id() + L")";
    for (const std::wstring& error : run.get_errors())
        missing += L"\n  " + error;
    if (!missing.empty())
        fail(L"No thumbnail for:" + missing);
    return std::move(run.get_pictures());
}

// The names of the filter's controls, in its controls order, joined by ", ".
std::wstring control_names(PVNLib::FilterInfo& filter)
{
    std::map<std::wstring, std::wstring> names;
    PVNLib::Serialization::for_each_child(
        filter.get_data_item().get_item(L"Components"), [&](const PVNLib::Serialization::DataItem& item) {
            const std::wstring& kind = item.get_name();
            if (kind.size() > 7 && kind.compare(kind.size() - 7, 7, L"Control") == 0 && item.has_item(L"Name"))
                names[item.get_parameter(L"id").get_id()] =
                    item.get_item(L"Name").get_parameter(L"value").get_string().get_value();
        });
    std::wstring text;
    for (const std::wstring& id : filter.get_controls_order())
        if (names.count(id) != 0)
            text += (text.empty() ? L"" : L", ") + names[id];
    return text;
}

void write_text(const fs::path& path, const std::string& text)
{
    Zelk::IO::replace_file_contents(path.wstring(), text.data(), text.size());
}

// Each filter's default and its presets in a strip: the strips four to a row in the presets sheet, and, with a
// presets folder, each in a file of its own beside a list of the controls and presets.
void write_preset_strips(Rendering& rendering, const Manifest& manifest,
                         const std::vector<std::unique_ptr<PVNLib::LibraryFilterInfo>>& filters,
                         PVNLib::FilterBinaryCache& cache, const fs::path& sheet_path, const fs::path& folder)
{
    std::vector<std::unique_ptr<PVNLib::FilterInfo>> copies;
    std::vector<PVNLib::FilterInfo*> list;
    std::size_t longest = 1;
    for (const auto& filter : filters)
    {
        for (std::uint32_t number = 1; number < filter->get_presets_count(); ++number)
        {
            copies.push_back(PVNLib::clone_filter_info(*filter));
            copies.back()->get_default_preset() = filter->get_preset(number);
            list.push_back(copies.back().get());
        }
        longest = std::max<std::size_t>(longest, filter->get_presets_count());
    }
    std::map<PVNLib::FilterInfo*, std::unique_ptr<Picture>> pictures = render_thumbnails(rendering, list);
    constexpr int STRIPS_ACROSS = 4;
    const int columns = static_cast<int>(longest);
    Sheet sheet(STRIPS_ACROSS * columns, static_cast<int>((filters.size() + STRIPS_ACROSS - 1) / STRIPS_ACROSS));
    std::string listing;
    std::size_t copy = 0;
    for (std::size_t i = 0; i < filters.size(); ++i)
    {
        PVNLib::FilterInfo& filter = *filters[i];
        const uint32_t count = filter.get_presets_count();
        Sheet strip(static_cast<int>(count), 1);
        std::wstring preset_names;
        for (std::uint32_t number = 0; number < count; ++number)
        {
            const Picture* picture =
                number == 0 ? cache.get_filter_thumbnail(filter) : pictures.at(copies[copy++].get()).get();
            sheet.put(static_cast<int>(i % STRIPS_ACROSS) * columns + static_cast<int>(number),
                      static_cast<int>(i / STRIPS_ACROSS), *picture);
            strip.put(static_cast<int>(number), 0, *picture);
            if (number > 0)
                preset_names += (number > 1 ? L", " : L"") + filter.get_preset(number).get_notes();
        }
        if (folder.empty())
            continue;
        const fs::path file = manifest.entries[i].file;
        fs::create_directories(folder / file.parent_path());
        strip.write((folder / file).replace_extension(".png"));
        listing += manifest.entries[i].file + "\t" + Zelk::Strings::to_utf8(manifest.entries[i].name) + "\t" +
                   Zelk::Strings::to_utf8(control_names(filter)) + "\t" + Zelk::Strings::to_utf8(preset_names) + "\n";
    }
    sheet.write(sheet_path);
    if (!folder.empty())
        write_text(folder / "presets.txt", listing);
}

void make_factory_library(const fs::path& manifest_path, const fs::path& examples, const fs::path& installation,
                          const fs::path& contact_sheet, const fs::path& presets_folder)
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
    Rendering rendering{environment, cache_storage, environments, images, curve_presets, options};

    PVNLib::FilterBinaryCache cache((partial / "Thumbnails").wstring(), &cache_storage);
    Released<PVNLib::FilterBinaryCache> cache_release{cache};
    std::vector<PVNLib::FilterInfo*> list;
    for (const auto& filter : filters)
        list.push_back(filter.get());
    for (auto& [filter, picture] : render_thumbnails(rendering, list))
        cache.set_filter_thumbnail(*filter, std::move(picture), false);
    if (!contact_sheet.empty())
    {
        constexpr int COLUMNS = 16;
        Sheet sheet(COLUMNS, static_cast<int>((filters.size() + COLUMNS - 1) / COLUMNS));
        for (std::size_t i = 0; i < filters.size(); ++i)
            sheet.put(static_cast<int>(i % COLUMNS), static_cast<int>(i / COLUMNS),
                      *cache.get_filter_thumbnail(*filters[i]));
        sheet.write(contact_sheet);
        fs::path presets_sheet = contact_sheet;
        presets_sheet.replace_filename(contact_sheet.stem().string() + "-presets.png");
        write_preset_strips(rendering, manifest, filters, cache, presets_sheet, presets_folder);
    }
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
    if (argc < 4 || argc > 6)
    {
        std::fprintf(
            stderr,
            "Usage: %s manifest examples-filters-folder installation-folder [contact-sheet.png [presets-folder]]\n",
            argv[0]);
        return 2;
    }
    return run_tool("Making the factory library", [&]() -> int {
        make_factory_library(fs::path(argv[1]), fs::path(argv[2]), fs::path(argv[3]),
                             argc >= 5 ? fs::path(argv[4]) : fs::path(), argc == 6 ? fs::path(argv[5]) : fs::path());
        return 0;
    });
}
