// Runs the TLS test service of the online filter library on its own, so that a session can start it beside
// `parvane`: it prints the service's address and the file of its certificate authority (for SSL_CERT_FILE),
// answers the handshake with the program's version (or a newer one), knows one user account, and serves its
// in-memory library until standard input closes or it is asked to stop.
// With --library it also serves a small filter library: two groups with a category each, four of the example
// filters under library ids of their own (the effects with extra presets on other built-in images), their names,
// ranks, thumbnails and previews.
//   pvn-library-service [--newer-program] [--account LOGIN:PASSWORD] [--library EXAMPLES_FOLDER]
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
    std::cerr << "usage: pvn-library-service [--newer-program] [--account LOGIN:PASSWORD] [--library EXAMPLES_FOLDER]\n";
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

const std::vector<ServedFilter>& served_filters()
{
    static const std::vector<ServedFilter> filters = {
        {7101, 2, 71, 2, L"Inverted Colours", L"Sample Author", "color/Invert.pvxml", {"GARLIC_OPAQUE", "KINGFISHER_OPAQUE"}, {200, 60, 60}},
        {7102, 1, 71, 3, L"Hue Shift", L"Sample Author", "color/HueSaturation.pvxml", {"LADYBUG_OPAQUE"}, {60, 160, 70}},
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

const ServedFilter* find_filter(int family)
{
    for (const ServedFilter& filter : served_filters())
        if (filter.family == family)
            return &filter;
    return nullptr;
}

void serve_library(LibraryServiceTest::TestLibraryService& service, const std::string& folder, int client_major)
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
            const struct
            {
                int id;
                const wchar_t* name;
                ns1__FilterType type;
                int category;
                const wchar_t* category_name;
            } groups[] = {{1, L"Effects", ns1__FilterType__Effect, 71, L"Colour"},
                          {2, L"Textures", ns1__FilterType__Texture, 72, L"Patterns"}};
            for (const auto& entry : groups)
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
        "GetFiltersShortInfo", [client_major](struct soap* soap, const auto& request, auto& response) {
            response.GetFiltersShortInfoResult = true;
            response.filters = soap_new_ns1__ArrayOfFilterShortInfo(soap);
            if (request.request == nullptr)
                return;
            for (const ns1__FamilyVersion* asked : request.request->FamilyVersion)
            {
                const ServedFilter* filter = asked != nullptr ? find_filter(asked->id) : nullptr;
                if (filter == nullptr)
                    continue;
                auto* item = soap_new_ns1__FilterShortInfo(soap);
                item->familyId = filter->family;
                item->version = filter->version;
                item->clientVersion = client_major;
                item->authorStamp = filter->author;
                item->categoryId = filter->category;
                item->name = soap_new_ns1__ArrayOfLocalizedName(soap);
                auto* name = soap_new_ns1__LocalizedName(soap);
                name->language = L"en";
                name->name = filter->name;
                item->name->LocalizedName.push_back(name);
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
    service.answer<_ns1__GetUserFilters, _ns1__GetUserFiltersResponse>(
        "GetUserFilters", [login, password](struct soap* soap, const auto& request, auto& response) {
            if (request.login != login || request.passwd != password)
            {
                response.GetUserFiltersResult = ns1__UserFiltersResult__UnknownUser;
                return;
            }
            response.GetUserFiltersResult = ns1__UserFiltersResult__Ok;
            response.filters = soap_new_ns1__ArrayOfUserFilterInfo(soap);
        });

    if (!library_folder.empty())
        serve_library(service, library_folder, program.get_major());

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
