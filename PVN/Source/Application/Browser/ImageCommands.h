// What the main window does with pictures for its areas: a source image loaded into the active document, whether
// one or a map control's picture is being read, the map controls' image menu (its rows, a chosen row carried
// out), the gamma notice, and the active image saved. The browser form implements it. UI thread only.
#pragma once

#include "Application/Panels/EditorMapImageMenu.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Controls
{
class MappableControl;
} // namespace Controls

namespace PVN
{

class ImageCommands
{
public:
    // Loads the image of the identifier into the active document: a built-in image's id, a project image's number
    // or the path of an image file; target 0 the image, 1 the selection.
    virtual void load_source_image(const std::wstring& id, std::int32_t target, bool add_to_recent) = 0;
    virtual bool is_loading_image() const = 0;
    virtual std::vector<EditorMapImageMenu::Row> map_image_menu_rows(const Controls::MappableControl& map) const = 0;
    virtual void choose_map_image_menu_item(Controls::MappableControl& map, std::uint32_t id) = 0;
    virtual bool is_loading_map_image() const = 0;
    // The gamma notice after a load (0) or a save or export (1).
    virtual void update_gamma_notice(std::int32_t kind) = 0;
    // Image > Save As...
    virtual void save_image() = 0;

protected:
    ~ImageCommands() = default;
};

} // namespace PVN
