// The marked-up texts of the notices the main window puts into the documents' notification strip, with the
// message id each is filed under (empty for none) and how long it stays (-1: until the user closes it).
#pragma once

#include <cstdint>
#include <string>

namespace PVN::NoticeTexts
{

struct Notice
{
    std::wstring text;
    std::wstring id;
    std::int32_t timeout = 30000;
};

// The update check's count of filter updates, above 0.
Notice filter_updates_available(std::uint32_t count);
// The filter updates the library window downloaded; no text for 0.
Notice filter_updates_downloaded(std::uint32_t count);
// Filters added to the default favourites folder, above 0.
Notice favorites_added(std::uint32_t count);
// A filter handed over from outside while no document is open.
Notice filter_added(const std::wstring& name, const std::wstring& filter_id);
// The storage's recorded load problem after a refresh: no text for the problems that get no notice.
Notice load_problem(std::int32_t problem);
// The update check's results other than filter updates: kind 1 categories, kind 2 removed filters.
Notice library_changed(std::int32_t kind);
Notice program_update_available();
// The third preset ever added: presets take notes (kept until closed).
Notice preset_notes();
Notice no_updates_found();
// The first show's note that the program's own picture is the source image, with its size.
Notice default_image(std::int32_t width, std::int32_t height);
Notice usage_statistics_sent();

} // namespace PVN::NoticeTexts
