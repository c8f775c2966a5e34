// Runs the TLS test service of the online filter library on its own, so that a session can start it beside
// `parvane`: it prints the service's address and the file of its certificate authority (for SSL_CERT_FILE),
// answers the handshake with the program's version (or a newer one), knows one user account, and serves its
// in-memory library until standard input closes or it is asked to stop.
// With --library it also serves a small filter library: two groups with a category each, four of the example
// filters under library ids of their own (the effects with extra presets on other built-in images), their names,
// ranks, thumbnails and previews.
// The account's submissions are kept while the service runs: each accepted one prints a line
//   "submitted: new|update family F version V category C images N name NAME notes NOTES"
// and the account's filters list them (by the name of their last version). A GET of the program's update
// archive ("/download/software/<name> Setup.tar.gz") answers a small file and prints "download: PATH"; any other
// GET is "404 Not Found".
//   pvn-library-service [--newer-program] [--account LOGIN:PASSWORD] [--library EXAMPLES_FOLDER]
#include "support/InstallerArchive.h"
#include "support/LibraryService/TestLibraryService.h"

#include "PVNLib/Core/Version.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/MemoryStream.h"

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

volatile std::sig_atomic_t g_stop = 0;

void on_signal(int)
{
    g_stop = 1;
}

int usage()
{
    std::cerr
        << "usage: pvn-library-service [--newer-program] [--account LOGIN:PASSWORD] [--library EXAMPLES_FOLDER]\n";
    return 2;
}

// One filter of the served library.
struct ServedFilter
{
    int family;
    int version;
    int category;
    // 1 to 3, as the library ranks.
    int rank;
    std::wstring name;
    std::wstring author;
    // Relative to the examples' "filters" folder.
    std::string file;
    // Built-in images of the presets added after the default one.
    std::vector<std::string> extra_presets;
    unsigned char colour[3];
};

// One filter the account submitted, as its last accepted version left it.
struct Submission
{
    int family;
    int version;
    int category;
    std::wstring name;
};

// The one account the service knows, with its submissions. The service answers on its own thread.
struct Account
{
    std::wstring login;
    std::wstring password;
    std::mutex mutex;
    std::vector<Submission> submissions;
    int next_family = 9001;

    bool knows(const std::wstring& asked_login, const std::wstring& asked_password) const
    {
        return asked_login == login && asked_password == password;
    }
};

void say(const std::string& line)
{
    std::cout << line << std::endl;
}

// The value of the attribute of the filter file's "Information" element, its escapes undone.
std::string information_value(const std::string& xml, const std::string& attribute)
{
    const std::size_t information = xml.find("<Information ");
    if (information == std::string::npos)
        return std::string();
    const std::size_t end = xml.find('>', information);
    const std::string key = " " + attribute + "=\"";
    const std::size_t at = xml.find(key, information);
    if (at == std::string::npos || at > end)
        return std::string();
    const std::size_t start = at + key.size();
    const std::string raw = xml.substr(start, xml.find('"', start) - start);
    std::string text;
    static const std::pair<const char*, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (std::size_t i = 0; i < raw.size();)
    {
        bool replaced = false;
        for (const auto& [entity, character] : entities)
            if (raw.compare(i, std::strlen(entity), entity) == 0)
            {
                text += character;
                i += std::strlen(entity);
                replaced = true;
                break;
            }
        if (!replaced)
            text += raw[i++];
    }
    return text;
}

const std::vector<ServedFilter>& served_filters()
{
    static const std::vector<ServedFilter> filters = {
        {7101,
         2,
         71,
         2,
         L"Inverted Colours",
         L"Sample Author",
         "color/Invert.pvxml",
         {"GARLIC_OPAQUE", "KINGFISHER_OPAQUE"},
         {200, 60, 60}},
        {7102,
         1,
         71,
         3,
         L"Hue Shift",
         L"Sample Author",
         "color/HueSaturation.pvxml",
         {"LADYBUG_OPAQUE"},
         {60, 160, 70}},
        {7201, 3, 72, 3, L"Red Bricks", L"Another Author", "patterns/Bricks.pvxml", {}, {150, 80, 40}},
        {7202, 1, 72, 1, L"Checkers", L"Another Author", "patterns/CheckerDefault.pvxml", {}, {70, 70, 200}},
    };
    return filters;
}

std::string png_of(int side, const unsigned char (&colour)[3])
{
    Zelk::Graphics::BitmapBGR_U8 bitmap(side, side);
    for (int y = 0; y < side; ++y)
    {
        std::uint8_t* row = bitmap.get_row_data(y);
        for (int x = 0; x < side; ++x)
        {
            // A lighter diagonal band, so that a tile shows it is a picture.
            const bool band = std::abs(x - y) < side / 6;
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = static_cast<std::uint8_t>(band ? 255 - (255 - colour[2 - c]) / 2 : colour[2 - c]);
        }
    }
    Zelk::IO::MemoryStream stream;
    Zelk::IO::StreamCloser closer(stream);
    Zelk::Graphics::write_png(bitmap, stream, Zelk::Graphics::png_rgb, Zelk::Graphics::png_channel_8_bits,
                              Zelk::Graphics::png_compression_default);
    std::string bytes(reinterpret_cast<const char*>(stream.get_data()), static_cast<std::size_t>(stream.get_size()));
    closer.close();
    return bytes;
}

// The example's file with the extra presets after its default one, each a copy of the default preset's settings
// at a larger size on its own image.
std::string filter_file(const std::string& folder, const ServedFilter& filter)
{
    std::ifstream file(folder + "/filters/" + filter.file, std::ios::binary);
    std::stringstream read;
    read << file.rdbuf();
    std::string text = read.str();
    const std::size_t end = text.find("</Presets>");
    if (text.empty() || end == std::string::npos)
        return text;
    std::string presets;
    for (std::size_t i = 0; i < filter.extra_presets.size(); ++i)
        presets += "<Preset preview_image=\"" + filter.extra_presets[i] + "\"><Settings size_factor=\"" +
                   std::to_string(i + 2) + "\" variation=\"" + std::to_string(i + 3) +
                   "\" seamless=\"false\" antialiasing=\"1\" map_type=\"1\" edges_only=\"false\"/><Controls/></Preset>";
    text.insert(end, presets);
    return text;
}

// The library's groups, each with its one category.
struct LibraryGroup
{
    int id;
    const wchar_t* name;
    ns1__FilterType type;
    int category;
    const wchar_t* category_name;
};

const std::vector<LibraryGroup>& library_groups()
{
    static const std::vector<LibraryGroup> groups = {{1, L"Effects", ns1__FilterType__Effect, 71, L"Colour"},
                                                     {2, L"Textures", ns1__FilterType__Texture, 72, L"Patterns"}};
    return groups;
}

ns1__FilterType type_of_category(int category)
{
    for (const LibraryGroup& group : library_groups())
        if (group.category == category)
            return group.type;
    return ns1__FilterType__Effect;
}

const ServedFilter* find_filter(int family)
{
    for (const ServedFilter& filter : served_filters())
        if (filter.family == family)
            return &filter;
    return nullptr;
}

ns1__ArrayOfLocalizedName* english_name(struct soap* soap, const std::wstring& text)
{
    auto* names = soap_new_ns1__ArrayOfLocalizedName(soap);
    auto* name = soap_new_ns1__LocalizedName(soap);
    name->language = L"en";
    name->name = text;
    names->LocalizedName.push_back(name);
    return names;
}

// The short information of one of the account's submissions, when the version asked for is its last one.
void add_submission_info(struct soap* soap, Account& account, const ns1__FamilyVersion& asked, int client_major,
                         ns1__ArrayOfFilterShortInfo& filters)
{
    std::lock_guard lock(account.mutex);
    for (const Submission& submission : account.submissions)
    {
        if (submission.family != asked.id || submission.version != asked.version)
            continue;
        auto* item = soap_new_ns1__FilterShortInfo(soap);
        item->familyId = submission.family;
        item->version = submission.version;
        item->clientVersion = client_major;
        item->authorStamp = account.login;
        item->categoryId = submission.category;
        item->name = english_name(soap, submission.name);
        filters.FilterShortInfo.push_back(item);
    }
}

// The account's filters and its submissions: a new filter (family 0) gets a family of its own, an update of one
// of its filters the next version; the filter file's name and update notes are printed with it.
void serve_account(LibraryServiceTest::TestLibraryService& service, const std::shared_ptr<Account>& account)
{
    using namespace LibraryServiceTest;
    service.answer<_ns1__GetUserFilters, _ns1__GetUserFiltersResponse>(
        "GetUserFilters", [account](struct soap* soap, const auto& request, auto& response) {
            if (!account->knows(request.login, request.passwd))
            {
                response.GetUserFiltersResult = ns1__UserFiltersResult__UnknownUser;
                return;
            }
            response.GetUserFiltersResult = ns1__UserFiltersResult__Ok;
            response.filters = soap_new_ns1__ArrayOfUserFilterInfo(soap);
            const PVNLib::Version& program = PVNLib::get_application_version();
            std::lock_guard lock(account->mutex);
            for (const Submission& submission : account->submissions)
            {
                auto* info = soap_new_ns1__UserFilterInfo(soap);
                info->familyId = submission.family;
                info->version = submission.version;
                info->filterType = type_of_category(submission.category);
                info->clientMajorVersion = program.get_major();
                info->clientMinorVersion = program.get_minor();
                info->updatePresent = false;
                response.filters->UserFilterInfo.push_back(info);
            }
        });
    service.answer<_ns1__SubmitFilterEx, _ns1__SubmitFilterExResponse>(
        "SubmitFilterEx", [account](struct soap*, const auto& request, auto& response) {
            if (!account->knows(request.login, request.passwd))
            {
                response.SubmitFilterExResult = ns1__Result__UnknownUser;
                return;
            }
            const std::string xml = request.filterBinXml != nullptr && request.filterBinXml->__ptr != nullptr
                                        ? std::string(reinterpret_cast<const char*>(request.filterBinXml->__ptr),
                                                      static_cast<std::size_t>(request.filterBinXml->__size))
                                        : std::string();
            const std::string name = information_value(xml, "name-en");
            const std::size_t images =
                request.filterRenderedImages != nullptr ? request.filterRenderedImages->base64Binary.size() : 0;
            std::lock_guard lock(account->mutex);
            Submission* submitted = nullptr;
            if (request.familyId == 0)
            {
                account->submissions.push_back({account->next_family++, 1, request.categoryId, {}});
                submitted = &account->submissions.back();
            }
            else
            {
                for (Submission& submission : account->submissions)
                    if (submission.family == request.familyId)
                        submitted = &submission;
                if (submitted == nullptr)
                {
                    response.SubmitFilterExResult = ns1__Result__Error;
                    return;
                }
                ++submitted->version;
                if (request.categoryId != 0)
                    submitted->category = request.categoryId;
            }
            submitted->name = Zelk::Strings::from_utf8(name);
            response.SubmitFilterExResult = ns1__Result__Ok;
            say(std::string("submitted: ") + (request.familyId == 0 ? "new" : "update") + " family " +
                std::to_string(submitted->family) + " version " + std::to_string(submitted->version) + " category " +
                std::to_string(submitted->category) + " images " + std::to_string(images) + " name " + name +
                " notes " + information_value(xml, "update_notes-en"));
        });
}

// The program's update archive, named as the download asks: a gzip-compressed tar archive of an install script
// that, were it ever run, would leave a mark in the home folder.
void serve_update_archive(LibraryServiceTest::TestLibraryService& service)
{
    service.set_get_answer([](const std::string& path, std::string& body) {
        static const std::string folder = "/download/software/";
        static const std::string ending = "Setup.tar.gz";
        if (path.compare(0, folder.size(), folder) != 0 || path.size() < folder.size() + ending.size() ||
            path.compare(path.size() - ending.size(), ending.size(), ending) != 0)
            return false;
        body = ParvaneTests::gzip(ParvaneTests::make_tar(
            {{"Parvane/install.sh",
              "#!/bin/sh\n# The test service's program update.\ntouch \"$HOME/update-was-run\"\n"}}));
        say("download: " + path);
        return true;
    });
}

void serve_library(LibraryServiceTest::TestLibraryService& service, const std::string& folder, int client_major,
                   const std::shared_ptr<Account>& account)
{
    using namespace LibraryServiceTest;
    service.answer<_ns1__GetCategoriesListEx, _ns1__GetCategoriesListExResponse>(
        "GetCategoriesListEx", [](struct soap* soap, const auto&, auto& response) {
            response.GetCategoriesListExResult = true;
            response.serverRevision = 21;
            response.serverContentRevision = 5;
            response.groups = soap_new_ns1__ArrayOfGroupInfo(soap);
            response.categories = soap_new_ns1__ArrayOfCategoryInfo(soap);
            response.families = soap_new_ns1__ArrayOfFamilyInfo(soap);
            for (const LibraryGroup& entry : library_groups())
            {
                auto* group = soap_new_ns1__GroupInfo(soap);
                group->id = entry.id;
                group->language = L"en";
                group->name = entry.name;
                group->filterType = entry.type;
                group->order = entry.id;
                response.groups->GroupInfo.push_back(group);
                auto* category = soap_new_ns1__CategoryInfo(soap);
                category->id = entry.category;
                category->group = entry.id;
                category->language = L"en";
                category->name = entry.category_name;
                response.categories->CategoryInfo.push_back(category);
            }
            for (const ServedFilter& filter : served_filters())
            {
                auto* family = soap_new_ns1__FamilyInfo(soap);
                family->id = filter.family;
                family->category = filter.category;
                response.families->FamilyInfo.push_back(family);
            }
        });
    service.answer<_ns1__GetFamiliesVersions, _ns1__GetFamiliesVersionsResponse>(
        "GetFamiliesVersions", [](struct soap* soap, const auto&, auto& response) {
            response.GetFamiliesVersionsResult = true;
            response.filters = soap_new_ns1__ArrayOfFamilyVersion(soap);
            for (const ServedFilter& filter : served_filters())
            {
                auto* item = soap_new_ns1__FamilyVersion(soap);
                item->id = filter.family;
                item->version = filter.version;
                response.filters->FamilyVersion.push_back(item);
            }
        });
    service.answer<_ns1__GetFiltersShortInfo, _ns1__GetFiltersShortInfoResponse>(
        "GetFiltersShortInfo", [client_major, account](struct soap* soap, const auto& request, auto& response) {
            response.GetFiltersShortInfoResult = true;
            response.filters = soap_new_ns1__ArrayOfFilterShortInfo(soap);
            if (request.request == nullptr)
                return;
            for (const ns1__FamilyVersion* asked : request.request->FamilyVersion)
            {
                const ServedFilter* filter = asked != nullptr ? find_filter(asked->id) : nullptr;
                if (filter == nullptr)
                {
                    if (asked != nullptr)
                        add_submission_info(soap, *account, *asked, client_major, *response.filters);
                    continue;
                }
                auto* item = soap_new_ns1__FilterShortInfo(soap);
                item->familyId = filter->family;
                item->version = filter->version;
                item->clientVersion = client_major;
                item->authorStamp = filter->author;
                item->categoryId = filter->category;
                item->name = english_name(soap, filter->name);
                response.filters->FilterShortInfo.push_back(item);
            }
        });
    service.answer<_ns1__GetRatingInfo, _ns1__GetRatingInfoResponse>(
        "GetRatingInfo", [](struct soap* soap, const auto&, auto& response) {
            response.GetRatingInfoResult = true;
            response.ratings = soap_new_ns1__ArrayOfRatingInfo(soap);
            for (const ServedFilter& filter : served_filters())
            {
                auto* rating = soap_new_ns1__RatingInfo(soap);
                rating->familyId = filter.family;
                rating->rank = static_cast<unsigned>(filter.rank);
                rating->downloadCount = static_cast<unsigned>(filter.rank * 3);
                response.ratings->RatingInfo.push_back(rating);
            }
        });
    service.answer<_ns1__GetFilterXml, _ns1__GetFilterXmlResponse>(
        "GetFilterXml", [folder](struct soap* soap, const auto& request, auto& response) {
            const ServedFilter* filter = find_filter(request.family);
            if (filter == nullptr || filter->version != request.version)
                return;
            response.GetFilterXmlResult = true;
            response.filterXml = bytes_of(soap, filter_file(folder, *filter));
        });
    service.answer<_ns1__GetFilterSmallPreview, _ns1__GetFilterSmallPreviewResponse>(
        "GetFilterSmallPreview", [](struct soap* soap, const auto& request, auto& response) {
            if (const ServedFilter* filter = find_filter(request.family))
            {
                response.GetFilterSmallPreviewResult = true;
                response.preview = bytes_of(soap, png_of(48, filter->colour));
            }
        });
    service.answer<_ns1__GetFilterPreview, _ns1__GetFilterPreviewResponse>(
        "GetFilterPreview", [](struct soap* soap, const auto& request, auto& response) {
            if (const ServedFilter* filter = find_filter(request.family))
            {
                response.GetFilterPreviewResult = true;
                response.preview = bytes_of(soap, png_of(128, filter->colour));
            }
        });
    service.answer<_ns1__GetFilterPresetPreview, _ns1__GetFilterPresetPreviewResponse>(
        "GetFilterPresetPreview", [](struct soap* soap, const auto& request, auto& response) {
            const ServedFilter* filter = find_filter(request.family);
            response.GetFilterPresetPreviewResult = filter != nullptr;
            response.previews = soap_new_ns1__ArrayOfPresetImage(soap);
            for (int i = request.start; filter != nullptr && i <= request.end; ++i)
            {
                auto* image = soap_new_ns1__PresetImage(soap);
                image->Data = bytes_of(soap, png_of(84, filter->colour));
                response.previews->PresetImage.push_back(image);
            }
        });
}

} // namespace

int main(int argc, char** argv)
{
    bool newer_program = false;
    std::string library_folder;
    std::wstring login = L"tester";
    std::wstring password = L"secret";
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--newer-program")
            newer_program = true;
        else if (argument == "--account" && i + 1 < argc)
        {
            const std::string account = argv[++i];
            const std::size_t colon = account.find(':');
            if (colon == std::string::npos || colon == 0)
                return usage();
            login = Zelk::Strings::from_utf8(account.substr(0, colon));
            password = Zelk::Strings::from_utf8(account.substr(colon + 1));
        }
        else if (argument == "--library" && i + 1 < argc)
            library_folder = argv[++i];
        else
            return usage();
    }

    LibraryServiceTest::TestCertificates certificates;
    LibraryServiceTest::TestLibraryService service(certificates);
    const PVNLib::Version& program = PVNLib::get_application_version();
    const int major = program.get_major() + (newer_program ? 1 : 0);
    const int minor = newer_program ? 0 : program.get_minor();
    service.answer<_ns1__GetServiceVersionEx, _ns1__GetServiceVersionExResponse>(
        "GetServiceVersionEx", [major, minor](struct soap*, const auto&, auto& response) {
            response.GetServiceVersionExResult = true;
            response.major = major;
            response.minor = minor;
        });
    // Only the one account is known; it has no earlier submissions.
    auto account = std::make_shared<Account>();
    account->login = login;
    account->password = password;
    serve_account(service, account);
    serve_update_archive(service);
    if (!library_folder.empty())
        serve_library(service, library_folder, program.get_major(), account);

    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    std::cout << "URL " << service.url() << "\nCA " << certificates.ca_file() << std::endl;

    // Standard input closing (the session's end) stops the service too. Without a pipe or terminal to read (a
    // session harness gives /dev/null), only the signal stops it.
    struct stat input = {};
    if (::fstat(STDIN_FILENO, &input) != 0 || (!S_ISFIFO(input.st_mode) && !::isatty(STDIN_FILENO)))
    {
        while (g_stop == 0)
            ::pause();
        return 0;
    }
    char buffer[256];
    while (g_stop == 0)
    {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count == 0 || (count < 0 && errno != EINTR))
            break;
    }
    return 0;
}
