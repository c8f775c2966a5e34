/*
 * Turns image sizes, usage lists and import records into the English texts of the imported images
 * window. The functions keep no state, so they can be called in any order, and the caller gathers
 * the counts, totals and user names. The status line formats its sizes through the byte formatter,
 * and the import summary takes names from the record helpers at the top. The short usage note and
 * its tooltip complement each other: the tooltip stays empty where the note already says
 * everything.
 */
#include "Application/Dialogs/ImportedImagesTexts.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

namespace PVN
{

namespace
{

using Record = ProjectImportManager::ImportRecord;

std::wstring last_component(const std::wstring& path)
{
    std::wstring folder;
    std::wstring name;
    Zelk::IO::split_path(path, folder, name);
    return name;
}

// The display name of a built-in picture, else the file name of the path.
std::wstring result_name(const Record& record)
{
    return record.m_standard_image_name.empty() ? last_component(record.m_path) : record.m_standard_image_name;
}

} // namespace

// Units switch at powers of 1000 but divide by powers of 1024, which keeps B, KB, MB and GB values
// below four whole digits. For example, 999999 bytes gives "976 KB" (integer division drops the
// fraction) and 1000000 gives "0.95 MB".
std::wstring format_byte_size(std::uint64_t bytes)
{
    // The cast matches %llu, because std::uint64_t may be a different type, such as unsigned long.
    const auto unsigned_text = [](const wchar_t* format, std::uint64_t value) {
        return Zelk::Strings::format(format, static_cast<unsigned long long>(value));
    };
    if (bytes < 1000)
        return unsigned_text(L"%llu B", bytes);
    if (bytes < 1000000)
        return unsigned_text(L"%llu KB", bytes / 1024);
    const double value = static_cast<double>(bytes);
    if (bytes < 1000000000ull)
        return Zelk::Strings::format(L"%.2f MB", value / 1048576.0);
    if (bytes < 1000000000000ull)
        return Zelk::Strings::format(L"%.2f GB", value / 1073741824.0);
    return Zelk::Strings::format(L"%.2f TB", value / 1099511627776.0);
}

std::wstring imported_images_status(std::size_t count, std::uint64_t total, std::size_t selected_count,
                                    std::uint64_t selected_size)
{
    if (count == 0)
        return L"No imported images";
    // Tested before the total count, so a lone image that is selected reads "1 image selected",
    // not "1 imported image".
    if (selected_count == 1)
        return Zelk::Strings::format(L"1 image selected (%ls)", format_byte_size(selected_size).c_str());
    if (count == 1 || selected_count == 0)
    {
        if (count == 1)
            return Zelk::Strings::format(L"1 imported image, %ls", format_byte_size(total).c_str());
        return Zelk::Strings::format(L"%u imported images, %ls total", static_cast<unsigned>(count),
                                     format_byte_size(total).c_str());
    }
    return Zelk::Strings::format(L"%u images selected (%ls)", static_cast<unsigned>(selected_count),
                                 format_byte_size(selected_size).c_str());
}

// Background users take precedence: with one of them, its name is shown and other_users is
// ignored.
std::wstring image_usage_text(const std::vector<std::wstring>& background_users, bool other_users)
{
    if (background_users.empty())
        return other_users ? L"used in project" : L"unused";
    if (background_users.size() == 1)
        return L"used in " + background_users.front();
    return Zelk::Strings::format(L"used in %d artboards", static_cast<int>(background_users.size()));
}

std::wstring image_usage_tooltip(const std::vector<std::wstring>& background_users,
                                 const std::vector<std::wstring>& control_users,
                                 const std::vector<std::wstring>& preset_users)
{
    const std::size_t total = background_users.size() + control_users.size() + preset_users.size();
    // A single background user is already named by the usage note. A single control or preset user
    // still gets a tooltip, since the note then says only "used in project".
    if (total == 0 || (total == 1 && background_users.size() == 1))
        return L"";
    std::wstring text;
    const auto add = [&](const std::vector<std::wstring>& names, const wchar_t* what) {
        for (const std::wstring& name : names)
        {
            // The separator depends on the whole text so far, so it also joins entries across the
            // three lists.
            if (!text.empty())
                text += L", ";
            text += name + what;
        }
    };
    add(background_users, L" (used as a background)");
    add(control_users, L" (used in filter controls)");
    add(preset_users, L" (used in filter presets)");
    return text + L".";
}

std::wstring import_results_message(const std::vector<Record>& results)
{
    if (results.empty())
        return L"";
    if (results.size() == 1)
    {
        const Record& record = results.front();
        const std::wstring name = last_component(result_name(record));
        if (record.m_status == Record::IMPORTED)
            return name + L" was successfully imported into the project.";
        if (record.m_status == Record::ALREADY_IN_PROJECT)
            return name + L" was not imported, because an identical image is already imported into the project.";
        return L"Could not import " + name + L"\n" + record.m_error;
    }
    // The format one takes a name (%ls), several a count (%d); swapping them would mismatch the
    // argument. Members point into results, which outlives the groups.
    struct Group
    {
        const wchar_t* one;
        const wchar_t* several;
        std::vector<const Record*> members;
    };
    // Array order is the order of the printed lines, and the indexes in the loop below rely on it.
    Group groups[] = {
        {L"- Successfully imported: %ls\n", L"- Successfully imported: %d images\n", {}},
        {L"- Skipped (already imported): %ls\n", L"- Skipped (already imported): %d images\n", {}},
        {L"- Skipped duplicate: %ls\n", L"- Skipped duplicate: %d images\n", {}},
        {L"- Import failed due to errors: %ls\n", L"- Import failed due to errors: %d images\n", {}},
    };
    for (const Record& record : results)
    {
        // Checked before the status, so a duplicate is counted once, in its own group, whatever
        // its status.
        if (record.m_is_duplicate)
            groups[2].members.push_back(&record);
        else if (record.m_status == Record::IMPORTED)
            groups[0].members.push_back(&record);
        else if (record.m_status == Record::ALREADY_IN_PROJECT)
            groups[1].members.push_back(&record);
        else
            groups[3].members.push_back(&record);
    }
    std::wstring text = L"Import results:\n";
    for (const Group& group : groups)
    {
        if (group.members.empty())
            continue;
        if (group.members.size() == 1)
            text += Zelk::Strings::format(group.one, result_name(*group.members.front()).c_str());
        else
            text += Zelk::Strings::format(group.several, static_cast<int>(group.members.size()));
    }
    return text;
}

} // namespace PVN
