/*
 * Turns the results of an import into notice texts and a table of renames. summarize passes over
 * the records once, filling the table and counting the pictures that are not duplicates, then adds
 * at most two notices, successes before failures. Links and line breaks come from
 * ScriptBasedControl's formats and are joined on after the sentence itself is formatted.
 */
#include "Application/Browser/Logic/ImportNotices.h"

#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

namespace PVN::ImportNotices
{

using Zelk::Strings::format;
using Record = ProjectImportManager::ImportRecord;

namespace
{

constexpr const wchar_t* IMAGES_MESSAGE = L"ImportImagesMessageID";

std::wstring line_break()
{
    return Controls::ScriptBasedControl::get_format(0);
}

std::wstring link(const std::wstring& id, const std::wstring& text)
{
    return format(Controls::ScriptBasedControl::get_format(5), id.c_str(), text.c_str());
}

std::wstring shown_name(const Record& record)
{
    return !record.m_standard_image_name.empty() ? record.m_standard_image_name
                                                 : Zelk::IO::get_file_name(record.m_path);
}

// The filter names a built-in picture by its id and any other picture by its path.
const std::wstring& named_as(const Record& record)
{
    return !record.m_standard_image_id.empty() ? record.m_standard_image_id : record.m_path;
}

} // namespace

NoticeTexts::Notice filter_imported(const std::wstring& name, const std::wstring& filter_id, bool select_link)
{
    const std::wstring text = format(L"The filter '%ls' has been imported into the project.", name.c_str());
    if (!select_link)
        return {text, IMAGES_MESSAGE, 10000};
    // The link's id ends in filter_id, so links for different filters have different ids.
    return {text + line_break() +
                link(L"SelectFilterToProjectLink" + filter_id, L"Select the filter into the current artboard."),
            L"SelectFilterToProjectMessageID", 10000};
}

Summary summarize(const std::vector<Record>& results)
{
    Summary summary;
    // These point into results, which stays unchanged until the texts are built. The wording for a
    // single picture needs its name, and the failure text needs an error.
    const Record* first_imported = nullptr;
    const Record* first_failed = nullptr;
    int imported = 0;
    int failed = 0;
    for (const Record& record : results)
    {
        // The table is filled before the duplicate check, so a repeated record still writes its
        // entry, and the last one wins for the same name. A failed picture maps to an empty
        // string, one imported or already present to its number as text: m_id 7 gives "7".
        if (record.m_status == Record::FAILED)
            summary.renames[named_as(record)] = L"";
        else if (record.m_status == Record::IMPORTED || record.m_status == Record::ALREADY_IN_PROJECT)
            summary.renames[named_as(record)] = format(L"%u", record.m_id);
        // A picture the list named twice is counted once.
        if (record.m_is_duplicate)
            continue;
        if (record.m_status == Record::IMPORTED)
        {
            first_imported = first_imported != nullptr ? first_imported : &record;
            ++imported;
        }
        else if (record.m_status == Record::FAILED)
        {
            first_failed = first_failed != nullptr ? first_failed : &record;
            ++failed;
        }
    }
    // Pictures already in the project are in neither count, so a list of nothing else returns
    // renames but no notices.
    if (imported > 0)
    {
        const std::wstring head =
            imported == 1 ? format(L"%ls was imported into the project.", shown_name(*first_imported).c_str())
                          : format(L"%d images were imported into the project.", imported);
        summary.notices.push_back(
            {head + line_break() + link(L"ImportImagesLink", L"Imported Images..."), IMAGES_MESSAGE, 30000});
    }
    if (failed > 0)
    {
        // With several failures, only the first one's error is shown beside the count.
        const std::wstring text = failed == 1 ? format(L"Could not import %ls due to an error:\n%ls",
                                                       shown_name(*first_failed).c_str(), first_failed->m_error.c_str())
                                              : format(L"Could not import %d images due to errors:\n%ls", failed,
                                                       first_failed->m_error.c_str());
        summary.notices.push_back({text, IMAGES_MESSAGE, 30000});
    }
    return summary;
}

NoticeTexts::Notice custom_environment_replaced()
{
    // Only the first sentence goes through the format; the second follows the line break as plain
    // text.
    return {format(Controls::ScriptBasedControl::get_format(2),
                   L"Projects do not support user-imported HDRI lighting environments.") +
                line_break() + L"A default HDRI environment will be used.",
            L"RemoveCustomHDRIMessageID", 30000};
}

} // namespace PVN::ImportNotices
