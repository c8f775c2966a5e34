// The file types of the open and save panels and the checks on them; no Qt type, so that code
// above the window layer can describe file types without seeing the toolkit.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Zelk
{

// One file type of a panel: description and extension (with its leading full stop).
using FileFilterPair = std::pair<std::wstring, std::wstring>;
using FileFilterData = std::vector<FileFilterPair>;

// Answer of a panel's run.
enum PanelResult : int
{
    PANEL_CANCEL = 0,
    PANEL_OK = 1,
};

// The path with old_extension (when not empty) removed from its end, compared ignoring case,
// and new_extension appended.
std::wstring replace_file_extension(const std::wstring& path, const std::wstring& old_extension,
                                    const std::wstring& new_extension);

// ArgumentError unless index (1-based) names a pair of the data.
void check_filter_index(const FileFilterData& data, std::uint32_t index);

// The entry "All Files (*)" a panel's type list ends with.
extern const wchar_t* const ALL_FILES_TYPE;

// The entries of a panel's type list: one per file type, named with its patterns ("JPEG (*.jpg *.jpeg *.jpe)";
// neighbouring pairs of one description are one type), then ALL_FILES_TYPE. A type whose extensions are all
// empty matches no file name and is left out.
std::vector<std::wstring> file_type_names(const FileFilterData& data);

// The entry of every type's patterns that an open panel's type list begins with when it lists two types or more.
extern const wchar_t* const ALL_SUPPORTED_TYPE;

// The entries of an open panel's type list: as file_type_names, preceded, for two types or more, by one entry of
// every pattern of them ("All Supported Files (*.bmp *.jpg ...)"), so that the panel starts by listing every file it
// offers, as a panel without a type list does.
std::vector<std::wstring> open_file_type_names(const FileFilterData& data);

} // namespace Zelk
