// The checks of the artboard properties dialog before it accepts: the name (not empty, not the placeholder, at
// most 200 characters, none of the characters \/:*?"<>| and no control character, unique in the project) and
// the size of a blank image (1 to 65536 pixels a side); and the text that reports an import of images into the
// project.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace PVN
{

class ArtboardRules
{
public:
    static constexpr std::size_t MAX_NAME_LENGTH = 200;
    static constexpr std::uint32_t MAX_SIDE = 65536;
    static const wchar_t* const PLACEHOLDER;
    static const wchar_t* const FORBIDDEN_CHARACTERS;

    struct Refusal
    {
        std::wstring message;
        // A caution rather than an information.
        bool caution = false;
    };

    // The text as the name field holds it; the placeholder counts as empty.
    static std::optional<Refusal> check_name(const std::wstring& name, const std::wstring& current_name,
                                             const std::vector<std::wstring>& project_names);
    // The texts of the width and height fields.
    static std::optional<Refusal> check_size(const std::wstring& width, const std::wstring& height);
    // Decimal digits only, within 64 bits.
    static std::optional<std::uint64_t> parse_side(const std::wstring& text);

    // One imported file as the import reports it.
    struct ImportResult
    {
        std::wstring path;
        std::wstring display_name;
        // A ProjectImportManager::ImportRecord status: imported, an identical image was there already, or failed.
        std::int32_t status = 0;
        // The same file came twice in one import.
        bool duplicate = false;
        std::wstring error;
    };

    // The text of the "Import Results" message; empty for no result.
    static std::wstring make_import_report(const std::vector<ImportResult>& results);
};

} // namespace PVN
