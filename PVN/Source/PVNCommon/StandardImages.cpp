/*
 * Builds the tables of built-in preview pictures and checks their installed files against fixed
 * signatures. Everything derives from one table of sixteen rows, the eight opaque versions first
 * and the eight transparent ones after them in the same picture order. The lookup functions turn
 * those rows into maps by id or into ordered lists, each built once and then returned by
 * reference. A row's position also selects its signature, so the row order and the signature
 * tables must change together. The file check at the end walks the source and library preview maps
 * and stops at the first mismatch.
 */
#include "PVNCommon/StandardImages.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace PVN
{

namespace
{

// Signatures (size << 32 | Adler-32 from the state 0) of the picture files installed in "Previews": the
// source images and the library preview images in row order (rows 1 to 8 opaque, 9 to 16 transparent), and
// the library preview masks by picture. They change whenever the pictures are redrawn.
const uint64_t s_source_signatures[16] = {
    0x000c00129b509b07ull, 0x000c0012ef98e2dbull, 0x000c0012fa5c0532ull, 0x000c0012a2bcf858ull,
    0x000c0012493e04c5ull, 0x000c001235f72289ull, 0x000c00123f81fc1eull, 0x000c0012d2b7a619ull,
    0x00100012092ab622ull, 0x00100012c9f3434eull, 0x00100012cb371cb8ull, 0x00100012009c0e01ull,
    0x00100012f5e32801ull, 0x0010001260ca6d20ull, 0x00100012c5fffae1ull, 0x00100012fa35f85dull};
// Indexed by row like the source table. The last eight values equal those of the source table, the
// first eight differ. As an example of the layout, 0x000c0036 in the high half stands for a file
// of 786486 bytes.
const uint64_t s_preview_signatures[16] = {
    0x000c0036059d9bf4ull, 0x000c003659e5e3c8ull, 0x000c003664a9061full, 0x000c00360d09f945ull,
    0x000c0036b37c05b2ull, 0x000c0036a0352376ull, 0x000c0036a9bffd0bull, 0x000c00363d04a706ull,
    0x00100012092ab622ull, 0x00100012c9f3434eull, 0x00100012cb371cb8ull, 0x00100012009c0e01ull,
    0x00100012f5e32801ull, 0x0010001260ca6d20ull, 0x00100012c5fffae1ull, 0x00100012fa35f85dull};
// Indexed by Row::picture, not by row, because the opaque and transparent versions of a picture
// share one mask file.
const uint64_t s_preview_mask_signatures[8] = {0x000c00361ce2b18full, 0x000c0036e86e6523ull, 0x000c0036342ef3afull,
                                               0x000c003614388c52ull, 0x000c0036aaa17298ull, 0x000c00369bb73a76ull,
                                               0x000c0036c5247fc8ull, 0x000c00367bde2674ull};

// One version of one picture. The field order matters, since rows() fills it by position; picture
// runs from 0 to 7 and is the same in both versions.
struct Row
{
    std::wstring id;
    std::wstring display_name;
    std::wstring number;
    bool opaque;
    int picture;
};

// Gives picture i the row i when opaque and i + 8 when transparent: picture 2 becomes rows 2 and
// 10. The id is the upper-case display name plus a suffix, so display names that differ only in
// case would collide in the maps. The engine's picture table must hold at least eight entries.
const std::vector<Row>& rows()
{
    static const std::vector<Row> table = [] {
        std::vector<Row> result;
        const auto& pictures = get_standard_pictures();
        for (int opaque = 1; opaque >= 0; --opaque)
            for (int i = 0; i < 8; ++i)
                result.push_back({Zelk::Strings::to_upper(std::wstring(pictures[i].display_name)) +
                                      (opaque ? L"_OPAQUE" : L"_TRANSPARENT"),
                                  pictures[i].display_name, pictures[i].number, opaque != 0, i});
        return result;
    }();
    return table;
}

// The row table is built when the program starts, before its main operation; each lookup table below is built
// on its first use.
[[maybe_unused]] const bool s_rows_built = (rows(), true);

// Joins the parts without separators, so an opaque source image is "Previews/StandardImageOpaque",
// then the number, the display name and the extension. The result is relative to the program
// folder.
std::wstring file_of(const Row& row, const wchar_t* rendition, const wchar_t* extension)
{
    return std::wstring(L"Previews/") + rendition + (row.opaque ? L"Opaque" : L"Transparent") + row.number +
           row.display_name + extension;
}

// Leaves the opacity out of the name, which is why both versions of a picture resolve to the same
// mask.
std::wstring mask_of(const Row& row, const wchar_t* rendition)
{
    return std::wstring(L"Previews/") + rendition + L"Mask" + row.number + row.display_name + L".bmp";
}

StandardImageFiles rendition_files(const Row& row, const wchar_t* rendition)
{
    // Opaque renditions are .bmp and transparent ones .tga; masks are .bmp for both.
    return {file_of(row, rendition, row.opaque ? L".bmp" : L".tga"), mask_of(row, rendition)};
}

// The index must be the row's own position in rows(), since it picks the signature. Source images
// are .tga for both versions, unlike the renditions.
StandardImageInfo info_of(const Row& row, std::size_t index)
{
    return {file_of(row, L"StandardImage", L".tga"), row.display_name, s_source_signatures[index]};
}

// Keeps the picture order, which the maps lose by sorting on the id.
std::vector<StandardImageListEntry> list_of(bool opaque)
{
    std::vector<StandardImageListEntry> list;
    // Runs over the whole table rather than one half so that i stays the row position: the
    // transparent entries get signatures 8 to 15.
    for (std::size_t i = 0; i < rows().size(); ++i)
        if (rows()[i].opaque == opaque)
        {
            const StandardImageInfo info = info_of(rows()[i], i);
            list.push_back({rows()[i].id, info.file_name, info.display_name, info.signature});
        }
    return list;
}

std::map<std::wstring, StandardImageFiles> renditions(const wchar_t* rendition)
{
    std::map<std::wstring, StandardImageFiles> map;
    for (const Row& row : rows())
        map[row.id] = rendition_files(row, rendition);
    return map;
}

} // namespace

const std::map<std::wstring, StandardImageInfo>& get_standard_images()
{
    static const auto map = [] {
        std::map<std::wstring, StandardImageInfo> result;
        for (std::size_t i = 0; i < rows().size(); ++i)
            result[rows()[i].id] = info_of(rows()[i], i);
        return result;
    }();
    return map;
}

const std::map<std::wstring, StandardImageInfo>& get_opaque_standard_images()
{
    static const auto map = [] {
        std::map<std::wstring, StandardImageInfo> result;
        for (std::size_t i = 0; i < rows().size(); ++i)
            if (rows()[i].opaque)
                result[rows()[i].id] = info_of(rows()[i], i);
        return result;
    }();
    return map;
}

const std::vector<StandardImageListEntry>& get_opaque_standard_image_list()
{
    static const auto list = list_of(true);
    return list;
}

const std::vector<StandardImageListEntry>& get_transparent_standard_image_list()
{
    static const auto list = list_of(false);
    return list;
}

// Maps in both directions, so looking up a counterpart's counterpart leads back to the first id.
const std::map<std::wstring, std::wstring>& get_standard_image_counterparts()
{
    static const auto map = [] {
        std::map<std::wstring, std::wstring> result;
        // Relies on the two versions of a picture lying exactly eight rows apart: row 2 pairs with
        // row 10.
        for (std::size_t i = 0; i < 8; ++i)
        {
            result[rows()[i].id] = rows()[i + 8].id;
            result[rows()[i + 8].id] = rows()[i].id;
        }
        return result;
    }();
    return map;
}

bool is_opaque_standard_image(const std::wstring& id)
{
    // Both sets are searched even after a hit, so that an id found in both raises the LogicError
    // instead of being taken as opaque.
    const bool opaque = get_opaque_standard_images().count(id) != 0;
    bool transparent = false;
    for (const StandardImageListEntry& entry : get_transparent_standard_image_list())
        transparent = transparent || entry.id == id;
    if (opaque && transparent)
        throw Zelk::LogicError(Zelk::Strings::format(
            L"Image with id '%ls' is in opaque and transparent image sets which is incorrect", id.c_str()));
    if (!opaque && !transparent)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Image with id '%ls' is not a standard image", id.c_str()));
    return opaque;
}

const std::map<std::wstring, StandardImageFiles>& get_preset_thumbnail_images()
{
    static const auto map = renditions(L"PresetThumbnail");
    return map;
}

const std::map<std::wstring, StandardImageFiles>& get_filter_thumbnail_images()
{
    static const auto map = renditions(L"FilterThumbnail");
    return map;
}

// The only rendition that carries signatures: the image's is chosen by row and the mask's by
// picture, so rows 2 and 10 both use mask signature 2.
const std::map<std::wstring, StandardImageSignedFiles>& get_library_preview_images()
{
    static const auto map = [] {
        std::map<std::wstring, StandardImageSignedFiles> result;
        for (std::size_t i = 0; i < rows().size(); ++i)
        {
            const StandardImageFiles files = rendition_files(rows()[i], L"FilterLibraryPreview");
            result[rows()[i].id] = {files.image_file, s_preview_signatures[i], files.mask_file,
                                    s_preview_mask_signatures[rows()[i].picture]};
        }
        return result;
    }();
    return map;
}

const std::map<std::wstring, StandardImageFiles>& get_download_form_preview_images()
{
    static const auto map = renditions(L"DownloadFormPreview");
    return map;
}

namespace
{

// The file has the size (high 32 bits) and the Adler-32 checksum from the state 0 (low 32 bits) of the signature.
// The size is compared first: a file of another size is not read.
bool verify_built_in_image(const std::wstring& folder, const std::wstring& file, uint64_t signature)
{
    const std::string path = Zelk::Strings::to_utf8(Zelk::IO::combine_path(folder, file));
    struct stat status;
    // A missing file, a directory or a wrong size ends the check here. The shift leaves the size
    // from the high half of the signature.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<uint64_t>(status.st_size) != (signature >> 32))
        return false;
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    // The size is compared again on the bytes actually read, because the file can change between
    // the stat and the read.
    if (stream.bad() || bytes.size() != (signature >> 32))
        return false;
    // Adler-32 normally starts from 1. The stored values were taken from 0, so a checksum from a
    // standard tool will not match them.
    Zelk::Adler32 checksum(0);
    checksum.update(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
    // The cast drops the size and keeps the checksum in the low 32 bits.
    return checksum.get_value() == static_cast<uint32_t>(signature);
}

} // namespace

// Files are visited in id order, sources before library previews. Each mask belongs to two ids, so
// a full pass reads it twice.
bool are_standard_image_files_intact(const std::wstring& program_folder)
{
    for (const auto& [id, info] : get_standard_images())
        if (!verify_built_in_image(program_folder, info.file_name, info.signature))
            return false;
    // The mask is looked at only when its image passed.
    for (const auto& [id, files] : get_library_preview_images())
        if (!verify_built_in_image(program_folder, files.image_file, files.image_signature) ||
            !verify_built_in_image(program_folder, files.mask_file, files.mask_signature))
            return false;
    return true;
}

} // namespace PVN
