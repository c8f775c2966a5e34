// Native menus for the control library's menus: NSMenu_Wrapper builds a menu of items with 32-bit
// ids (the high 16 bits name the menu, the low 16 bits the item), submenus, separators, enabled
// and checked states and key equivalents; NSMenuItem_Wrapper gives access to one item.
//
// A chosen item raises EC_EVENT_APPLICATION_MENU_ACTION through the application wrapper; a menu
// about to open first raises EC_EVENT_MENU_NEEDS_UPDATE so that the owner can refresh its items,
// which are then shown enabled when both they and their menu are. Both records name the window
// whose menu bar holds the menu (EC_PARAM_WINDOW) when there is one. A pop-up menu raises nothing:
// popup returns the chosen id.
//
// Every top-level window has a menu bar of its own: a menu set as a window's main menu shows its
// items as the entries of that window's bar (each with the first free letter of its title as its
// Alt mnemonic) and the bar follows the menu's changes. Key equivalents are the shortcuts of their
// items in the window whose bar holds them, while that window is the active one. An item chosen by
// its key equivalent is not chosen itself: the key press reaches the keyboard handling of the window
// it was typed in as a key event, as every other key press does (an item marked to stand in for the
// desktop's application menu is chosen by its key as by a click). Titles are plain text ("&" shows as
// itself). Menus live as long as a wrapper, a menu holding them as a submenu or a window showing
// them keeps them.
#pragma once

#include <QAction>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace Zelk
{

class NSMenu_Wrapper;
class NSWindow_Wrapper;
class ZelkMenuActionTarget;

class NSMenuItem_Wrapper
{
public:
    explicit NSMenuItem_Wrapper(QAction* item = nullptr) : m_item(item) {}

    QAction* get_native_item() const { return m_item.data(); }

    bool is_enabled() const;
    void set_enabled(bool enabled);
    std::u16string get_title() const;
    void set_title(const std::u16string& title);
    // 0 off, 1 on, -1 mixed (shown checked).
    std::int32_t get_state() const;
    void set_state(std::int32_t state);
    // Platform modifier flags (Command, Option, Control, Shift) of the key equivalent.
    void set_key_modifiers(std::uint64_t modifiers);
    // One character; Y and Z are taken in lower case.
    void set_key_equivalent(const std::u16string& key);
    // The key equivalent chooses the item itself, as the items of the desktop's application menu do.
    void set_key_chooses_item(bool chooses);

private:
    QPointer<QAction> m_item;
};

class ScopedMenuWrapper
{
public:
    ScopedMenuWrapper(NSMenu_Wrapper* wrapper, bool owned) : m_wrapper(wrapper), m_owned(owned) {}
    ScopedMenuWrapper(ScopedMenuWrapper&& other) noexcept;
    ScopedMenuWrapper& operator=(ScopedMenuWrapper&&) = delete;
    ScopedMenuWrapper(const ScopedMenuWrapper&) = delete;
    ~ScopedMenuWrapper();

    NSMenu_Wrapper* get() const { return m_wrapper; }
    NSMenu_Wrapper* operator->() const { return m_wrapper; }

private:
    NSMenu_Wrapper* m_wrapper;
    bool m_owned;
};

class NSMenu_Wrapper
{
public:
    // A new framework menu with the title and menu id.
    NSMenu_Wrapper(const std::u16string& title, std::uint32_t menu_id);
    // Wraps an existing menu (it is kept alive as long as the wrapper).
    explicit NSMenu_Wrapper(std::shared_ptr<QMenu> menu);
    NSMenu_Wrapper(NSMenu_Wrapper&& other) noexcept;
    NSMenu_Wrapper& operator=(NSMenu_Wrapper&&) = delete;
    NSMenu_Wrapper(const NSMenu_Wrapper&) = delete;
    ~NSMenu_Wrapper();

    // A wrapper around the window's main menu; its get() is null when the window shows none.
    static ScopedMenuWrapper get_main_menu(const NSWindow_Wrapper& window);
    // Shows the menu's items in the window's menu bar, in place of the window's previous main menu. Each
    // window has a bar of its own rather than the one process-wide [NSApp mainMenu] whose first item is the
    // application menu, so no application menu moves over from the previous main menu.
    void set_as_main_menu(NSWindow_Wrapper& window);
    // Whether a window shows the menu as its menu bar.
    bool is_main_menu() const;

    QMenu* get_native_menu() const { return m_menu.get(); }
    bool is_enabled() const { return m_enabled; }
    // A disabled menu shows every item disabled.
    void set_enabled(bool enabled);
    // Every item counts: a window's bar holds no application menu (see set_as_main_menu).
    std::int32_t get_item_count() const;
    std::u16string get_title() const;
    void set_title(const std::u16string& title);

    NSMenuItem_Wrapper add_item(const std::u16string& title, std::uint32_t id);
    NSMenuItem_Wrapper add_separator(std::uint32_t id);
    // The item opens the submenu instead of being chosen.
    void set_submenu(NSMenu_Wrapper& submenu, const NSMenuItem_Wrapper& item);
    // The item's native item is null when no item has the id.
    NSMenuItem_Wrapper find_item(std::uint32_t id) const;
    // ArgumentError when no item has the id (nothing is removed).
    void remove_item(std::uint32_t id);

    // Shows the menu at the screen point and returns when it closes: the chosen item's id (also
    // from a submenu), 0 when nothing was chosen.
    std::uint32_t popup(double x, double y);
    bool is_in_popup() const { return m_in_popup; }

    static bool is_framework_menu(const NSMenu_Wrapper* wrapper);

private:
    friend class ZelkMenuActionTarget;

    void attach_target();
    void validate_items();

    std::shared_ptr<QMenu> m_menu;
    ZelkMenuActionTarget* m_action_target = nullptr;
    bool m_enabled = true;
    bool m_in_popup = false;
    std::uint32_t m_selected_id = 0;
};

// The id of an item: the low 16 bits of the menu id above the low 16 bits of the tag.
std::uint32_t menu_item_id(std::uint32_t menu_id, std::uint32_t tag);

} // namespace Zelk
