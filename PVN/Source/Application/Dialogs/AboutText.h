// The mark-up of a filter's About text (its name and author, the library's figures for filters of the online
// library, the update's warning and notes, the description and keywords) and of an update that needs a newer
// program. Every inserted text loses its carriage returns, which alone open and close mark-up tags, so a title,
// an author or a link from a filter file or the library can never form a tag; an author link becomes a link
// only when it is a web address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace PVN
{

// What the library's structure tells of a filter of the online library.
struct AboutLibraryRecord
{
    std::uint32_t library_id = 0;
    // 1 low, 2 average, 3 high.
    // A PVNLib::LibraryStructure::UsageRank (0 when unknown).
    std::uint32_t rank = 0;
    std::uint32_t downloads = 0;
    bool rewarded = false;
    bool editors_pick = false;
    std::uint32_t author_filters = 0;
    bool prizewinner = false;
};

struct AboutTextInput
{
    std::wstring title;
    std::wstring author;
    std::wstring author_link;
    // Plain texts with line feeds and the stored "[br]" notation.
    std::wstring description;
    std::wstring keywords;
    std::wstring update_notes;
    // Only for filters of the online library.
    std::optional<AboutLibraryRecord> library;
    bool update_mode = false;
    bool warn_about_presets = false;
    bool prompts = false;
    // The click-counted address of the rewards page, and the library page's bare and click-counted addresses.
    std::wstring rewards_link;
    std::wstring permalink_address;
    std::wstring permalink_link;
};

std::wstring make_about_text(const AboutTextInput& input);

// The text of an update that this program version cannot install, with the download page's link.
std::wstring make_newer_program_text(const std::wstring& name, const std::wstring& author,
                                     const std::wstring& download_link);

// Whether a link may be opened: an http or https address (the scheme in any case).
bool is_web_link(const std::wstring& link);

// The text without carriage returns, so that it stands in mark-up literally.
std::wstring strip_markup(const std::wstring& text);

} // namespace PVN
