// Fuzz target: a project's description (project.xml) read as the project loader reads it, before any artboard
// or image is made. A description that reads keeps the loader's promises: at most the artboard limit, distinct
// artboard and image ids, an order naming each artboard of the file once, a selected artboard that is one of
// the ordered ones, sides within the bitmap limit, zoom factors the preview has, image extensions that are
// letters and digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "Application/Documents/Model/ProjectDescription.h"
#include "FuzzImage.h"
#include "Zelk_Graphics/Bitmap.h"

namespace
{

using PVN::ProjectDescription;

void check(bool holds)
{
    if (!holds)
        std::abort();
}

bool valid_side(std::int64_t side, bool optional)
{
    return (optional && side == 0) || (side > 0 && side <= Zelk::Graphics::BitmapBase::max_dimension);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ParvaneFuzz::InputStream input(data, size);
    ProjectDescription description;
    bool read = false;
    ParvaneFuzz::expect_clear_error([&] {
        description.read(input.get(), 3);
        read = true;
    });
    if (!read)
        return 0;
    check(description.get_artboards().size() <= ProjectDescription::MAX_ARTBOARDS);
    std::set<std::uint32_t> ids;
    for (const ProjectDescription::ArtboardRecord& artboard : description.get_artboards())
    {
        check(ids.insert(artboard.id).second);
        check(valid_side(artboard.width, true) && valid_side(artboard.height, true));
        check(!artboard.has_zoom || ProjectDescription::is_valid_zoom_factor(artboard.zoom));
    }
    std::set<std::uint32_t> ordered;
    for (const std::uint32_t id : description.get_artboards_ui_order())
        check(ids.count(id) == 1 && ordered.insert(id).second);
    const std::uint32_t selected = description.get_selected_artboard_id();
    check(ordered.empty() ? selected == ProjectDescription::NO_ARTBOARD : ordered.count(selected) == 1);
    std::set<std::uint32_t> image_ids;
    for (const ProjectDescription::ImageRecord& image : description.get_images())
    {
        check(image_ids.insert(image.image_id).second);
        check(ProjectDescription::is_valid_extension(image.file_ext));
        check(valid_side(image.width, false) && valid_side(image.height, false));
    }
    return 0;
}
