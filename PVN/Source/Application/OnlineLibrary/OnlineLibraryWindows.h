// The online library's windows as the main window reaches them: the program update check, the download and
// filter update windows, the library structure update, the submit wizard and the update a filter needs. Each
// call runs its windows modally over the parent and returns when they have closed.
#pragma once

#include "Application/Browser/BrowserOnlineLibrary.h"

#include <vector>

namespace PVNLib
{
class DownloadStorage;
}

namespace PVN
{

class ApplicationResources;
class ServicesHost;

class OnlineLibraryWindows : public BrowserOnlineLibrary
{
public:
    // Over the application's services and resources, which outlive it.
    OnlineLibraryWindows(ServicesHost& services, ApplicationResources& resources);

    void check_program_updates(Controls::Control* parent) override;
    std::uint32_t run_library_window(Controls::Control* parent, bool filter_updates) override;
    std::int32_t connect(Controls::Control* parent) override;
    bool run_structure_update(Controls::Control* parent, const std::wstring& progress_text) override;
    void offer_program_update(Controls::Control* parent, const std::wstring& question) override;
    void check_library_updates(Controls::Control* parent) override;
    bool send_usage_statistics(Controls::Control* parent) override;
    void submit_filter(Controls::Control* parent, PVNLib::FilterInfo& filter, std::int32_t filter_type,
                       const std::vector<std::int32_t>& problems) override;
    void check_for_update(Controls::Control* parent, const PVNLib::Version& required,
                          const std::wstring& path) override;
    FamilyDownload download_families(Controls::Control* parent, const std::vector<std::int32_t>& families) override;

    // The text shown when the program is the newest the library offers.
    static std::wstring no_updates_text(const PVNLib::Version& version);

private:
    PVNLib::DownloadStorage& storage();

    ServicesHost& m_services;
    ApplicationResources& m_resources;
};

} // namespace PVN
