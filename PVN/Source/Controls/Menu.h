// Menus built in code over the native menus: a form's menu bar (MainMenu), context menus shown at
// a point (PopupMenu) and their entries (MenuItem). Every entry has a numeric identifier (the tag
// of its native entry); a root menu maps the identifiers of every entry below it. Identifiers used
// in menu bars and pop-up menus must fit in 16 bits: a chosen native entry reports the menu number
// of its menu in the high and its tag in the low 16 bits.
#pragma once

#include "Controls/Control.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zelk
{
class NSMenu_Wrapper;
class NSMenuItem_Wrapper;
} // namespace Zelk

namespace Controls
{

class Menu;
class MenuItem;
class CommonMenu;

class MenuPopupEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    static constexpr bool answers_raiser = true;
    explicit MenuPopupEventArgs(Menu* sender_menu) : sender(sender_menu) {}
    Menu* sender;
};

enum HotKeyModifier : std::uint32_t
{
    HOT_KEY_SHIFT = 1,
    HOT_KEY_CTRL = 2,
    HOT_KEY_ALT = 4,
    HOT_KEY_APPLE = 8,
};

struct HotKey
{
    std::uint32_t modifiers = 0;
    char32_t key = 0;
    bool function_key = false;
};

// What a part of a shortcut text stands for: a modifier or the key.
constexpr std::int32_t HOT_KEY_ENTRY_MODIFIER = 0;
constexpr std::int32_t HOT_KEY_ENTRY_KEY = 1;

struct HotKeyEntry
{
    // HOT_KEY_ENTRY_MODIFIER or HOT_KEY_ENTRY_KEY.
    std::int32_t kind = HOT_KEY_ENTRY_MODIFIER;
    std::uint32_t modifiers = 0;
    char32_t key = 0;
    bool function_key = false;
};

const std::map<std::wstring, HotKeyEntry>& get_hot_key_table();
// Parses a shortcut text such as "Shift+Ctrl+S"; RuntimeError for a part that names no key.
HotKey parse_hot_key(const std::wstring& text);

class Menu : public UIObject, public virtual Zelk::Features::NonCopyable
{
public:
    Menu(Menu* parent, std::uint32_t identifier, std::int32_t user_value = 0);
    ~Menu() override;

    void release() override;
    void dispose() override;

    // A new entry at the end: a separator for an empty caption.
    virtual MenuItem* add_item(const std::wstring& caption, const std::wstring& shortcut, std::uint32_t identifier,
                               bool radio, std::uint32_t radio_group);
    MenuItem* add_item(const std::wstring& caption, std::uint32_t identifier);
    MenuItem* add_item(const std::wstring& caption, std::uint32_t identifier, bool radio, std::uint32_t radio_group);
    MenuItem* add_item(const std::wstring& caption, const std::wstring& shortcut, std::uint32_t identifier);
    MenuItem* add_separator();
    // Removes every entry, native and own; identifiers leave the root's map.
    void clear();

    std::int32_t get_item_count() const { return static_cast<std::int32_t>(m_items.size()); }
    MenuItem* get_item_at(std::int32_t index) const { return m_items.at(static_cast<std::size_t>(index)); }
    // The direct child with the identifier; StateError when none.
    MenuItem* find_item(std::uint32_t identifier) const;
    std::int32_t index_of(const MenuItem* item) const;
    // The top of the parent chain; a cast error when it is not a root menu.
    CommonMenu& get_root_menu();

    // Takes ownership of the wrapper; StateError when a handle is set or the wrapper's menu is not
    // a framework menu. Null clears (and frees) the handle.
    void set_handle(Zelk::NSMenu_Wrapper* wrapper);
    Zelk::NSMenu_Wrapper* get_handle() const { return m_handle.get(); }
    Menu* get_parent() const { return m_parent; }
    std::uint32_t get_identifier() const { return m_identifier; }
    std::int32_t get_user_value() const { return m_user_value; }

    bool is_enabled() const;
    void set_enabled(bool enabled);
    void set_items_enabled(bool enabled);
    std::wstring get_caption() const;
    void set_caption(const std::wstring& caption);

    // The native entry count, with a report in the log when it differs from the item count.
    std::int32_t check_item_count() const;

    ControlEvent popup_event;

protected:
    // Frees the native wrapper (no checks).
    void free_handle();
    // The native entry of this menu in the parent's native menu; StateError without parent.
    Zelk::NSMenuItem_Wrapper native_entry() const;
    MenuItem* append_item(std::uint32_t identifier, bool radio, std::uint32_t radio_group);
    // append_item for a new native entry, which is removed again when the item cannot be built.
    MenuItem* append_native_item(Zelk::NSMenu_Wrapper& menu, const Zelk::NSMenuItem_Wrapper& entry,
                                 std::uint32_t identifier, bool radio, std::uint32_t radio_group);

    std::vector<MenuItem*> m_items;

private:
    std::unique_ptr<Zelk::NSMenu_Wrapper> m_handle;
    Menu* m_parent;
    std::uint32_t m_identifier;
    std::int32_t m_user_value;
};

class CommonMenu : public Menu
{
public:
    CommonMenu() : Menu(nullptr, 0) {}
    ~CommonMenu() override;

    // The registered item; StateError when none.
    MenuItem* get_item(std::uint32_t identifier) const;
    // Code 0 registers the item's identifier, 1 unregisters it.
    void notify_item(MenuItem* item, std::uint32_t code);
    bool is_changed() const { return m_changed; }
    void set_changed(bool changed) { m_changed = changed; }

    // This menu or the registered item whose native menu is the one the wrapper holds; StateError
    // when none.
    Menu* find_menu_by_handle(const Zelk::NSMenu_Wrapper* menu) const;
    bool has_menu_handle(const Zelk::NSMenu_Wrapper* menu) const;
    // The native menu is about to open: raises the popup event of the menu that shows it.
    void on_menu_needs_update(const Zelk::NSMenu_Wrapper* menu);

private:
    Menu* search_menu_by_handle(const Zelk::NSMenu_Wrapper* menu) const;

    std::map<std::uint32_t, MenuItem*> m_identifiers;
    bool m_changed = false;
};

class MenuItem : public Menu
{
public:
    MenuItem(Menu* parent, std::uint32_t identifier, std::int32_t user_value = 0);
    ~MenuItem() override;

    bool is_checked() const;
    void set_checked(bool checked);
    bool is_radio() const { return m_radio; }
    void set_radio(bool radio) { m_radio = radio; }
    std::uint32_t get_radio_group() const { return m_radio_group; }
    void set_radio_group(std::uint32_t group) { m_radio_group = group; }
    void* get_data() const { return m_data; }
    void set_data(void* data) { m_data = data; }
    // Raises the click event when the item is enabled.
    void click();
    // The item's key chooses the item itself instead of reaching the window as a key: for an item that stands in
    // for one of the desktop's application menu.
    void set_key_chooses_item();

    ControlEvent click_event;

private:
    bool m_radio = false;
    std::uint32_t m_radio_group = 0;
    void* m_data = nullptr;
};

class MainMenu : public CommonMenu
{
public:
    explicit MainMenu(Control* owner);
    ~MainMenu() override;

    void release() override;
    void dispose() override;

    // With make_current, makes this menu the menu bar of its owner's window when it has entries.
    void activate(bool make_current);
    // Whether the owner's window shows this menu as its menu bar.
    bool is_current() const;
    Control* get_owner() const { return m_owner; }

private:
    Control* m_owner;
};

class PopupMenu : public CommonMenu
{
public:
    PopupMenu();
    ~PopupMenu() override;

    void release() override;
    void dispose() override;
    MenuItem* add_item(const std::wstring& caption, const std::wstring& shortcut, std::uint32_t identifier, bool radio,
                       std::uint32_t radio_group) override;
    using Menu::add_item;

    // Shows the menu at the screen point until it closes; clicks and returns the chosen item, or
    // null when nothing was chosen.
    MenuItem* popup(double x, double y);
};

} // namespace Controls
