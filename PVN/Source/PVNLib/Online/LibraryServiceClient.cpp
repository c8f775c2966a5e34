#include "PVNLib/Online/LibraryServiceClient.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/LibraryStructure.h"

#include "LibraryService/LibraryService.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/Utils.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

const wchar_t* const OPERATION_ABORTED = L"Operation aborted.";

// A filter type of the service as the engine's type.
FilterType convert_filter_type(ns1__FilterType type)
{
    switch (type)
    {
    case ns1__FilterType__Effect:
        return FilterType(FilterType::EFFECT);
    case ns1__FilterType__Texture:
        return FilterType(FilterType::TEXTURE);
    }
    throw Zelk::StateError(L"Unexpected remote filter type.");
}

// Adds a text of the service, tagged with its language code, to a localized text.
void add_localized(Zelk::LocalizedString& target, const std::wstring& language, const std::wstring& text)
{
    target.set_value(text, Zelk::Strings::narrow(language));
}

ns1__ArrayOfInt* make_int_array(struct soap* soap, const std::vector<std::int32_t>& values)
{
    auto* array = soap_new_ns1__ArrayOfInt(soap);
    if (array == nullptr)
        throw std::bad_alloc();
    array->int_.assign(values.begin(), values.end());
    return array;
}

} // namespace

std::FILE* open_library_log(const std::wstring& name)
{
    const std::wstring folder = Zelk::IO::get_temp_directory();
    if (folder.empty())
        return nullptr;
    std::wstring path = folder;
    if (path.back() != L'/')
        path += L'/';
    path += name;
    const std::string native = Zelk::Strings::to_multibyte(path);
    const int descriptor = ::open(native.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return nullptr;
    // Another user's file, a device or a file with further links is left alone.
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
        status.st_nlink != 1 || ::ftruncate(descriptor, 0) != 0)
    {
        ::close(descriptor);
        return nullptr;
    }
    std::FILE* file = ::fdopen(descriptor, "w");
    if (file == nullptr)
        ::close(descriptor);
    return file;
}

// One service call: counted into the execution context, refused when the client is aborted, and the
// SOAP context's data freed when it ends. A call that sends the account's password has the context's
// buffer wiped afterwards and logs no message location.
class LibraryServiceClient::Call
{
public:
    // The failure is the operation's fixed text.
    Call(LibraryServiceClient& client, std::wstring failure, bool carries_password = false)
        : m_client(client), m_level(client.m_execution_context), m_failure(std::move(failure)),
          m_carries_password(carries_password)
    {
        if (client.is_aborted())
            throw DownloadStorageError(OPERATION_ABORTED);
        m_soap = client.get_soap(m_failure);
        std::lock_guard lock(client.m_settings_mutex);
        client.m_call_deadline = std::chrono::steady_clock::now() + client.m_call_time_limit;
        client.m_call_proxy_host = client.m_proxy_host;
        m_soap->proxy_host = client.m_call_proxy_host.empty() ? nullptr : client.m_call_proxy_host.c_str();
        m_soap->proxy_port = static_cast<int>(client.m_proxy_port);
        m_service_url = client.m_service_url;
        m_status_url = client.m_status_url;
    }
    ~Call()
    {
        if (m_carries_password)
            std::memset(m_soap->buf, 0, sizeof m_soap->buf);
        soap_destroy(m_soap);
        soap_end(m_soap);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    struct soap* soap() const { return m_soap; }
    const char* service_url() const { return m_service_url.c_str(); }
    const char* status_url() const { return m_status_url.c_str(); }
    const std::wstring& failure() const { return m_failure; }
    // The fixed text of the failures found in the answer, where it differs from the call's.
    void set_answer_failure(std::wstring failure) { m_failure = std::move(failure); }

    // The server said no to the request.
    [[noreturn]] void refused() const { throw DownloadStorageError(m_failure); }
    // The answer lacks a part the request needs, or a part of it is not what it must be.
    [[noreturn]] void broken_data(const wchar_t* prefix = L"Server report broken data. ") const
    {
        throw DownloadStorageError(prefix + m_failure);
    }
    [[noreturn]] void no_data() const { throw DownloadStorageError(L"Server report no data. " + m_failure); }
    [[noreturn]] void protocol_error() const
    {
        throw DownloadStorageError(L"Logical protocol error occurred. " + m_failure);
    }

    // Throws the operation's failure when the call did not succeed, with the operation's fixed text; the runtime's
    // TCP error marks a service that could not be reached or a connection that broke.
    void check(int code)
    {
        if (code == SOAP_OK)
            return;
        m_client.log_fault(m_soap, !m_carries_password);
        // The connection of a failed call may hold the rest of an answer it did not read: the next call makes a
        // new one rather than reading that rest as its own answer.
        soap_force_closesock(m_soap);
        throw DownloadStorageError(m_failure, code == SOAP_TCP_ERROR);
    }

private:
    LibraryServiceClient& m_client;
    Zelk::Threading::ExecutionContext::Level m_level;
    std::wstring m_failure;
    bool m_carries_password;
    struct soap* m_soap = nullptr;
    std::string m_service_url;
    std::string m_status_url;
};

LibraryServiceClient::LibraryServiceClient(std::int64_t voter_id) : m_voter_id(voter_id)
{
    set_library_url(Zelk::Strings::from_utf8(LibraryService::default_library_url()));
}

LibraryServiceClient::~LibraryServiceClient()
{
    if (m_soap_log != nullptr)
        std::fclose(m_soap_log);
    if (m_soap != nullptr)
    {
        soap_destroy(m_soap);
        soap_end(m_soap);
        soap_free(m_soap);
    }
}

void LibraryServiceClient::set_library_url(const std::wstring& url)
{
    if (url.empty())
        throw Zelk::ArgumentError(L"Empty library URL.");
    const std::string narrow = Zelk::Strings::narrow(url);
    std::lock_guard lock(m_settings_mutex);
    m_service_url = narrow + LibraryService::SERVICE_PATH;
    m_status_url = narrow + LibraryService::STATUS_PATH;
}

void LibraryServiceClient::set_proxy(const std::wstring& host, std::uint32_t port)
{
    if (host.empty())
        throw Zelk::ArgumentError(L"Empty proxy host.");
    if (port < 1 || port > 65535)
        throw Zelk::ArgumentError(format(L"Invalid proxy port %u.", port));
    const std::string narrow = Zelk::Strings::narrow(host);
    std::lock_guard lock(m_settings_mutex);
    m_proxy_host = narrow;
    m_proxy_port = port;
}

void LibraryServiceClient::clear_proxy()
{
    std::lock_guard lock(m_settings_mutex);
    m_proxy_host.clear();
    m_proxy_port = 0;
}

void LibraryServiceClient::set_soap_created_callback(SoapCreatedCallback callback, void* argument)
{
    std::lock_guard lock(m_settings_mutex);
    m_soap_created_callback = callback;
    m_soap_created_argument = argument;
}

void LibraryServiceClient::clear_soap_created_callback()
{
    set_soap_created_callback(nullptr, nullptr);
}

void LibraryServiceClient::set_certificate_authorities(const std::string& ca_file)
{
    std::lock_guard lock(m_settings_mutex);
    m_ca_file = ca_file;
}

void LibraryServiceClient::set_name_resolver(NameResolver resolver)
{
    std::lock_guard lock(m_settings_mutex);
    m_name_resolver = resolver;
}

void LibraryServiceClient::set_call_time_limit(std::chrono::milliseconds limit)
{
    std::lock_guard lock(m_settings_mutex);
    m_call_time_limit = limit;
}

void LibraryServiceClient::open_soap_log()
{
    std::FILE* log = open_library_log(L"pv_soap.log");
    if (m_soap_log != nullptr)
        std::fclose(m_soap_log);
    m_soap_log = log;
}

std::string LibraryServiceClient::get_service_url() const
{
    std::lock_guard lock(m_settings_mutex);
    return m_service_url;
}

std::string LibraryServiceClient::get_status_url() const
{
    std::lock_guard lock(m_settings_mutex);
    return m_status_url;
}

std::unique_ptr<LibraryServiceClient::Bitmap> LibraryServiceClient::decode_preview_bitmap(const unsigned char* bytes,
                                                                                          std::int64_t size)
{
    Zelk::IO::MemoryStream stream(const_cast<unsigned char*>(bytes), size);
    Zelk::IO::StreamCloser closer(stream);
    static const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF};
    int storage_format = Zelk::Graphics::storage_any;
    if (size >= static_cast<std::int64_t>(sizeof png) && std::memcmp(bytes, png, sizeof png) == 0)
        storage_format = Zelk::Graphics::storage_png;
    else if (size >= static_cast<std::int64_t>(sizeof jpeg) && std::memcmp(bytes, jpeg, sizeof jpeg) == 0)
        storage_format = Zelk::Graphics::storage_jpeg;
    else
        throw Zelk::Graphics::UnknownBitmapStorageFormat(L"A preview must be a PNG or JPEG picture.");
    {
        Zelk::Graphics::BitmapMetadata size_only(stream, storage_format);
        if (static_cast<std::int64_t>(size_only.get_width()) * size_only.get_height() > MAX_PREVIEW_PIXELS)
            throw Zelk::ArgumentError(format(L"Preview of %i x %i pixels exceeds the limit of %lli pixels.",
                                             size_only.get_width(), size_only.get_height(),
                                             static_cast<long long>(MAX_PREVIEW_PIXELS)));
    }
    auto bitmap = std::make_unique<Bitmap>(stream, 1, storage_format);
    closer.close();
    return bitmap;
}

bool LibraryServiceClient::is_filter_library_online(Zelk::LocalizedString& messages)
{
    Call call(*this, L"is_filter_library_online() failed.");
    _ns1__IsFilterLibraryOnline request;
    request.soap_default(call.soap());
    _ns1__IsFilterLibraryOnlineResponse response;
    call.check(soap_call___ns1__IsFilterLibraryOnline(call.soap(), call.status_url(), nullptr, &request, &response));
    if (response.IsFilterLibraryOnlineResult)
        return true;
    if (response.StatusMessage == nullptr)
        call.broken_data();
    if (response.StatusMessage->LanguageStringPair.empty())
        call.no_data();
    Zelk::LocalizedString received;
    for (const ns1__LanguageStringPair* pair : response.StatusMessage->LanguageStringPair)
    {
        if (pair == nullptr)
            call.broken_data();
        add_localized(received, pair->Language, pair->Message);
    }
    messages = received;
    return false;
}

Version LibraryServiceClient::get_service_version()
{
    Call call(*this, L"get_service_version() failed.");
    _ns1__GetServiceVersionEx request;
    request.soap_default(call.soap());
    const Version& application = get_application_version();
    request.client_major = application.get_major();
    request.client_minor = application.get_minor();
    _ns1__GetServiceVersionExResponse response;
    call.check(soap_call___ns1__GetServiceVersionEx(call.soap(), call.service_url(), nullptr, &request, &response));
    if (!response.GetServiceVersionExResult)
        call.refused();
    return Version(response.major, response.minor);
}

bool LibraryServiceClient::is_submission_allowed(std::wstring& title, std::wstring& message)
{
    Call call(*this, L"is_submission_allowed() failed.");
    _ns1__IsSubmissionAllowed request;
    request.soap_default(call.soap());
    _ns1__IsSubmissionAllowedResponse response;
    call.check(soap_call___ns1__IsSubmissionAllowed(call.soap(), call.service_url(), nullptr, &request, &response));
    if (!response.IsSubmissionAllowedResult)
        call.broken_data();
    if (response.submissionAllowed)
        return true;
    if (response.StatusMessage == nullptr)
        call.broken_data();
    if (response.StatusMessage->SubmissionClosedMessage.empty())
        call.no_data();
    Zelk::LocalizedString titles;
    Zelk::LocalizedString messages;
    for (const ns1__SubmissionClosedMessage* item : response.StatusMessage->SubmissionClosedMessage)
    {
        if (item == nullptr)
            call.broken_data();
        add_localized(titles, item->Language, item->Title);
        add_localized(messages, item->Language, item->Message);
    }
    const std::string language = Zelk::Languages::get_current_language();
    title = titles.get_value(language);
    message = messages.get_value(language);
    return false;
}

void LibraryServiceClient::submit_filter(const std::wstring& login, const std::wstring& password, FilterInfo& filter,
                                         std::int32_t category_id, std::int32_t family_id,
                                         const SubmitParams::RenderedImages& images, std::uint32_t main_image_checksum,
                                         std::uint32_t main_image_size, std::uint32_t mask_image_checksum,
                                         std::uint32_t mask_image_size, const std::set<std::wstring>&, bool& user_known,
                                         bool& limit_reached)
{
    // The filter file in its upload form.
    std::vector<unsigned char> filter_bytes;
    {
        Zelk::IO::MemoryStream stream;
        Zelk::IO::StreamCloser closer(stream);
        filter.write_for_upload(stream);
        const auto* data = stream.get_data();
        filter_bytes.assign(data, data + stream.get_size());
        closer.close();
    }
    static unsigned char zero_byte = 0;

    Call call(*this, L"submit_filter() failed.", true);
    _ns1__SubmitFilterEx request;
    request.soap_default(call.soap());
    request.login = login;
    request.passwd = password;
    request.mainImageAdler32 = main_image_checksum;
    request.mainImageFileSize = main_image_size;
    request.maskImageAdler32 = mask_image_checksum;
    request.maskImageFileSize = mask_image_size;
    request.categoryId = category_id;
    request.familyId = family_id;
    xsd__base64Binary filter_xml;
    filter_xml.__ptr = filter_bytes.empty() ? &zero_byte : filter_bytes.data();
    filter_xml.__size = filter_bytes.empty() ? 1 : static_cast<int>(filter_bytes.size());
    request.filterBinXml = &filter_xml;
    ns1__ArrayOfBase64Binary rendered;
    rendered.soap_default(call.soap());
    for (const SubmitParams::ImageBytes& image : images)
    {
        xsd__base64Binary blob;
        const auto length = image.second - image.first;
        // An empty image goes as one zero byte.
        blob.__ptr = length > 0 ? const_cast<unsigned char*>(image.first) : &zero_byte;
        blob.__size = length > 0 ? static_cast<int>(length) : 1;
        rendered.base64Binary.push_back(blob);
    }
    request.filterRenderedImages = &rendered;
    _ns1__SubmitFilterExResponse response;
    call.check(soap_call___ns1__SubmitFilterEx(call.soap(), call.service_url(), nullptr, &request, &response));
    switch (response.SubmitFilterExResult)
    {
    case ns1__Result__Ok:
    case ns1__Result__UnknownUser:
    case ns1__Result__LimitReached:
        user_known = response.SubmitFilterExResult != ns1__Result__UnknownUser;
        limit_reached = response.SubmitFilterExResult == ns1__Result__LimitReached;
        return;
    case ns1__Result__Error:
        call.refused();
    case ns1__Result__LogicalProtocolFailure:
        call.protocol_error();
    }
    throw Zelk::StateError(
        format(L"Unexpected submit filter result (%i).", static_cast<int>(response.SubmitFilterExResult)));
}

bool LibraryServiceClient::is_categories_revision_equal(std::int32_t revision, std::int32_t content_revision)
{
    Call call(*this, L"is_categories_revision_equal() failed.");
    _ns1__GetCategoriesListEx request;
    request.soap_default(call.soap());
    request.clientRevision = revision;
    request.clientContentRevision = content_revision;
    _ns1__GetCategoriesListExResponse response;
    call.check(soap_call___ns1__GetCategoriesListEx(call.soap(), call.service_url(), nullptr, &request, &response));
    if (!response.GetCategoriesListExResult)
        call.refused();
    return response.serverRevision == revision;
}

bool LibraryServiceClient::get_categories_list(LibraryStructure& store)
{
    Call call(*this, L"get_categories_list failed().");
    _ns1__GetCategoriesListEx request;
    request.soap_default(call.soap());
    request.clientRevision = store.get_categories_list_revision();
    request.clientContentRevision = store.get_content_revision();
    _ns1__GetCategoriesListExResponse response;
    call.check(soap_call___ns1__GetCategoriesListEx(call.soap(), call.service_url(), nullptr, &request, &response));
    call.set_answer_failure(L"get_categories_list() failed.");
    if (!response.GetCategoriesListExResult)
        call.refused();
    if (response.serverRevision == store.get_categories_list_revision())
    {
        store.set_content_revision(response.serverContentRevision);
        return false;
    }
    if (response.groups == nullptr || response.groups->GroupInfo.empty() || response.categories == nullptr ||
        response.categories->CategoryInfo.empty())
        call.broken_data();

    // The whole answer is checked and converted before the store changes, so that a broken answer leaves the
    // store as it was. An item may carry one language of a group or category that an earlier item named.
    std::map<std::int32_t, LibraryStructure::Group> groups;
    for (const ns1__GroupInfo* item : response.groups->GroupInfo)
    {
        if (item == nullptr || item->id <= 0)
            call.broken_data();
        auto [entry, added] = groups.try_emplace(item->id);
        LibraryStructure::Group& group = entry->second;
        add_localized(group.m_name, item->language, item->name);
        group.m_id = item->id;
        group.m_filter_type = convert_filter_type(item->filterType);
        group.m_order = item->order;
    }
    std::map<std::int32_t, LibraryStructure::Category> categories;
    for (const ns1__CategoryInfo* item : response.categories->CategoryInfo)
    {
        if (item == nullptr || item->id <= 0 || item->group <= 0)
            call.broken_data();
        LibraryStructure::Category& category = categories[item->id];
        add_localized(category.m_name, item->language, item->name);
        category.m_id = item->id;
        category.m_group = item->group;
    }
    std::vector<LibraryStructure::Family> families;
    if (response.families != nullptr)
    {
        for (const ns1__FamilyInfo* item : response.families->FamilyInfo)
        {
            if (item == nullptr || item->id <= 0 || item->category <= 0)
                call.broken_data();
            LibraryStructure::Family family;
            family.m_id = item->id;
            family.m_category = item->category;
            families.push_back(family);
        }
    }

    store.clear_structure();
    store.set_content_revision(response.serverContentRevision);
    store.set_categories_list_revision(response.serverRevision);
    for (const auto& [id, group] : groups)
        store.put_group(group);
    for (const auto& [id, category] : categories)
        store.put_category(category);
    for (const LibraryStructure::Family& family : families)
        store.add_family(family);
    return true;
}

void LibraryServiceClient::get_user_filters_list(const std::wstring& login, const std::wstring& password,
                                                 std::vector<UserFilterInfo>& filters, bool& user_known)
{
    Call call(*this, L"Filter library connection error. 'get user filters list' request could not be completed.", true);
    _ns1__GetUserFilters request;
    request.soap_default(call.soap());
    request.login = login;
    request.passwd = password;
    _ns1__GetUserFiltersResponse response;
    call.check(soap_call___ns1__GetUserFilters(call.soap(), call.service_url(), nullptr, &request, &response));
    call.set_answer_failure(L"get_user_filters_list() failed.");
    if (response.GetUserFiltersResult == ns1__UserFiltersResult__Error)
        call.refused();
    user_known = response.GetUserFiltersResult != ns1__UserFiltersResult__UnknownUser;
    if (response.GetUserFiltersResult != ns1__UserFiltersResult__Ok)
        return;
    if (response.filters == nullptr)
        call.broken_data();
    std::vector<UserFilterInfo> received;
    for (const ns1__UserFilterInfo* item : response.filters->UserFilterInfo)
    {
        if (item == nullptr || item->familyId <= 0 || item->version < 0)
            call.broken_data();
        received.push_back({item->familyId, item->version, convert_filter_type(item->filterType),
                            item->clientMajorVersion, item->clientMinorVersion, item->updatePresent});
    }
    filters.insert(filters.end(), received.begin(), received.end());
}

void LibraryServiceClient::get_families_versions_list(FilterVersions& versions)
{
    versions.clear();
    Call call(*this, L"get_families_versions_list() failed.");
    _ns1__GetFamiliesVersions request;
    request.soap_default(call.soap());
    _ns1__GetFamiliesVersionsResponse response;
    call.check(soap_call___ns1__GetFamiliesVersions(call.soap(), call.service_url(), nullptr, &request, &response));
    if (!response.GetFamiliesVersionsResult)
        call.refused();
    if (response.filters == nullptr)
        call.broken_data();
    FilterVersions received;
    for (const ns1__FamilyVersion* item : response.filters->FamilyVersion)
    {
        if (item == nullptr || item->id <= 0 || item->version < 0)
            call.broken_data();
        received.emplace_back(item->id, item->version);
    }
    versions = std::move(received);
}

void LibraryServiceClient::get_rating_info(LibraryStructure& store)
{
    Call call(*this, L"get_rating_info() failed.");
    _ns1__GetRatingInfo request;
    request.soap_default(call.soap());
    _ns1__GetRatingInfoResponse response;
    call.check(soap_call___ns1__GetRatingInfo(call.soap(), call.service_url(), nullptr, &request, &response));
    if (!response.GetRatingInfoResult)
        call.refused();
    if (response.ratings == nullptr)
        call.broken_data();
    for (const ns1__RatingInfo* item : response.ratings->RatingInfo)
        if (item == nullptr || item->familyId <= 0)
            call.broken_data();
    for (const ns1__RatingInfo* item : response.ratings->RatingInfo)
        store.update_rating_info(item->familyId, item->rank, item->downloadCount, item->awardStatus, item->editorPick,
                                 item->authorFiltersCount, item->authorPrizewinner);
}

void LibraryServiceClient::get_filters_short_info(const FilterVersions& versions, LibraryStructure& store)
{
    Call call(*this, L"get_filters_short_info() failed.");
    _ns1__GetFiltersShortInfo request;
    request.soap_default(call.soap());
    request.request = soap_new_ns1__ArrayOfFamilyVersion(call.soap());
    if (request.request == nullptr)
        throw std::bad_alloc();
    for (const auto& [family_id, version_id] : versions)
    {
        auto* item = soap_new_ns1__FamilyVersion(call.soap());
        if (item == nullptr)
            throw std::bad_alloc();
        item->id = family_id;
        item->version = version_id;
        request.request->FamilyVersion.push_back(item);
    }
    _ns1__GetFiltersShortInfoResponse response;
    call.check(soap_call___ns1__GetFiltersShortInfo(call.soap(), call.service_url(), nullptr, &request, &response));
    if (!response.GetFiltersShortInfoResult)
        call.refused();
    if (response.filters == nullptr)
        call.broken_data();
    struct Info
    {
        const ns1__FilterShortInfo* item;
        Zelk::LocalizedString names;
    };
    std::vector<Info> infos;
    for (const ns1__FilterShortInfo* item : response.filters->FilterShortInfo)
    {
        if (item == nullptr || item->familyId <= 0 || item->version < 0 || item->categoryId <= 0)
            call.broken_data();
        if (item->name == nullptr)
            continue;
        Info info{item, {}};
        for (const ns1__LocalizedName* name : item->name->LocalizedName)
        {
            if (name == nullptr)
                call.broken_data();
            add_localized(info.names, name->language, name->name);
        }
        infos.push_back(std::move(info));
    }
    for (const Info& info : infos)
        store.set_filter_info(info.item->familyId, info.item->version, info.item->clientVersion, info.names,
                              info.item->authorStamp, info.item->categoryId);
}

std::unique_ptr<LibraryServiceClient::Bitmap> LibraryServiceClient::get_filter_preview(std::int32_t family_id,
                                                                                       std::int32_t version_id)
{
    Call call(*this, format(L"get_filter_preview(%i, %i) failed.", family_id, version_id));
    _ns1__GetFilterPreview request;
    request.soap_default(call.soap());
    request.family = family_id;
    request.version = version_id;
    _ns1__GetFilterPreviewResponse response;
    call.check(soap_call___ns1__GetFilterPreview(call.soap(), call.service_url(), nullptr, &request, &response));
    if (!response.GetFilterPreviewResult)
        call.refused();
    if (response.preview == nullptr)
        call.broken_data();
    return decode_preview_bitmap(response.preview->__ptr, response.preview->__size);
}

Zelk::SharedObjectRef<Zelk::IO::MemoryStream> LibraryServiceClient::get_filter_xml(std::int32_t family_id,
                                                                                   std::int32_t version_id)
{
    Call call(*this, format(L"get_filter_xml(%i, %i) failed.", family_id, version_id));
    _ns1__GetFilterXml request;
    request.soap_default(call.soap());
    request.family = family_id;
    request.version = version_id;
    _ns1__GetFilterXmlResponse response;
    call.check(soap_call___ns1__GetFilterXml(call.soap(), call.service_url(), nullptr, &request, &response));
    if (!response.GetFilterXmlResult)
        call.refused();
    // A success without the file's bytes is broken data like the other operations' missing parts.
    if (response.filterXml == nullptr || response.filterXml->__ptr == nullptr || response.filterXml->__size <= 0)
        call.broken_data();
    Zelk::SharedObjectRef<Zelk::IO::MemoryStream> stream(new Zelk::IO::MemoryStream());
    stream->write(static_cast<std::uint64_t>(response.filterXml->__size), response.filterXml->__ptr);
    stream->seek(0, 0);
    return stream;
}

std::unique_ptr<LibraryServiceClient::Bitmap> LibraryServiceClient::get_filter_small_preview(std::int32_t family_id,
                                                                                             std::int32_t version_id)
{
    Call call(*this, format(L"get_filter_small_preview(%i, %i) failed.", family_id, version_id));
    _ns1__GetFilterSmallPreview request;
    request.soap_default(call.soap());
    request.family = family_id;
    request.version = version_id;
    _ns1__GetFilterSmallPreviewResponse response;
    call.check(soap_call___ns1__GetFilterSmallPreview(call.soap(), call.service_url(), nullptr, &request, &response));
    if (!response.GetFilterSmallPreviewResult)
        call.refused();
    if (response.preview == nullptr)
        call.broken_data();
    if (response.preview->__ptr == nullptr || response.preview->__size <= 0)
        return nullptr;
    return decode_preview_bitmap(response.preview->__ptr, response.preview->__size);
}

void LibraryServiceClient::get_filter_preset_previews(std::int32_t family_id, std::int32_t version_id,
                                                      std::int32_t count,
                                                      std::vector<std::unique_ptr<Bitmap>>& previews)
{
    if (!previews.empty())
        throw Zelk::ArgumentError(L"Unexpected non-empty 'previews' parameter.");
    for (std::int32_t start = 0; start < count; start += PRESET_PREVIEW_BATCH)
    {
        const std::int32_t end = start + std::min(count - 1 - start, PRESET_PREVIEW_BATCH - 1);
        Call call(*this, format(L"get_filter_preset_previews(%i, %i) failed.", family_id, version_id));
        _ns1__GetFilterPresetPreview request;
        request.soap_default(call.soap());
        request.family = family_id;
        request.version = version_id;
        request.start = start;
        request.end = end;
        _ns1__GetFilterPresetPreviewResponse response;
        call.check(
            soap_call___ns1__GetFilterPresetPreview(call.soap(), call.service_url(), nullptr, &request, &response));
        if (!response.GetFilterPresetPreviewResult)
        {
            call.set_answer_failure(L"get_filter_preset_previews() failed.");
            call.refused();
        }
        if (response.previews == nullptr)
            call.broken_data();
        for (const ns1__PresetImage* item : response.previews->PresetImage)
            if (item == nullptr || item->Data == nullptr)
                call.broken_data(L"Server report broken data element. ");
        // A batch joins the list whole: after a failure only the earlier batches' previews are there.
        std::vector<std::unique_ptr<Bitmap>> batch;
        batch.reserve(response.previews->PresetImage.size());
        for (const ns1__PresetImage* item : response.previews->PresetImage)
            batch.push_back(decode_preview_bitmap(item->Data->__ptr, item->Data->__size));
        for (std::unique_ptr<Bitmap>& bitmap : batch)
            previews.push_back(std::move(bitmap));
    }
}

void LibraryServiceClient::download_server_notify(const std::vector<std::int32_t>& families)
{
    Call call(*this, L"download_server_notify() failed().");
    _ns1__DownloadNotify request;
    request.soap_default(call.soap());
    request.voterId = m_voter_id;
    request.families = make_int_array(call.soap(), families);
    _ns1__DownloadNotifyResponse response;
    call.check(soap_call___ns1__DownloadNotify(call.soap(), call.service_url(), nullptr, &request, &response));
    if (!response.DownloadNotifyResult)
        call.refused();
}

void LibraryServiceClient::search_server_notify(const std::set<std::wstring>& texts)
{
    Call call(*this, L"search_server_notify() failed.");
    _ns1__SearchNotify request;
    request.soap_default(call.soap());
    auto* search = soap_new_ns1__ArrayOfString(call.soap());
    if (search == nullptr)
        throw std::bad_alloc();
    search->string.assign(texts.begin(), texts.end());
    request.search = search;
    _ns1__SearchNotifyResponse response;
    call.check(soap_call___ns1__SearchNotify(call.soap(), call.service_url(), nullptr, &request, &response));
    if (!response.SearchNotifyResult)
        call.refused();
}

void LibraryServiceClient::vote(const std::vector<std::int32_t>& families, std::int32_t rank_type)
{
    Call call(*this, L"vote() failed.");
    _ns1__VoteNotify request;
    request.soap_default(call.soap());
    request.voterId = m_voter_id;
    request.families = make_int_array(call.soap(), families);
    request.rankType = rank_type;
    _ns1__VoteNotifyResponse response;
    call.check(soap_call___ns1__VoteNotify(call.soap(), call.service_url(), nullptr, &request, &response));
    if (!response.VoteNotifyResult)
        call.refused();
}

} // namespace PVNLib
