#include "Application/Dialogs/ArtboardRules.h"

#include "Application/Documents/Model/ProjectImportManager.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <charconv>

namespace PVN
{

using Zelk::Strings::format;
using Status = ProjectImportManager::ImportRecord;

const wchar_t* const ArtboardRules::PLACEHOLDER = L"Artboard name";
const wchar_t* const ArtboardRules::FORBIDDEN_CHARACTERS = L"\\/:*?\"<>|";

namespace
{

ArtboardRules::Refusal information(std::wstring message)
{
    return {std::move(message), false};
}

std::wstring short_name(const ArtboardRules::ImportResult& result)
{
    if (!result.display_name.empty())
        return result.display_name;
    const std::size_t slash = result.path.find_last_of(L'/');
    return slash == std::wstring::npos ? result.path : result.path.substr(slash + 1);
}

} // namespace

std::optional<ArtboardRules::Refusal> ArtboardRules::check_name(const std::wstring& name,
                                                                const std::wstring& current_name,
                                                                const std::vector<std::wstring>& project_names)
{
    if (name.empty() || name == PLACEHOLDER)
        return information(L"Please enter the artboard name.");
    if (name.size() > MAX_NAME_LENGTH)
        return information(
            format(L"The artboard name length must not exceed %u characters.", static_cast<unsigned>(MAX_NAME_LENGTH)));
    // Control characters go too: the project file keeps the name in an XML attribute, where most of them make the
    // file unreadable and tab, line feed and carriage return read back as spaces.
    const bool forbidden = name.find_first_of(FORBIDDEN_CHARACTERS) != std::wstring::npos ||
                           std::any_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x20; });
    if (forbidden)
        return information(
            format(L"The artboard name must not contain the following characters: %ls", FORBIDDEN_CHARACTERS));
    if (name != current_name && std::find(project_names.begin(), project_names.end(), name) != project_names.end())
        return information(format(
            L"There's already an artboard named %ls in the project. The artboard name must be unique.", name.c_str()));
    return std::nullopt;
}

std::optional<std::uint64_t> ArtboardRules::parse_side(const std::wstring& text)
{
    const std::wstring trimmed = Zelk::Strings::trim(text);
    if (trimmed.empty() || trimmed.size() > 20)
        return std::nullopt;
    std::string digits;
    for (const wchar_t c : trimmed)
    {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        digits += static_cast<char>(c);
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::optional<ArtboardRules::Refusal> ArtboardRules::check_size(const std::wstring& width_text,
                                                                const std::wstring& height_text)
{
    if (Zelk::Strings::trim(width_text).empty())
        return information(L"Please specify the image width.");
    if (Zelk::Strings::trim(height_text).empty())
        return information(L"Please specify the image height.");
    const std::optional<std::uint64_t> width = parse_side(width_text);
    const std::optional<std::uint64_t> height = parse_side(height_text);
    // A number past 64 bits is as much too large as any other above the limit.
    const std::uint64_t w = width.value_or(UINT64_MAX);
    const std::uint64_t h = height.value_or(UINT64_MAX);
    if (w == 0 || h == 0)
        return Refusal{L"The image must have the dimensions of 1x1 pixels or larger.", true};
    if (w > MAX_SIDE || h > MAX_SIDE)
        return Refusal{format(L"The image dimensions must not exceed %ux%u pixels.", MAX_SIDE, MAX_SIDE), true};
    return std::nullopt;
}

std::wstring ArtboardRules::make_import_report(const std::vector<ImportResult>& results)
{
    if (results.empty())
        return {};
    if (results.size() == 1)
    {
        const ImportResult& result = results.front();
        const std::wstring name = short_name(result);
        switch (result.status)
        {
        case Status::IMPORTED:
            return name + L" was successfully imported into the project.";
        case Status::ALREADY_IN_PROJECT:
            return name + L" was not imported, because an identical image is already imported into the project.";
        default:
            return L"Could not import " + name + L"\n" + result.error;
        }
    }
    struct Line
    {
        const wchar_t* one;
        const wchar_t* many;
        bool (*counts)(const ImportResult&);
    };
    static const Line lines[] = {
        {L"- Successfully imported: %ls\n", L"- Successfully imported: %d images\n",
         [](const ImportResult& r) { return r.status == Status::IMPORTED && !r.duplicate; }},
        {L"- Skipped (already imported): %ls\n", L"- Skipped (already imported): %d images\n",
         [](const ImportResult& r) { return r.status == Status::ALREADY_IN_PROJECT; }},
        {L"- Skipped (duplicate path): %ls\n", L"- Skipped (duplicate path): %d images\n",
         [](const ImportResult& r) { return r.duplicate; }},
        {L"- Import failed due to errors: %ls\n", L"- Import failed due to errors: %d images\n",
         [](const ImportResult& r) { return r.status == Status::FAILED; }},
    };
    std::wstring text = L"Import results:\n";
    for (const Line& line : lines)
    {
        int count = 0;
        const ImportResult* first = nullptr;
        for (const ImportResult& result : results)
            if (line.counts(result))
            {
                if (first == nullptr)
                    first = &result;
                ++count;
            }
        if (count == 1)
            text += format(line.one, short_name(*first).c_str());
        else if (count > 1)
            text += format(line.many, count);
    }
    return text;
}

} // namespace PVN
