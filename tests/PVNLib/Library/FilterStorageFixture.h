// A filter storage on a scratch library folder, with its shown messages collected, and small helpers that
// make filters and plain folder categories for the tree tests.
#pragma once

#include "../Filters/StorageTestFolder.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Events.h"
#include "Zelk_IO/Utils.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ParvaneTests
{

// A category with a folder path, standing in for the folder categories of the custom filters.
class TestFolderCategory : public PVNLib::FilterCategory
{
public:
    // A test only has to construct the category: the constructor adds it to a parent that is not
    // null, and a null parent leaves it on its own.
    TestFolderCategory(PVNLib::FilterStorageBase* storage, const std::wstring& name, PVNLib::FilterCategory* parent,
                       const std::wstring& path = std::wstring(), uint32_t type = PVNLib::CATEGORY_USER)
        : PVNLib::FilterCategory(storage, name, parent, path), m_type(type)
    {
        // By now m_type is set, so a parent that asks for get_type() during this call gets the
        // final value.
        if (parent != nullptr)
            parent->add_subcategory(this);
    }
    uint32_t get_type() const override { return m_type; }
    void store_reference(PVNLib::Serialization::DataItem& item) const override
    {
        // The kind is "user" whatever type the constructor was given; name and path tell the
        // categories apart.
        item.add_parameter(PVNLib::Serialization::TYPE_ID, L"category_kind").set_id(L"user");
        item.add_parameter(PVNLib::Serialization::TYPE_ID, L"category_name").set_id(get_name());
        item.add_parameter(PVNLib::Serialization::TYPE_ID, L"category_path").set_id(get_path());
    }

private:
    uint32_t m_type;
};

// For the name "Oak" the filter gets the path /nowhere/Oak.pvxml and the offline id "Custom
// Filters_Oak". Two filters made with the same name therefore share their id. The caller owns the
// result.
inline std::unique_ptr<PVNLib::FilterInfo> make_named_filter(const std::wstring& name,
                                                             const std::wstring& author = std::wstring())
{
    // Bound to a file that need not exist, so that the filter has an offline id.
    auto filter = std::make_unique<PVNLib::FilterInfo>();
    // The cached info is empty, so name and author are set after this call, not before it.
    filter->init_from_cached_info(L"/nowhere/" + name + L".pvxml", PVNLib::CachedFilterInfo(), false);
    filter->set_localized_name(Zelk::LocalizedString(name));
    filter->set_author(author);
    filter->set_offline_id(L"Custom Filters_" + name);
    return filter;
}

class MessageLog
{
public:
    void on_message(const PVNLib::ShowMessageEventArgs& arguments) { messages.push_back(arguments.get_message()); }
    std::vector<std::wstring> messages;
};

// The storage is built from the folder, the environment and the cache storage, so it is declared
// after them: members are constructed in the order of declaration and destroyed in reverse.
struct StorageFixture
{
    explicit StorageFixture(const std::wstring& factory = std::wstring(), bool defer_roots = false)
        : cache_storage(1u << 24, std::filesystem::temp_directory_path().wstring()),
          storage(
              std::make_unique<PVNLib::FilterStorage>(environment, folder.path(), factory, &cache_storage, defer_roots))
    {
        // The log is bound once the storage exists, so a message shown while the storage is being
        // constructed is not collected.
        storage->get_show_message_event().bind(Zelk::Events::make_invoke_adapter(&log, &MessageLog::on_message));
    }
    ~StorageFixture()
    {
        // A test may have reset the storage already, hence the check. The storage goes before the
        // cache storage is released, because it was given a pointer to it.
        if (storage)
            storage->release();
        storage.reset();
        cache_storage.release();
    }

    StorageTestFolder folder;
    Zelk::OS::Environment environment;
    PVNLib::CacheStorage cache_storage;
    MessageLog log;
    std::unique_ptr<PVNLib::FilterStorage> storage;
};

// A library folder whose structure has the group "Texture Filters" (id 2) with the category "Wood" (id 10)
// listing filter 5 version 1 and filter 6 versions 2 and 10.
struct LibraryFolder
{
    LibraryFolder()
    {
        PVNLib::LibraryStructure structure(folder.file(L"System/LibraryStructure.xml"),
                                           folder.file(L"System/Library.xml"));
        structure.put_group({Zelk::LocalizedString(L"Texture Filters"), 2, PVNLib::FilterType(2), 1});
        // The last value is the id of the group the category belongs to, here 2 for "Texture
        // Filters".
        structure.put_category({Zelk::LocalizedString(L"Wood"), 10, 2});
        // The call begins with filter id and version and ends with the category id: 5, 1 and 10
        // put "Bark" into "Wood".
        structure.set_filter_info(5, 1, 10, Zelk::LocalizedString(L"Bark"), L"ann", 10);
        structure.set_filter_info(6, 2, 10, Zelk::LocalizedString(L"Old"), L"bob", 10);
        structure.set_filter_info(6, 10, 10, Zelk::LocalizedString(L"New"), L"bob", 10);
        // This makes System, where both saves below write, and System/Library, where add_filter
        // puts its files.
        std::filesystem::create_directories(std::filesystem::path(folder.file(L"System/Library")));
        structure.save_structure();
        structure.save_library();
    }

    // Saves a copy of the minimal filter under the given id and version and returns its path: 5
    // and 1 give Library_5-1.pvxml. The structure is not changed, so the constructor's entries
    // decide which ids it knows.
    std::wstring add_filter(int32_t id, int32_t version)
    {
        PVNLib::FilterInfo source;
        PVNLib::Version file_version;
        source.load(MINIMAL_FILTER_PATH, file_version);
        PVNLib::LibraryFilterInfo::save_as_library_file(source, id, version, library());
        return Zelk::IO::combine_path(library(), PVNLib::LibraryFilterInfo::make_offline_id(id, version) + L".pvxml");
    }
    std::wstring library() const { return folder.file(L"System/Library"); }

    StorageTestFolder folder;
};

// A storage loaded from a library folder.
struct LoadedStorage
{
    // Takes the top folder, the one that holds System, and not what library() returns. The load
    // runs in here, so filters it should find have to be added before.
    explicit LoadedStorage(const std::wstring& library_folder)
        : cache_storage(1u << 24, std::filesystem::temp_directory_path().wstring()),
          storage(environment, library_folder, L"", &cache_storage, false)
    {
        storage.load(true);
    }
    ~LoadedStorage()
    {
        storage.release();
        cache_storage.release();
    }

    Zelk::OS::Environment environment;
    PVNLib::CacheStorage cache_storage;
    PVNLib::FilterStorage storage;
};

} // namespace ParvaneTests
