// Paths, folders and file-system helpers. Paths are wide strings with "/" as
// separator; every path handed to the system goes through `to_native_path`.
#pragma once

#include "Zelk_IO/Stream.h" // FileNotFound, DirectoryNotFound

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Zelk::IO
{

// One node of a folder listing, or the result of a node query.
struct NodeInfo
{
    static constexpr int type_file = 1;
    static constexpr int type_directory = 2;
    static constexpr int type_other = 3;

    std::wstring name;      // without its folder
    int type = 0;           // type_file, type_directory or type_other
    std::uint64_t time = 0; // modification time, 100-ns units since 1601-01-01
};

using NodeInfoList = std::vector<NodeInfo>;

// Type filter bits of the listings.
constexpr int filter_files = 1;
constexpr int filter_directories = 2;
constexpr int filter_all = 3;

// Progress callback of the tree operations; callback and argument may be null.
using ProgressCallback = void (*)(void* argument);

// ---- Path text ----
std::wstring get_path_separator();
bool is_absolute_path(const std::wstring& path);
std::wstring combine_path(const std::wstring& folder, const std::wstring& name);
// The folder keeps its trailing '/'.
void split_path(const std::wstring& path, std::wstring& folder, std::wstring& name);
// Split at the last '.'; the dot belongs to neither part.
void split_extension(const std::wstring& name, std::wstring& base, std::wstring& extension);
std::wstring get_file_name(const std::wstring& path);
std::wstring to_forward_slashes(const std::wstring& path);
void ensure_trailing_separator(std::wstring& path);
// Absolute, normalised form ("~" expanded, "." and ".." folded).
std::wstring get_absolute_path(const std::wstring& path);

// ---- File-system form of paths ----
// Lossless both ways: bytes of a name that are not UTF-8 become U+DC80..U+DCFF and back (Strings::from_utf8_escaped).
std::string to_native_path(const std::wstring& path);
std::wstring from_native_path(const std::string& path);
std::string resolve_aliases(const std::string& path);

// ---- Single nodes ----
// False (record untouched) when nothing is there.
bool get_node_info(const std::wstring& path, NodeInfo& info);
bool file_exists(const std::wstring& path);
bool directory_exists(const std::wstring& path);
std::uint64_t get_file_time(const std::wstring& path);
std::uint64_t get_directory_time(const std::wstring& path);
// Free bytes of the volume holding the path.
std::uint64_t get_free_space(const std::wstring& path);
// With `tolerant` a missing node gives false instead of an error.
bool delete_file(const std::wstring& path, bool tolerant = false);
// Whether the node at `path` lies in the folder `root` (or is the root itself) without a link on the way: the
// path is inside the root as written, the folders from the root down to the node resolve to the same folders
// below the resolved root, and the node itself is no link. Checked before a removal that must not reach
// outside the root; a node that is not there passes.
bool is_inside_without_links(const std::wstring& path, const std::wstring& root);
void make_directory(const std::wstring& path);
void remove_directory(const std::wstring& path);
void rename(const std::wstring& source, const std::wstring& target);
void copy_file(const std::wstring& source, const std::wstring& target);
// Never throws; false unless both are regular files with equal content.
bool files_equal(const std::wstring& a, const std::wstring& b);
// Replaces the file's content as one step: the bytes go to a new file beside it (created exclusively,
// permissions 0600), are flushed to disk and renamed over the path, so that a reader, a crash or a full disk
// never leaves a half-written file. On failure the path keeps its old content and the new file is removed.
void replace_file_contents(const std::wstring& path, const void* data, std::uint64_t size);
// Removes what interrupted replacements (`replace_file_contents`, `ReplacementFile`) left in the folder and the
// folders below it, links never followed: files "<name>.XXXXXX" beside their file "<name>", regular, of this
// user, with the writer's permissions 0600 and last written before this program started (a replacement that
// is still being written is newer). Folders that cannot be read and files that cannot be removed are passed
// over; returns how many were removed, each named in the process log.
std::size_t remove_stale_replacements(const std::wstring& folder);
// Moves a file that could not be read out of the way, to "path<suffix>" (or the first free "path (n)<suffix>"),
// so that writing the defaults does not destroy it; returns the new path.
std::wstring keep_unreadable_file(const std::wstring& path, const std::wstring& suffix);

// ---- Folders and trees ----
// Wildcard listing of `folder` with `mask` ('*', '?', '[...]'); names that
// begin with a period match only masks that begin with a period.
void get_node_list(const std::wstring& folder, const std::wstring& mask, int type_filter, NodeInfoList& list);
// Every entry of the folder (names with a leading period too); times are 0. Neither listing follows links:
// a link is left out (by get_node_list with a line in the process log).
void list_directory_entries(const std::wstring& folder, int type_filter, NodeInfoList& list);
void create_directories(const std::wstring& path);
void copy_directory(const std::wstring& source, const std::wstring& target, ProgressCallback callback, void* argument);
void copy_directory(const std::wstring& source, const std::wstring& target);
bool directories_equal(const std::wstring& a, const std::wstring& b, ProgressCallback callback, void* argument);
bool directories_equal(const std::wstring& a, const std::wstring& b);
void delete_directory(const std::wstring& folder, ProgressCallback callback, void* argument);
void delete_directory(const std::wstring& folder);
// Deletes everything inside the folder and keeps the folder.
void clear_directory(const std::wstring& folder);
bool is_directory_empty(const std::wstring& folder);
std::size_t count_nodes(const std::wstring& folder, bool files_excluded);
std::size_t count_files(const std::wstring& folder, const std::wstring& mask);
void copy_folder_attributes(const std::wstring& source, const std::wstring& target);

// ---- Unique names ----
// stem + suffix, else "stem (n)suffix" with the first free n from 1.
std::wstring make_unique_path(const std::wstring& stem, const std::wstring& suffix);
// path, else "path - Copy", else "path - Copy (n)" with the first free n from 2.
std::wstring make_unique_copy_directory(const std::wstring& path);

// ---- System folders ----
// Domains and folder types of `find_folder`.
constexpr int domain_on_appropriate_disk = -32767;
constexpr int domain_user = -32763;
constexpr std::uint32_t folder_type_temporary = 0x74656d70;           // 'temp'
constexpr std::uint32_t folder_type_application_support = 0x61737570; // 'asup'

// The system folder of the domain and type, created when missing; empty when unknown.
std::wstring find_folder(int domain, std::uint32_t folder_type);
std::wstring get_temp_directory();
std::wstring get_application_support_directory();

} // namespace Zelk::IO
