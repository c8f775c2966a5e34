// How the main window opens the filter editor: the editor's folder installs what runs its window, so that the
// main window names nothing of it. The editor window's modes are defined here: edit a user filter, a library
// filter, or create a filter.
#pragma once

#include <cstdint>
#include <functional>

namespace Controls
{
class Control;
}

namespace PVNLib
{
class FilterCategory;
class FilterInfo;
} // namespace PVNLib

namespace PVN
{

class DocumentServices;
class ServicesHost;

class FilterEditorLauncher
{
public:
    static constexpr std::int32_t MODE_NO_EDIT_SESSION = 0;
    static constexpr std::int32_t MODE_EDIT_USER_FILTER = 1;
    static constexpr std::int32_t MODE_EDIT_LIBRARY_FILTER = 2;
    static constexpr std::int32_t MODE_CREATE_FILTER = 3;

    // Runs an edit session of the filter (null to create one) over the parent, with the main window's services
    // and document services; a save lands in the category (null: where the editor puts it). True when the
    // session saved; the filter is then the stored one. The Use Transparency state of the map controls' image
    // menus goes in and comes back as the editor left it.
    using Launch = std::function<bool(Controls::Control* parent, ServicesHost& services, DocumentServices& documents,
                                      PVNLib::FilterInfo*& filter, std::int32_t mode, PVNLib::FilterCategory* category,
                                      bool& use_transparency)>;

    // Installs the launcher (empty removes it).
    static void install(Launch launch);
    // The installed launcher's session; StateError "No filter editor is installed." without one.
    static bool edit_filter(Controls::Control* parent, ServicesHost& services, DocumentServices& documents,
                            PVNLib::FilterInfo*& filter, std::int32_t mode, PVNLib::FilterCategory* category,
                            bool& use_transparency);
};

} // namespace PVN
