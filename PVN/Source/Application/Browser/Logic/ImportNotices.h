// What the main window tells about an import into the open project, and how the imported filter's pictures are
// named afterwards: the notice of the project's copy, the counts of imported and failed pictures, and the map
// from each picture the filter named to the project image's number (an empty text for a failed one).
#pragma once

#include "Application/Browser/Logic/NoticeTexts.h"
#include "Application/Documents/Model/ProjectImportManager.h"

#include <map>
#include <string>
#include <vector>

namespace PVN::ImportNotices
{

// The project's copy of the filter; with the select link, a link that puts it on the current artboard.
NoticeTexts::Notice filter_imported(const std::wstring& name, const std::wstring& filter_id, bool select_link);

struct Summary
{
    // The imported pictures' notice, then the failed ones' (each only when there are any).
    std::vector<NoticeTexts::Notice> notices;
    std::map<std::wstring, std::wstring> renames;
};

Summary summarize(const std::vector<ProjectImportManager::ImportRecord>& results);

// The project keeps only the program's own lighting environments.
NoticeTexts::Notice custom_environment_replaced();

} // namespace PVN::ImportNotices
