/*
 * Builds the whole main menu from a State and finds its items by identifier. Each menu is filled
 * from top to bottom through a small builder, which creates an item, gives it its first state and
 * passes commands and radio items to the caller's bind function. Submenu titles and the
 * placeholders of recent lists are not bound. A last pass disables every existing item listed in
 * not_yet_offered(), whatever state it was given before, so that pass has to stay at the end.
 */
#include "Application/Browser/BrowserMenu.h"

#include "Application/Browser/BrowserMenuIds.h"

#include "Controls/Menu.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

namespace Ids = BrowserMenuIds;

namespace
{

// Keeps creation, first state and binding of an item in one place, so that a command cannot be
// added without being bound. The static helpers make items that only open a submenu or hold a
// place, and therefore need no bind function.
class Builder
{
public:
    Builder(const std::function<void(Controls::MenuItem&)>& bind) : m_bind(bind) {}

    // An empty shortcut selects the add_item overload that takes none. The enabled state is set
    // before bind runs, so bind sees it and may still change it; only the last pass of build()
    // comes later.
    Controls::MenuItem* command(Controls::Menu& menu, const std::wstring& caption, const std::wstring& shortcut,
                                std::uint32_t id, bool enabled = true)
    {
        Controls::MenuItem* item = shortcut.empty() ? menu.add_item(caption, id) : menu.add_item(caption, shortcut, id);
        item->set_enabled(enabled);
        m_bind(*item);
        return item;
    }
    // The mark is set after bind, so bind cannot rely on reading it. With checked false the item
    // is left as add_item made it, and nothing is cleared explicitly.
    Controls::MenuItem* radio(Controls::Menu& menu, const std::wstring& caption, std::uint32_t id, std::uint32_t group,
                              bool checked = false)
    {
        Controls::MenuItem* item = menu.add_item(caption, id, true, group);
        m_bind(*item);
        if (checked)
            item->set_checked(true);
        return item;
    }
    static Controls::MenuItem* submenu(Controls::Menu& menu, const std::wstring& caption, std::uint32_t id,
                                       bool enabled = true)
    {
        Controls::MenuItem* item = menu.add_item(caption, id);
        item->set_enabled(enabled);
        return item;
    }
    // A recent list: in standalone mode a disabled "Empty" placeholder, the submenu enabled when its list is not
    // empty; in plug-in mode disabled and empty.
    static void recent(Controls::Menu& menu, const std::wstring& caption, std::uint32_t id, std::uint32_t placeholder,
                       bool standalone, bool filled)
    {
        // The flag says only whether the list has entries, not which ones, so a filled list too
        // starts with just the placeholder, under the first identifier of its range.
        Controls::MenuItem* item = submenu(menu, caption, id, standalone && filled);
        if (standalone)
            item->add_item(L"Empty", placeholder)->set_enabled(false);
    }

private:
    // Only a reference is kept: the function given to the constructor must outlive the builder, as
    // the parameter of build() does for its local one.
    const std::function<void(Controls::MenuItem&)>& m_bind;
};

} // namespace

// Turns the exception for a missing item into a null pointer, so a caller can test for items that
// exist in one mode only. Other exceptions pass through.
Controls::MenuItem* BrowserMenu::find_item(Controls::MainMenu& menu, std::uint32_t id)
{
    // The menu answers a missing identifier with a StateError.
    try
    {
        return menu.get_item(id);
    }
    catch (const Zelk::StateError&)
    {
        return nullptr;
    }
}

// Holds the identifiers that build() disables at the end. The set is made on the first call and
// lives as long as the program, so the returned reference stays valid. Submenu identifiers work as
// well: with RECENT_IMAGES listed, that title ends up disabled even when there are recent images.
const std::set<std::uint32_t>& BrowserMenu::not_yet_offered()
{
    static const std::set<std::uint32_t> items = {
        // Projects, tabs and artboards.
        Ids::NEW_PROJECT, Ids::OPEN_PROJECT, Ids::RECENT_PROJECTS, Ids::SAVE_PROJECT, Ids::SAVE_PROJECT_AS,
        Ids::CLOSE_PROJECT, Ids::RENAME_TABS,
        // Saving, exporting, the clipboard and other source images.
        Ids::SAVE_IMAGE_AS, Ids::EXPORT, Ids::COPY_IMAGE, Ids::PASTE_IMAGE, Ids::BLANK_IMAGE, Ids::OPEN_IMAGE,
        Ids::RECENT_IMAGES, Ids::BUILT_IN_PREVIEWS, Ids::USE_TRANSPARENCY, Ids::SELECTION, Ids::OPEN_SELECTION,
        Ids::RECENT_SELECTIONS,
        // Category and filter commands, editing and the library hand-over.
        Ids::ADD_TO_FAVORITES, Ids::LOCATE_CATEGORY, Ids::LOCATE_FILE, Ids::DELETE_FILTER, Ids::NEW_FILTER,
        Ids::EDIT_FILTER, Ids::SUBMIT_TO_LIBRARY, Ids::IMPORT_INTO_PROJECT,
        // Updates, the online library and the web pages.
        Ids::UPDATES, Ids::HDRI_IMPORT, Ids::WEBSITE, Ids::FORUMS, Ids::CONTACT, Ids::ABOUT,
    };
    return items;
}

// Items are only added and nothing is cleared, so the menu should not hold these identifiers yet.
// The bind function is called during the build, before the last pass has run.
void BrowserMenu::build(Controls::MainMenu& menu, const State& state,
                        const std::function<void(Controls::MenuItem& item)>& bind)
{
    Builder b(bind);
    const bool standalone = state.standalone;

    Controls::MenuItem* file = Builder::submenu(menu, L"File", Ids::FILE_MENU);
    b.command(*file, L"New Project...", L"", Ids::NEW_PROJECT, standalone);
    b.command(*file, L"Open Project...", L"Ctrl+O", Ids::OPEN_PROJECT, standalone);
    Builder::recent(*file, L"Recent Projects", Ids::RECENT_PROJECTS, Ids::RECENT_PROJECTS_FIRST, standalone,
                    state.recent_projects);
    file->add_separator();
    // The three project commands start disabled in both modes, unlike New and Open, which follow
    // the standalone flag.
    b.command(*file, L"Save Project", L"Ctrl+S", Ids::SAVE_PROJECT, false);
    b.command(*file, L"Save Project As...", L"Shift+Ctrl+S", Ids::SAVE_PROJECT_AS, false);
    b.command(*file, L"Close Project", L"", Ids::CLOSE_PROJECT, false);
    file->add_separator();
    b.command(*file, L"Export...", L"", Ids::EXPORT);
    b.command(*file, L"Save Image As...", L"Alt+S", Ids::SAVE_IMAGE_AS);
    // Linux has no application menu: the program's end is the last item of File.
    file->add_separator();
    b.command(*file, L"Quit", L"Ctrl+Q", Ids::QUIT);

    Controls::MenuItem* edit = Builder::submenu(menu, L"Edit", Ids::EDIT_MENU);
    b.command(*edit, L"Copy Image", L"Ctrl+C", Ids::COPY_IMAGE);
    b.command(*edit, L"Paste Image", L"Ctrl+V", Ids::PASTE_IMAGE);

    Controls::MenuItem* image = Builder::submenu(menu, L"Image", Ids::IMAGE_MENU);
    b.command(*image, L"Blank...", L"", Ids::BLANK_IMAGE, standalone);
    image->add_separator();
    b.command(*image, L"Open...", L"", Ids::OPEN_IMAGE, standalone);
    Builder::recent(*image, L"Recent Images", Ids::RECENT_IMAGES, Ids::RECENT_IMAGES_FIRST, standalone,
                    state.recent_images);
    Controls::MenuItem* previews = Builder::submenu(*image, L"Built-In Previews", Ids::BUILT_IN_PREVIEWS, standalone);
    // In plug-in mode the submenu stays empty, so USE_TRANSPARENCY does not exist there and a
    // lookup by that identifier finds nothing.
    if (standalone)
    {
        // Identifiers follow the order of the names: the third preview gets
        // BUILT_IN_PREVIEWS_FIRST + 2. The position can be worked back from the identifier, so the
        // range behind the first one must have room for all names. No preview is marked here.
        std::uint32_t id = Ids::BUILT_IN_PREVIEWS_FIRST;
        for (const std::wstring& name : state.built_in_previews)
            b.radio(*previews, name, id++, 1);
        previews->add_separator();
        b.command(*previews, L"Use Transparency", L"", Ids::USE_TRANSPARENCY);
    }
    image->add_separator();
    Controls::MenuItem* selection = Builder::submenu(*image, L"Selection", Ids::SELECTION, standalone);
    b.command(*selection, L"Open...", L"", Ids::OPEN_SELECTION, standalone);
    // Shares the recent images flag with the Image menu's list, but has its own identifiers so
    // that the two lists can be told apart.
    Builder::recent(*selection, L"Recent Images", Ids::RECENT_SELECTIONS, Ids::RECENT_SELECTIONS_FIRST, standalone,
                    state.recent_images);
    selection->add_separator();
    b.command(*selection, L"Clear Selection", L"", Ids::CLEAR_SELECTION);

    Controls::MenuItem* view = Builder::submenu(menu, L"View", Ids::VIEW_MENU);
    b.command(*view, L"New Tab", L"Ctrl+T", Ids::NEW_TAB);
    b.command(*view, L"Duplicate Tab", L"Ctrl+D", Ids::DUPLICATE_TAB);
    b.command(*view, L"Rename Tabs...", L"", Ids::RENAME_TABS);
    b.command(*view, L"Close Tab", L"Ctrl+W", Ids::CLOSE_TAB, false);
    view->add_separator();
    b.command(*view, L"Zoom In", L"Ctrl+Plus", Ids::ZOOM_IN);
    b.command(*view, L"Zoom Out", L"Ctrl+Minus", Ids::ZOOM_OUT);
    b.command(*view, L"Actual Pixels", L"Ctrl+Alt+0", Ids::ACTUAL_PIXELS, false);
    b.command(*view, L"Zoom to Fit", L"Ctrl+0", Ids::ZOOM_TO_FIT);
    view->add_separator();
    // Starts marked though disabled: the mark shows the setting, the enabled state only whether it
    // can be changed. Close Tab and Actual Pixels also start disabled and are not in
    // not_yet_offered(), so enabling them is up to the caller.
    Controls::MenuItem* border = b.command(*view, L"Show Border", L"Ctrl+B", Ids::SHOW_BORDER, false);
    border->set_checked(true);
    b.command(*view, L"Show Original", L"Ctrl+R", Ids::SHOW_ORIGINAL);
    view->add_separator();
    Controls::MenuItem* size = Builder::submenu(*view, L"Preview Size", Ids::PREVIEW_SIZE);
    // The two conditions are opposites, so exactly one size is marked: with reduce_preview false
    // it is Actual.
    b.radio(*size, L"Actual", Ids::PREVIEW_ACTUAL, 1, !state.reduce_preview);
    b.radio(*size, L"Reduced", Ids::PREVIEW_REDUCED, 1, state.reduce_preview);
    size->add_separator();
    b.command(*size, L"Hide Notice", L"", Ids::HIDE_SIZE_NOTICE)->set_checked(state.hide_size_notice);
    view->add_separator();
    b.command(*view, L"Find Filters...", L"Ctrl+F", Ids::FIND_FILTERS);

    Controls::MenuItem* filter = Builder::submenu(menu, L"Filter", Ids::FILTER_MENU);
    b.command(*filter, L"Add to Favorites", L"", Ids::ADD_TO_FAVORITES);
    b.command(*filter, L"Locate Category", L"", Ids::LOCATE_CATEGORY);
    b.command(*filter, L"Locate File", L"Ctrl+L", Ids::LOCATE_FILE);
    b.command(*filter, L"Delete", L"Del", Ids::DELETE_FILTER);
    filter->add_separator();
    b.command(*filter, L"New", L"Ctrl+N", Ids::NEW_FILTER);
    b.command(*filter, L"Edit", L"Ctrl+E", Ids::EDIT_FILTER);
    b.command(*filter, L"Submit To Library...", L"", Ids::SUBMIT_TO_LIBRARY);
    b.command(*filter, L"Import into Project...", L"", Ids::IMPORT_INTO_PROJECT);
    filter->add_separator();
    Controls::MenuItem* antialiasing = Builder::submenu(*filter, L"Anti-Aliasing", Ids::ANTIALIASING);
    const wchar_t* samples[] = {L"Off",        L"5 Samples",  L"9 Samples",  L"17 Samples",
                                L"25 Samples", L"37 Samples", L"49 Samples", L"65 Samples"};
    // The index links caption and identifier: index 3 is "17 Samples" with ANTIALIASING_OFF + 3.
    // The identifiers must stay consecutive and in the order of the captions, and the limit must
    // match the array's length. Index 1, "5 Samples", starts marked.
    for (std::uint32_t index = 0; index < 8; ++index)
        b.radio(*antialiasing, samples[index], Ids::ANTIALIASING_OFF + index, 1, index == 1);
    antialiasing->add_separator();
    // A second group in the same submenu, so choosing which pixels are sampled does not clear the
    // marked sample count.
    b.radio(*antialiasing, L"Edges Only", Ids::EDGES_ONLY, 2, true);
    b.radio(*antialiasing, L"All Pixels", Ids::ALL_PIXELS, 2);
    antialiasing->add_separator();
    Controls::MenuItem* jitter = Builder::submenu(*antialiasing, L"Jittered Sampling", Ids::JITTERED_SAMPLING);
    const wchar_t* amounts[] = {L"Off", L"20%", L"40%", L"60%", L"80%", L"100%"};
    // Same scheme as the sample counts: each step is 20%, so "40%" is index 2 with JITTER_OFF + 2.
    // Off starts marked.
    for (std::uint32_t index = 0; index < 6; ++index)
        b.radio(*jitter, amounts[index], Ids::JITTER_OFF + index, 3, index == 0);
    antialiasing->add_separator();
    b.command(*antialiasing, L"Clip HDR Before Averaging", L"", Ids::CLIP_HDR);
    antialiasing->add_separator();
    Controls::MenuItem* diagnostics = Builder::submenu(*antialiasing, L"Show Diagnostics", Ids::SHOW_DIAGNOSTICS);
    b.radio(*diagnostics, L"Off", Ids::DIAGNOSTICS_OFF, 1, true);
    b.radio(*diagnostics, L"AA Zones", Ids::DIAGNOSTICS_ZONES, 1);
    b.radio(*diagnostics, L"AA Edges", Ids::DIAGNOSTICS_EDGES, 1);
    Builder::submenu(*filter, L"Render Channels", Ids::RENDER_CHANNELS);

    Controls::MenuItem* tools = Builder::submenu(menu, L"Tools", Ids::TOOLS_MENU);
    b.command(*tools, L"Updates...", L"", Ids::UPDATES);
    b.command(*tools, L"Filter Updates...", L"", Ids::FILTER_UPDATES);
    b.command(*tools, L"Backup Filters and Settings...", L"", Ids::BACKUP);
    b.command(*tools, L"Restore Filters and Settings...", L"", Ids::RESTORE);
    b.command(*tools, L"HDRI Import...", L"", Ids::HDRI_IMPORT);
    tools->add_separator();
    b.command(*tools, L"Options...", L"", Ids::OPTIONS);

    Controls::MenuItem* help = Builder::submenu(menu, L"Help", Ids::HELP_MENU);
    b.command(*help, L"Parvane Help", L"F1", Ids::HELP_CONTENTS);
    help->add_separator();
    b.command(*help, L"Parvane Website", L"", Ids::WEBSITE);
    b.command(*help, L"Parvane Forums", L"", Ids::FORUMS);
    b.command(*help, L"Contact Us", L"", Ids::CONTACT);
    help->add_separator();
    b.command(*help, L"About...", L"", Ids::ABOUT);

    // Overrides both the enabled flags above and anything bind has set: Open Project is created
    // enabled in standalone mode and is disabled here. Identifiers without an item, such as
    // USE_TRANSPARENCY in plug-in mode, are skipped. Once an identifier leaves the set, its item
    // keeps the state it was built with.
    for (const std::uint32_t id : not_yet_offered())
        if (Controls::MenuItem* item = find_item(menu, id))
            item->set_enabled(false);
}

} // namespace PVN
