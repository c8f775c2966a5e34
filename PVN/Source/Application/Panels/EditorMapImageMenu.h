// The image menu of a map control in the editor and the main window, without a window: which rows it has, which
// are enabled and checked for the control's image, the filter's place (a project's filter takes project images
// only) and the recent list, and what a chosen row asks for. The form shows the rows and carries out the choice.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace Controls
{
class MappableControl;
class Menu;
} // namespace Controls

namespace PVN
{

class XProject;

class EditorMapImageMenu
{
public:
    enum Id : std::uint32_t
    {
        LOAD_IMAGE = 1,
        OPEN = 2,
        PROJECT_IMAGES = 3,
        RELOAD = 4,
        UNLOAD = 5,
        PLACEMENT = 6,
        RECENT_IMAGES = 7,
        BUILT_IN_PREVIEWS = 8,
        USE_TRANSPARENCY = 9,
        // The recent entries take RECENT_BASE + 1 to + 9, the "Empty" placeholder RECENT_BASE + 10.
        RECENT_BASE = 10,
        BUILT_IN_FIRST = 21,
        PROJECT_FIRST = 1000,
    };

    struct ProjectImage
    {
        std::wstring name;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t id = 0;
    };

    struct State
    {
        bool project = false;
        // The control's image id; empty when it has none.
        std::wstring image_id;
        // The form's choice for controls that show no built-in image.
        bool use_transparency = false;
        std::vector<std::wstring> recent;
        std::vector<ProjectImage> project_images;
        // Shortens the full path of a recent entry whose name several entries share; none keeps it whole.
        std::function<std::wstring(const std::wstring&)> shorten_path;
    };

    struct Row
    {
        std::uint32_t id = 0;
        std::wstring caption;
        // The submenu row it lies in; 0 for the menu itself.
        std::uint32_t parent = 0;
        bool enabled = true;
        bool checked = false;
        bool radio = false;
        bool separator_before = false;
        bool submenu = false;
    };

    // The state of a map control's menu: its image, the form's transparency choice, the recent images, and a
    // project's images when the filter is a project's.
    // The recent images are the preferences' list; a project's filter offers the open project's images (none:
    // null).
    static State state_of(const Controls::MappableControl& map, bool project, bool use_transparency,
                          const std::list<std::wstring>& recent, const XProject* open_project);
    // The rows in menu order, the recent entries included (numbered labels, a name shown once by its file name
    // alone, a name that several entries share by the full path).
    static std::vector<Row> rows(const State& state);
    // Puts the rows into the menu, each submenu row holding the rows that name it as their parent.
    static void fill_menu(Controls::Menu& menu, const std::vector<Row>& rows);
    // The check mark of "Use Transparency": the control's built-in image decides, else the form's choice.
    static bool transparent(const State& state);

    enum class Action
    {
        NONE,
        OPEN_FILE,
        RELOAD,
        UNLOAD,
        PLACEMENT,
        LOAD,
        FLIP_TRANSPARENCY,
    };

    struct Choice
    {
        Action action = Action::NONE;
        // LOAD: the image id or path to load.
        std::wstring image;
        // LOAD of a recent entry: the path is put first in the recent list again.
        bool from_recent = false;
        // LOAD of a project image: the project is marked changed.
        bool project_changed = false;
        // UNLOAD: the form's choice afterwards.
        bool use_transparency = false;
    };

    // What the chosen identifier asks for. StateError "Invalid recent image menu item index = %d" past the recent
    // list, LogicError "Invalid standard image menu item index = %d" past the built-in images, LogicError "Invalid
    // standard image id = %ls" for a built-in image without counterpart, ArgumentError for a project image number
    // past the project's images.
    static Choice resolve(std::uint32_t id, const State& state);

    // What the window does for a choice; the control's image and the transparency choice are changed here.
    struct Steps
    {
        // Runs the window's open dialog and loads the file chosen.
        std::function<void()> open_file;
        // Loads the image (an id or a path): again for a reload, or a recent entry.
        std::function<void(const std::wstring& image, bool reload, bool from_recent)> load;
        // After the control's image was cleared; may be empty.
        std::function<void()> unloaded;
        std::function<void()> placement;
        std::function<void()> project_changed;
    };
    // Carries out the choice on the control and the window's transparency choice, the window's part by the steps.
    static void carry_out(const Choice& choice, Controls::MappableControl& map, bool& use_transparency,
                          const Steps& steps);

    // The labels of the recent entries, most recent first, at most nine: "%u %ls" with the file name, or with the
    // full path (through shorten when given) for a name that several entries share, letter case aside.
    static std::vector<std::wstring> recent_labels(
        const std::vector<std::wstring>& recent, const std::function<std::wstring(const std::wstring&)>& shorten = {});
};

} // namespace PVN
