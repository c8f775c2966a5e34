// The SOAP client of the online filter library: one call per web service operation over one kept-alive
// TLS connection, responses checked and turned into the engine's records, bitmaps and streams, and every
// failure thrown as a DownloadStorageError with a fixed message.
#pragma once

#include "PVNLib/Core/Version.h"
#include "PVNLib/Online/FilterSubmissionParameters.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/MemoryStream.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct soap;
struct addrinfo;

namespace PVNLib
{

class FilterInfo;
class LibraryStructure;

// A failed call of the library service or a response that cannot be used. The connection flag marks a
// service that could not be reached or a connection that broke.
class DownloadStorageError : public Zelk::RuntimeError
{
public:
    // The message is the operation's fixed failure text.
    explicit DownloadStorageError(const std::wstring& message, bool connection_error = false)
        : Zelk::RuntimeError(message), m_connection_error(connection_error)
    {
    }

    bool is_connection_error() const { return m_connection_error; }

    DownloadStorageError* clone() const override { return new DownloadStorageError(*this); }
    [[noreturn]] void raise() const override { throw DownloadStorageError(*this); }

private:
    bool m_connection_error;
};

// One filter of a library account as the service lists it.
struct UserFilterInfo
{
    std::int32_t family_id = 0;
    std::int32_t version = 0;
    FilterType filter_type = FilterType::make_unchecked(0);
    std::int32_t client_major = 0;
    std::int32_t client_minor = 0;
    bool update_present = false;
};

// Opens a log file of the library client in the temporary folder for writing, emptied: never through a
// symbolic link, created readable by the user alone, and only when the file is a regular file of this
// user. Null when it cannot be opened safely.
std::FILE* open_library_log(const std::wstring& name);

class LibraryServiceClient : public Zelk::Features::NonCopyable
{
public:
    using SoapCreatedCallback = void (*)(void* argument);
    using Bitmap = Zelk::Graphics::BitmapBGR_U8;
    using FilterVersions = std::vector<std::pair<std::int32_t, std::int32_t>>;
    // Resolves a host name as ::getaddrinfo does; the addresses it gives are freed with ::freeaddrinfo.
    using NameResolver = int (*)(const char* host, const char* service, const struct addrinfo* hints,
                                 struct addrinfo** addresses);

    // The time one call may take, from its connection to the last byte of its answer, whatever the server sends.
    static constexpr std::chrono::milliseconds CALL_TIME_LIMIT{90000};
    // Previews larger than this many pixels are refused.
    static constexpr std::int64_t MAX_PREVIEW_PIXELS = 4096 * 4096;
    // Preset previews asked for in one call.
    static constexpr std::int32_t PRESET_PREVIEW_BATCH = 30;

    explicit LibraryServiceClient(std::int64_t voter_id);
    ~LibraryServiceClient();

    // Settings; safe to change from any thread, they apply from the next call on.
    void set_library_url(const std::wstring& url);
    void set_proxy(const std::wstring& host, std::uint32_t port);
    void clear_proxy();
    void set_soap_created_callback(SoapCreatedCallback callback, void* argument);
    void clear_soap_created_callback();
    // The file of the certificate authorities that the server's certificate is checked against; empty for
    // the system's. Takes effect when the SOAP context is created.
    void set_certificate_authorities(const std::string& ca_file);
    void open_soap_log();
    // The resolver of host names (::getaddrinfo unless set). It runs on a thread of its own that an abort no
    // longer waits for, and may be called again before an abandoned call has ended.
    void set_name_resolver(NameResolver resolver);
    // The time one call may take (CALL_TIME_LIMIT unless set).
    void set_call_time_limit(std::chrono::milliseconds limit);

    // Raised: breaks off the running call by shutting its connection down and fails every later call with
    // "Operation aborted." until lowered; returns once no call is in progress.
    void set_aborted(bool aborted);
    bool is_aborted() const { return m_aborted.load(std::memory_order_acquire); }

    std::string get_service_url() const;
    std::string get_status_url() const;

    // The service operations, each on the storage's thread.
    bool is_filter_library_online(Zelk::LocalizedString& messages);
    Version get_service_version();
    bool is_submission_allowed(std::wstring& title, std::wstring& message);
    void submit_filter(const std::wstring& login, const std::wstring& password, FilterInfo& filter,
                       std::int32_t category_id, std::int32_t family_id, const SubmitParams::RenderedImages& images,
                       std::uint32_t main_image_checksum, std::uint32_t main_image_size,
                       std::uint32_t mask_image_checksum, std::uint32_t mask_image_size,
                       const std::set<std::wstring>& strings, bool& user_known, bool& limit_reached);
    bool is_categories_revision_equal(std::int32_t revision, std::int32_t content_revision);
    // True when the store's groups, categories and families were rebuilt, false when they were current.
    bool get_categories_list(LibraryStructure& store);
    void get_user_filters_list(const std::wstring& login, const std::wstring& password,
                               std::vector<UserFilterInfo>& filters, bool& user_known);
    void get_families_versions_list(FilterVersions& versions);
    void get_rating_info(LibraryStructure& store);
    void get_filters_short_info(const FilterVersions& versions, LibraryStructure& store);
    std::unique_ptr<Bitmap> get_filter_preview(std::int32_t family_id, std::int32_t version_id);
    // An owning stream over a copy of the filter file.
    Zelk::SharedObjectRef<Zelk::IO::MemoryStream> get_filter_xml(std::int32_t family_id, std::int32_t version_id);
    // Null when the service has no small preview bytes for the version.
    std::unique_ptr<Bitmap> get_filter_small_preview(std::int32_t family_id, std::int32_t version_id);
    void get_filter_preset_previews(std::int32_t family_id, std::int32_t version_id, std::int32_t count,
                                    std::vector<std::unique_ptr<Bitmap>>& previews);
    void download_server_notify(const std::vector<std::int32_t>& families);
    void search_server_notify(const std::set<std::wstring>& texts);
    void vote(const std::vector<std::int32_t>& families, std::int32_t rank_type);

    // The picture of a preview: PNG or JPEG bytes within the pixel cap, as an 8-bit BGR bitmap.
    static std::unique_ptr<Bitmap> decode_preview_bitmap(const unsigned char* bytes, std::int64_t size);

private:
    class Call;
    friend class Call;

    struct soap* get_soap(const std::wstring& failure);
    void log_fault(struct soap* soap, bool with_location);
    static int open_connection(struct soap* soap, const char* endpoint, const char* host, int port);
    static int close_connection(struct soap* soap, int socket);
    // A connection made by the client itself (through the proxy's tunnel when one is set, and for HTTPS
    // secured and checked) while waiting on a wake-up descriptor that an abort writes to, then handed to the
    // runtime.
    int connect_abortably(struct soap* soap, const char* endpoint, const char* host, int port);
    static void shut_connection_down(Zelk::Threading::ExecutionContext* context, void* client);
    // The runtime's transfers, each waiting no longer than the running call's deadline leaves.
    static std::size_t receive_in_time(struct soap* soap, char* buffer, std::size_t length);
    static int send_in_time(struct soap* soap, const char* data, std::size_t length);
    // Sets the runtime's waits to what is left of the call's time; false, with the call marked as timed out,
    // when nothing is left.
    bool limit_wait(struct soap* soap);

    struct soap* m_soap = nullptr;
    const std::int64_t m_voter_id;
    std::atomic<bool> m_aborted{false};

    // The settings, written by the application's thread and read by each call.
    mutable std::mutex m_settings_mutex;
    SoapCreatedCallback m_soap_created_callback = nullptr;
    void* m_soap_created_argument = nullptr;
    std::string m_service_url;
    std::string m_status_url;
    std::string m_proxy_host;
    std::uint32_t m_proxy_port = 0;
    std::string m_ca_file;
    NameResolver m_name_resolver = nullptr;
    std::chrono::milliseconds m_call_time_limit = CALL_TIME_LIMIT;

    // The running call's deadline, on the call's thread.
    std::chrono::steady_clock::time_point m_call_deadline;

    // The proxy host that the context points to during a call.
    std::string m_call_proxy_host;

    Zelk::Threading::ExecutionContext m_execution_context;

    // The connection of the running call, shut down by an abort; closed only by the call's side.
    std::mutex m_socket_mutex;
    int m_socket = -1;
    // While the client connects by itself: the wake-up descriptor that an abort writes to.
    int m_wake_up = -1;
    int (*m_runtime_close)(struct soap*, int) = nullptr;
    std::size_t (*m_runtime_receive)(struct soap*, char*, std::size_t) = nullptr;
    int (*m_runtime_send)(struct soap*, const char*, std::size_t) = nullptr;

    std::FILE* m_soap_log = nullptr;
};

} // namespace PVNLib
