/*
 * Composes each notice from plain text and three pieces of markup that ScriptBasedControl supplies
 * by index: line break, bold and link. A link's id is what NoticeLinks::parse later receives, so
 * an id changed here must change in its table or prefixes too. That link id is separate from the
 * notice's message id, though some notices use one string for both. Where there is nothing to
 * tell, the result is a notice with an empty text, which the caller has to check for.
 */
#include "Application/Browser/Logic/NoticeTexts.h"

#include "Controls/Widgets/ScriptBasedControl.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Strings.h"

namespace PVN::NoticeTexts
{

using Zelk::Strings::format;

namespace
{

// Format 0 is used as it stands, with no arguments filled in.
std::wstring line_break()
{
    return Controls::ScriptBasedControl::get_format(0);
}

// The text goes in as an argument and not as the format, so a percent sign inside it is not read
// as a placeholder.
std::wstring bold(const std::wstring& text)
{
    return format(Controls::ScriptBasedControl::get_format(2), text.c_str());
}

// The order of arguments matters: format 5 takes the id first and the visible text second.
std::wstring link(const std::wstring& id, const std::wstring& text)
{
    return format(Controls::ScriptBasedControl::get_format(5), id.c_str(), text.c_str());
}

} // namespace

Notice filter_updates_available(std::uint32_t count)
{
    // Zero is not caught here and would read "0 filter updates available", so the caller must
    // check the count first. The cast matches %d.
    const std::wstring head = count == 1 ? std::wstring(L"1 filter update available.")
                                         : format(L"%d filter updates available", static_cast<int>(count));
    return {bold(head) + line_break() + L"For details, click " +
                link(L"ToolsFilterUpdates", L"Tools > Filter Updates..."),
            L"ToolsFilterUpdates", 30000};
}

Notice filter_updates_downloaded(std::uint32_t count)
{
    // Unlike the available-updates notice, zero is expected here and ends early, before a head
    // with "0" could be built.
    if (count == 0)
        return {L"", L"", 30000};
    const std::wstring head = count == 1 ? std::wstring(L"1 filter update has been downloaded.")
                                         : format(L"%u filter updates have been downloaded.", count);
    return {bold(head) + line_break() + L"(shown in bold in the filter list).", L"", 30000};
}

Notice favorites_added(std::uint32_t count)
{
    // The count chooses between singular and plural and is not shown itself.
    const wchar_t* head = count == 1 ? L"The filter has been added to the default Favorite folder."
                                     : L"The filters have been added to the default Favorite folder.";
    return {std::wstring(head) + line_break() + L"To add filters to custom Favorite folders, use drag-and-drop.",
            L"FavoritesMessageID", 30000};
}

Notice filter_added(const std::wstring& name, const std::wstring& filter_id)
{
    // The identifier is glued to the link's fixed beginning, which parse cuts off again: filter
    // "abc" travels as "OpenFilterLinkabc". Changing the beginning on one side alone would leave
    // the link without effect.
    return {format(L"The filter '%ls' has been added to Parvane.", name.c_str()) + line_break() +
                link(L"OpenFilterLink" + filter_id, L"Open the filter in a new tab."),
            L"OpenFiltertMessageID", 10000};
}

Notice load_problem(std::int32_t problem)
{
    // Shared beginning of the two newer-version notices; it ends in an open sentence that the
    // link's text completes.
    const std::wstring newer = std::wstring(L"Some filters could not be loaded because they require a") + line_break() +
                               L"newer version of Parvane. Click here to ";
    switch (problem)
    {
    case PVNLib::LOAD_PROBLEM_NEWER_MINOR:
        // The link is made first and then wrapped in bold, so the whole link stands out while its
        // id stays intact.
        return {newer + bold(link(L"UpdateProgramLink", L"update Parvane.")), L"UpdateProgramMessageID", -1};
    case PVNLib::LOAD_PROBLEM_NEWER_MAJOR:
        return {newer + bold(link(L"UpgradeProgramLink", L"visit our Downloads page.")), L"UpgradeProgramMessageID",
                -1};
    case PVNLib::LOAD_PROBLEM_INVALID_FORMAT:
        return {L"Some filters could not be loaded because their file format is invalid.", L"UpgradeProgramMessageID",
                -1};
    case PVNLib::LOAD_PROBLEM_INVALID_PRESETS:
        return {L"Some filters could not be loaded because their preset file format is invalid.",
                L"UpgradeProgramMessageID", -1};
    // Any other code lands here, so a newly added problem stays silent until it gets its own case.
    default:
        return {L"", L"", -1};
    }
}

Notice preset_notes()
{
    return {bold(L"You can add notes to presets.") + line_break() +
                L"To add a note, right-click the preset and select Notes from the menu.",
            L"PresetNameBalloonShownID", -1};
}

Notice library_changed(std::int32_t kind)
{
    // The same string serves as link id and message id for both kinds, but the two uses are
    // independent: parse sees the one inside the text.
    if (kind == 1)
        return {bold(L"Filter Library: category structure updated.") + line_break() + L"Click here to " +
                    link(L"UpdateCategoryStructureLink", L"download a new category list."),
                L"UpdateCategoryStructureLink", 30000};
    if (kind == 2)
        return {bold(L"Filter Library update: some filters were removed.") + line_break() + L"Click here to " +
                    link(L"SynchronizingFiltersListLink", L"synchronize the filter list with the server."),
                L"SynchronizingFiltersListLink", 30000};
    // Kinds other than 1 and 2 give no text.
    return {L"", L"", 30000};
}

Notice program_update_available()
{
    return {bold(L"An updated version of Parvane is available.") + line_break() + L"For details, click " +
                link(L"ToolsUpdates", L"Tools > Updates..."),
            L"ToolsUpdates", 30000};
}

Notice no_updates_found()
{
    return {bold(L"No updates found.") + line_break() + L"The software and filters are up-to-date.", L"", 30000};
}

Notice default_image(std::int32_t width, std::int32_t height)
{
    // The size is filled in before the bold markup is applied, so 640 by 480 reads "640x480
    // pixels" within the bold sentence. The link's id, "OpenLink", maps to the open-image action.
    return {bold(format(L"A default source image is used ('lifesaver', %dx%d pixels).", static_cast<int>(width),
                        static_cast<int>(height))) +
                line_break() + L"To change it, click " + link(L"OpenLink", L"Image > Open...") +
                L", or select a built-in preview image from the Image menu.",
            L"NewOpenCountMessageID", -1};
}

Notice usage_statistics_sent()
{
    return {bold(L"The usage stats have been sent successfully.") + line_break() +
                L"Thank you for contributing your data!",
            L"", 30000};
}

} // namespace PVN::NoticeTexts
