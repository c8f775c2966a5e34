// What a click on a link of a notice in the documents' notification strip does: the link's id as the notice
// wrote it, turned into the window's action and, for the two forms that carry one, the filter identifier behind
// the fixed beginning. Ids are compared exactly; an unknown id does nothing.
#pragma once

#include <string>

namespace PVN::NoticeLinks
{

enum class Action
{
    None,
    OpenImage,
    ImportedImages,
    SelectFilterToProject,
    OpenFilter,
    ScriptsOptions,
    UpdateProgram,
    DownloadPage,
    GammaOptions,
    FilterUpdates,
    // Edits the current filter; EditReadyFilter only while the active document is ready to render.
    EditFilter,
    EditReadyFilter,
    ProgramUpdates,
    UpdateCategoryStructure,
    SynchronizeFilterList,
};

struct Link
{
    Action action = Action::None;
    // The filter identifier of SelectFilterToProject and OpenFilter.
    std::wstring filter_id;
};

Link parse(const std::wstring& id);

// The address of a web page the window opens for a link or a library message: only "http://" and "https://"
// addresses with a host, without spaces or control characters, are handed to the desktop.
bool is_web_address(const std::wstring& address);

} // namespace PVN::NoticeLinks
