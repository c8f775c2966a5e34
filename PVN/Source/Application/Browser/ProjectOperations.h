// What the main window does with the open project for its areas: whether one is open, a project file opened, a
// filter imported into a folder of the project, the artboards list (filled again, its selection, its commands
// and their move), the imported images dialog, and the library column's modes for an artboard (its filter, the
// choice of a filter for it). The browser form implements it. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PVNLib
{
class FilterCategory;
class FilterInfo;
} // namespace PVNLib

namespace PVN
{

class Artboard;

class ProjectOperations
{
public:
    virtual bool has_project() const = 0;
    virtual bool open_project_file(const std::wstring& path) = 0;
    // The project folder takes a copy of the filter and then the pictures it uses (the window waits meanwhile).
    virtual void import_filter_into_project(PVNLib::FilterCategory* category, PVNLib::FilterInfo* filter,
                                            bool select_link) = 0;
    // The project column's list filled again from the open project.
    virtual void refresh_artboards_list() = 0;
    virtual std::vector<Artboard*> get_selected_artboards() const = 0;
    // A command of the artboards menu (items of ArtboardsMenu); each changes the open project once.
    virtual void run_artboards_command(std::int32_t id) = 0;
    virtual void new_artboard() = 0;
    virtual void delete_selected_artboards() = 0;
    // Opens each selected artboard in its tab (a new one when it has none); the last becomes active.
    virtual void open_selected_artboards() = 0;
    // The imported images dialog of the open project.
    virtual void show_imported_images() = 0;
    // The selected artboards move before the row (after the last for -1).
    virtual void move_selected_artboards(int before_row) = 0;
    // The active tab's artboard takes the filter (nothing without an artboard tab or a filter).
    virtual void select_filter_into_artboard(PVNLib::FilterInfo* filter) = 0;
    // 1 library browsing, 2 an artboard's filter, 3 choosing a filter for the artboard.
    virtual void set_browser_mode(std::int32_t mode) = 0;
    // The artboard filter box's click (choose a filter), and the Close and Import buttons of the choice.
    virtual void choose_artboard_filter() = 0;
    virtual void close_filter_choice() = 0;
    virtual void import_chosen_filter() = 0;

protected:
    ~ProjectOperations() = default;
};

} // namespace PVN
