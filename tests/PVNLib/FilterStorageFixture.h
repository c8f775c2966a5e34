// A filter storage on a scratch library folder, with its shown messages collected, and small helpers that
// make filters and plain folder categories for the tree tests.
#pragma once

#include "StorageTestFolder.h"

#include "PVNLib/CacheStorage.h"
#include "PVNLib/FilterCategory.h"
#include "PVNLib/FilterInfo.h"
#include "PVNLib/FilterStorage.h"
#include "PVNLib/Serialization.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Events.h"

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
    // Adds itself to the parent, so a test builds a tree just by constructing categories from the
    // top down. With a null parent the category stands alone.
    TestFolderCategory(PVNLib::FilterStorageBase* storage, const std::wstring& name, PVNLib::FilterCategory* parent,
                       const std::wstring& path = std::wstring())
        : PVNLib::FilterCategory(storage, name, parent, path)
    {
        if (parent != nullptr)
            parent->add_subcategory(this);
    }
    uint32_t get_type() const override { return PVNLib::CATEGORY_USER; }
    // Writes kind, name and path as three separate id parameters, so that the reference describes
    // the folder and not its contents.
    void store_reference(PVNLib::Serialization::DataItem& item) const override
    {
        item.add_parameter(PVNLib::Serialization::TYPE_ID, L"category_kind").set_id(L"user");
        item.add_parameter(PVNLib::Serialization::TYPE_ID, L"category_name").set_id(get_name());
        item.add_parameter(PVNLib::Serialization::TYPE_ID, L"category_path").set_id(get_path());
    }
};

// Makes a filter in memory and hands it to the caller, who owns it. Without an author argument the
// author is set to an empty text.
inline std::unique_ptr<PVNLib::FilterInfo> make_named_filter(const std::wstring& name,
                                                             const std::wstring& author = std::wstring())
{
    std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::create();
    filter->set_localized_name(Zelk::LocalizedString(name));
    filter->set_author(author);
    return filter;
}

// Keeps the shown messages in order, so a test finds the latest one with messages.back().
class MessageLog
{
public:
    void on_message(const PVNLib::ShowMessageEventArgs& arguments) { messages.push_back(arguments.get_message()); }
    std::vector<std::wstring> messages;
};

struct StorageFixture
{
    // The initializers follow the order of the members: folder, environment and cache exist before
    // the storage that is built from them, so keep the storage declared last.
    explicit StorageFixture(const std::wstring& factory = std::wstring(), bool defer_roots = false)
        : cache_storage(1u << 24, std::filesystem::temp_directory_path().wstring()),
          storage(std::make_unique<PVNLib::FilterStorage>(environment, folder.path(), factory, &cache_storage,
                                                          defer_roots))
    {
        // The handler points to log, which is declared before the storage and therefore outlives
        // it.
        storage->get_show_message_event().bind(Zelk::Events::make_invoke_adapter(&log, &MessageLog::on_message));
    }
    ~StorageFixture()
    {
        // A test may have given up the storage itself, hence the check. The cache is released last
        // because the storage holds a pointer to it.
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

} // namespace ParvaneTests
