// The built-in preview pictures: their ids, display names, the relative file names of their renditions, the
// file signatures and the pairing of each opaque picture with its transparent version.
#pragma once

// The ids, the id test and the default id come with the engine.
#include "PVNLib/Filters/StandardImages.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace PVN
{

struct StandardImageInfo
{
    std::wstring file_name;
    std::wstring display_name;
    // High 32 bits the file size, low 32 bits its Adler-32 checksum.
    uint64_t signature = 0;
};

struct StandardImageListEntry
{
    std::wstring id;
    std::wstring file_name;
    std::wstring display_name;
    uint64_t signature = 0;
};

struct StandardImageFiles
{
    std::wstring image_file;
    std::wstring mask_file;
};

struct StandardImageSignedFiles
{
    std::wstring image_file;
    uint64_t image_signature = 0;
    std::wstring mask_file;
    uint64_t mask_signature = 0;
};

const std::map<std::wstring, StandardImageInfo>& get_standard_images();
const std::map<std::wstring, StandardImageInfo>& get_opaque_standard_images();
const std::vector<StandardImageListEntry>& get_opaque_standard_image_list();
const std::vector<StandardImageListEntry>& get_transparent_standard_image_list();
const std::map<std::wstring, std::wstring>& get_standard_image_counterparts();
// ArgumentError "Image with id '%ls' is not a standard image" for any other id.
bool is_opaque_standard_image(const std::wstring& id);
const std::map<std::wstring, StandardImageFiles>& get_preset_thumbnail_images();
const std::map<std::wstring, StandardImageFiles>& get_filter_thumbnail_images();
const std::map<std::wstring, StandardImageSignedFiles>& get_library_preview_images();
const std::map<std::wstring, StandardImageFiles>& get_download_form_preview_images();
// Whether every signed file of the table (each source image, each library preview image and its mask) lies in
// the program folder with its signature's size and checksum; false at the first file that does not.
bool are_standard_image_files_intact(const std::wstring& program_folder);

} // namespace PVN
