// The services documents and projects need, over real engine objects: a user-interface environment on the test
// thread, a cache storage, default options and preferences, rendering managers of the engine with the curve
// presets of the repository, a private temporary folder removed afterwards, and message boxes answered from a
// script and recorded.
#pragma once

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/WorkFolder.h"
#include "Application/Documents/Views/NotifyInterfaces.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_IO/Utils.h"

#include <cstdlib>
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#ifndef PARVANE_RESOURCES_DIR
// Used when the build defines no path of its own; being relative, it resolves against the working
// directory the tests are started in.
#define PARVANE_RESOURCES_DIR L"resources"
#endif

namespace ParvaneTest
{

// The message of the framework exception a call raises, or "no error".
inline std::wstring message_of(const std::function<void()>& call)
{
    // Only the framework's exceptions are turned into a text; another type, such as
    // std::bad_alloc, passes through to the test.
    try
    {
        call();
    }
    catch (const Zelk::Exception& error)
    {
        return error.get_message();
    }
    return L"no error";
}

// Notices kept as records: the latest text, brush and close button of every message id shown.
class RecordingNotifyManager : public PVN::INotifyManager
{
public:
    class Message : public PVN::INotifyMessage
    {
    public:
        void set_text(const std::wstring& markup) override { text = markup; }
        void set_background_brush(std::int32_t value) override { brush = value; }
        void set_closable(bool value) override { closable = value; }
        Zelk::Graphics::Rect get_text_bounds() override { return {0, 0, 400, 40}; }
        std::wstring text;
        std::int32_t brush = 2001;
        bool closable = true;
        std::int32_t timeout = 0;
    };

    // The notice belongs to `messages`; the returned pointer is borrowed and dies with
    // remove_message, close_all_messages or release. Adding under an id twice keeps both notices,
    // and find then answers the second.
    PVN::INotifyMessage* add_message(const std::wstring& markup, const std::wstring& id, std::int32_t timeout) override
    {
        auto message = std::make_unique<Message>();
        message->text = markup;
        message->timeout = timeout;
        Message* added = message.get();
        messages[id].push_back(std::move(message));
        // Counts additions only, so removing or clearing notices does not lower it: two added and
        // one removed leave 2.
        ++added_count;
        return added;
    }
    PVN::INotifyMessage* find_message(const std::wstring& id) override { return find(id); }
    // Drops all notices of the id, not just the latest; an unknown id is no error.
    void remove_message(const std::wstring& id) override { messages.erase(id); }
    bool has_message(const std::wstring& id) override { return messages.count(id) != 0; }
    void close_all_messages() override { messages.clear(); }
    void release() override { messages.clear(); }

    // The latest notice of the id, or null.
    Message* find(const std::wstring& id)
    {
        // Looks up without operator[], which would insert an empty entry and make has_message
        // answer true for an id under which nothing was shown.
        const auto found = messages.find(id);
        return found == messages.end() || found->second.empty() ? nullptr : found->second.back().get();
    }

    // Held by pointer, so a Message handed out by add_message keeps its address when its vector
    // grows.
    std::map<std::wstring, std::vector<std::unique_ptr<Message>>> messages;
    int added_count = 0;
};

// Construction makes this object the installed services and destruction puts the former ones back,
// so instances must nest: the last made goes first. Rendering managers made with it borrow its
// members and have to be gone before it.
class DocumentTestServices : public PVN::DocumentServices
{
public:
    struct Message
    {
        std::wstring text;
        std::uint32_t button_set;
        std::int32_t icon_kind;
    };

    // Rendering managers get this many workers.
    explicit DocumentTestServices(std::uint32_t workers = 2) : m_workers(workers)
    {
        // An unset or empty TMPDIR falls back to /tmp. With TMPDIR=/var/tmp the pattern becomes
        // /var/tmp/parvane-documents-XXXXXX.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/parvane-documents-XXXXXX";
        // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated buffer
        // rather than the string's c_str().
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        if (::mkdtemp(buffer.data()) == nullptr)
            throw Zelk::StateError(L"No temporary folder for the test.");
        m_temp_folder = Zelk::IO::from_native_path(buffer.data());
        // 512ull << 20 is 536,870,912; the suffix makes the shift at least 64 bits wide.
        m_cache_storage = std::make_unique<PVNLib::CacheStorage>(512ull << 20, m_temp_folder);
        // The component defaults are installed as a shared instance outside this object, which is
        // why the destructor has to remove them.
        PVNLib::ComponentDefaults::install_instance(
            std::make_unique<PVNLib::ComponentDefaults>(m_temp_folder + L"/ComponentDefaults.xml"));
        m_curve_presets = std::make_unique<PVNLib::CurvePresetsCache>(PARVANE_RESOURCES_DIR);
        // Installing comes last: a constructor that throws earlier runs no destructor, and the
        // installed pointer would be left on a dead object.
        m_previous = PVN::DocumentServices::install(this);
    }

    ~DocumentTestServices() override
    {
        // The former services return first, so nothing reaches this object through the installed
        // pointer while its parts are released below.
        PVN::DocumentServices::install(m_previous);
        PVNLib::ComponentDefaults::remove_instance();
        m_cache_storage->release();
        m_options.release();
        m_preferences.release();
        // An exception must not leave a destructor, so a failed clean-up is swallowed and the
        // folder may stay behind.
        try
        {
            PVN::WorkFolder::clear(m_temp_folder);
            Zelk::IO::remove_directory(m_temp_folder);
        }
        catch (...)
        {
        }
    }

    Zelk::OS::Environment& get_environment() override { return m_environment; }
    PVNLib::CurvePresetsCache& get_curve_presets() { return *m_curve_presets; }
    PVNLib::CacheStorage* get_cache_storage() override { return m_cache_storage.get(); }
    const PVNCommon::Options& get_options() override { return m_options; }
    const PVNCommon::Preferences& get_preferences() override { return m_preferences; }
    std::wstring get_temp_folder() override { return m_temp_folder; }
    PVNLib::DataExchangeStorageBase::ImageIDConverter* get_image_id_converter() override { return &m_converter; }
    PVNLib::DataExchangeStorage* get_data_exchange_storage() override { return nullptr; }
    std::unique_ptr<PVNLib::RenderingManager> create_rendering_manager(PVNLib::DataExchange* data_exchange,
                                                                       PVNLib::DataExchangeStorageBase* storage,
                                                                       bool low_priority = false,
                                                                       bool reloadable = true) override
    {
        // The environment, cache storage and curve presets are passed by address and shared
        // between the managers; they must outlive each one made here.
        return std::make_unique<PVNLib::RenderingManager>(&m_environment, m_cache_storage.get(), nullptr, data_exchange,
                                                          storage, &m_curve_presets->get_presets(), m_workers,
                                                          low_priority, reloadable);
    }
    PVN::Document* get_active_document() override { return active_document; }
    PVNLib::DataExchange* get_data_exchange() override
    {
        return active_document != nullptr ? active_document->get_data_exchange() : nullptr;
    }
    PVN::XProject* get_project() override { return project; }
    void clear_export_run_flags() override
    {
        // Walks the documents a test has registered; one missing from the list keeps its export
        // flag. The pointers are not checked, so a document must be taken out of the list before
        // it is destroyed.
        for (PVN::Document* document : documents)
            document->set_in_export_run(false);
    }
    PVNLib::FilterStorageBase* get_filter_storage() override { return filter_storage; }
    std::wstring get_resource_path(const std::wstring& relative) override
    {
        return Zelk::IO::combine_path(resource_folder, relative);
    }
    std::uint32_t show_message_box(const std::wstring& message, std::uint32_t button_set, std::int32_t icon_kind,
                                   std::int32_t) override
    {
        // Recorded before an answer is chosen, so a box is kept even once the script has run out.
        // With answers {6, 7}, three boxes return 6, 7 and then 1.
        messages.push_back({message, button_set, icon_kind});
        if (answers.empty())
            return 1;
        const std::uint32_t answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void open_download_page() override { ++download_pages_opened; }
    std::wstring get_image_display_name(const std::wstring& image_id) override
    {
        return Zelk::IO::get_file_name(image_id);
    }
    bool get_block_color(const PVNLib::RenderingBlock&, std::int32_t, std::int32_t, double*) override { return false; }
    std::unique_ptr<PVN::INotifyManager> create_notify_manager(Controls::Control*, double, double) override
    {
        auto manager = std::make_unique<RecordingNotifyManager>();
        notify_managers.push_back(manager.get());
        return manager;
    }
    std::uint16_t get_major_version() override { return 10; }
    std::uint16_t get_minor_version() override { return 8; }

    PVNCommon::Options& options() { return m_options; }
    const std::wstring& temp_folder() const { return m_temp_folder; }

    // Set from outside and not owned; while these pointers are null, the matching getters answer
    // null.
    PVN::Document* active_document = nullptr;
    PVN::XProject* project = nullptr;
    PVNLib::FilterStorageBase* filter_storage = nullptr;
    std::vector<PVN::Document*> documents;
    std::vector<Message> messages;
    std::deque<std::uint32_t> answers;
    int download_pages_opened = 0;
    // A test can point this elsewhere to change what get_resource_path answers; the curve presets
    // are built from the fixed directory and do not follow it.
    std::wstring resource_folder = PARVANE_RESOURCES_DIR;
    // Every notify manager made, in order (owned by their views).
    std::vector<RecordingNotifyManager*> notify_managers;

private:
    class Converter : public PVNLib::DataExchangeStorageBase::ImageIDConverter
    {
    public:
        std::wstring convert(const std::wstring& id) override { return id; }
    };

    std::uint32_t m_workers;
    std::wstring m_temp_folder;
    Zelk::OS::Environment m_environment;
    std::unique_ptr<PVNLib::CacheStorage> m_cache_storage;
    std::unique_ptr<PVNLib::CurvePresetsCache> m_curve_presets;
    PVNCommon::Options m_options;
    PVNCommon::Preferences m_preferences;
    Converter m_converter;
    PVN::DocumentServices* m_previous = nullptr;
};

} // namespace ParvaneTest
