#include "Controls/Menu.h"

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI/PlatformEvent.h"
#include "Zelk_UI_Qt/NSMenu_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QAction>
#include <QMenu>

#include <exception>

namespace Controls
{

namespace
{

using Zelk::Strings::from_utf16;
using Zelk::Strings::to_utf16;

std::map<std::wstring, HotKeyEntry> build_hot_key_table()
{
    std::map<std::wstring, HotKeyEntry> table{
        {L"Ctrl", {HOT_KEY_ENTRY_MODIFIER, HOT_KEY_CTRL, 0, false}},
        {L"Alt", {HOT_KEY_ENTRY_MODIFIER, HOT_KEY_ALT, 0, false}},
        {L"Shift", {HOT_KEY_ENTRY_MODIFIER, HOT_KEY_SHIFT, 0, false}},
        {L"Apple", {HOT_KEY_ENTRY_MODIFIER, HOT_KEY_APPLE, 0, false}},
        {L"Plus", {HOT_KEY_ENTRY_KEY, 0, U'=', false}},
        {L"Minus", {HOT_KEY_ENTRY_KEY, 0, U'-', false}},
        {L"Ins", {HOT_KEY_ENTRY_KEY, 0, U'?', false}},
        {L"Del", {HOT_KEY_ENTRY_KEY, 0, 0xF728, false}},
        {L"Enter", {HOT_KEY_ENTRY_KEY, 0, 13, false}},
        {L"Space", {HOT_KEY_ENTRY_KEY, 0, 32, false}},
    };
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter)
        table[std::wstring(1, letter)] = {HOT_KEY_ENTRY_KEY, 0, static_cast<char32_t>(letter - L'A' + L'a'), false};
    for (wchar_t digit = L'0'; digit <= L'9'; ++digit)
        table[std::wstring(1, digit)] = {HOT_KEY_ENTRY_KEY, 0, static_cast<char32_t>(digit), false};
    for (int n = 1; n <= 12; ++n)
        table[Zelk::Strings::format(L"F%d", n)] = {HOT_KEY_ENTRY_KEY, 0, static_cast<char32_t>(0xF703 + n), true};
    return table;
}

// Releases every item; the first failure is rethrown after all were released.
std::exception_ptr release_items(const std::vector<MenuItem*>& items)
{
    std::exception_ptr first;
    for (MenuItem* item : items)
    {
        try
        {
            item->release();
        }
        catch (...)
        {
            if (!first)
                first = std::current_exception();
        }
    }
    return first;
}

// Removes the item's native entry: a menu-bar entry is the one that opens the item's submenu,
// any other the entry with the item's tag.
void remove_native_entry(Zelk::NSMenu_Wrapper& menu, const MenuItem& item, bool menu_bar)
{
    if (!menu_bar)
    {
        if (menu.find_item(item.get_identifier()).get_native_item() != nullptr)
            menu.remove_item(item.get_identifier());
        return;
    }
    const QMenu* submenu = item.get_handle() != nullptr ? item.get_handle()->get_native_menu() : nullptr;
    QMenu* native = menu.get_native_menu();
    for (QAction* action : native->actions())
        if (submenu != nullptr && action->menu() == submenu)
        {
            native->removeAction(action);
            if (action->parent() == native)
                action->deleteLater();
            return;
        }
}

} // namespace

const std::map<std::wstring, HotKeyEntry>& get_hot_key_table()
{
    static const std::map<std::wstring, HotKeyEntry> table = build_hot_key_table();
    return table;
}

HotKey parse_hot_key(const std::wstring& text)
{
    HotKey result;
    const auto& table = get_hot_key_table();
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t plus = text.find(L'+', start);
        const std::wstring part = text.substr(start, plus == std::wstring::npos ? std::wstring::npos : plus - start);
        const auto found = table.find(part);
        if (found == table.end())
            throw Zelk::RuntimeError(
                Zelk::Strings::format(L"Hot key '%ls' not found in the list of keys.", part.c_str()));
        if (found->second.kind == HOT_KEY_ENTRY_MODIFIER)
        {
            result.modifiers |= found->second.modifiers;
        }
        else
        {
            result.key = found->second.key;
            result.function_key = found->second.function_key;
        }
        if (plus == std::wstring::npos)
            break;
        start = plus + 1;
    }
    return result;
}

Menu::Menu(Menu* parent, std::uint32_t identifier, std::int32_t user_value)
    : m_parent(parent), m_identifier(identifier), m_user_value(user_value)
{
}

Menu::~Menu()
{
    prepare_destruction();
    for (MenuItem* item : m_items)
        delete item;
    m_items.clear();
    popup_event.delete_handler();
}

void Menu::release()
{
    const std::exception_ptr failure = release_items(m_items);
    Zelk::Object::release();
    if (failure)
        std::rethrow_exception(failure);
}

void Menu::dispose()
{
    for (MenuItem* item : m_items)
        delete item;
    m_items.clear();
}

void Menu::free_handle()
{
    m_handle.reset();
}

Zelk::NSMenuItem_Wrapper Menu::native_entry() const
{
    if (m_parent == nullptr)
        throw Zelk::StateError(L"Unexpected empty parent menu.");
    if (m_parent->m_handle == nullptr)
        return Zelk::NSMenuItem_Wrapper(nullptr);
    return m_parent->m_handle->find_item(m_identifier);
}

MenuItem* Menu::append_item(std::uint32_t identifier, bool radio, std::uint32_t radio_group)
{
    auto* item = new MenuItem(this, identifier);
    m_items.push_back(item);
    item->set_radio(radio);
    item->set_radio_group(radio_group);
    return item;
}

namespace
{

// The native entry's key equivalent from a shortcut text such as "Shift+Ctrl+S"; nothing for an empty text.
void set_shortcut(Zelk::NSMenuItem_Wrapper& entry, const std::wstring& shortcut)
{
    if (shortcut.empty())
        return;
    const HotKey key = parse_hot_key(shortcut);
    std::uint64_t mask = 0;
    if (key.modifiers & HOT_KEY_SHIFT)
        mask |= Zelk::PMF_SHIFT;
    if (key.modifiers & (HOT_KEY_CTRL | HOT_KEY_APPLE))
        mask |= Zelk::PMF_COMMAND;
    if (key.modifiers & HOT_KEY_ALT)
        mask |= Zelk::PMF_OPTION;
    entry.set_key_modifiers(mask);
    std::u16string text;
    if (key.key != 0 && key.key <= 0xFFFF)
        text.push_back(static_cast<char16_t>(key.key));
    entry.set_key_equivalent(text);
}

} // namespace

MenuItem* Menu::add_item(const std::wstring& caption, const std::wstring& shortcut, std::uint32_t identifier,
                         bool radio, std::uint32_t radio_group)
{
    if (m_parent == nullptr)
    {
        // A menu-bar entry: its title is the title of its submenu.
        if (caption.empty())
            throw Zelk::StateError(L"Unexpected empty top-level menu item.");
        // The entry's text is the submenu's title (the entry stands for the submenu).
        Zelk::NSMenuItem_Wrapper entry = m_handle->add_item(to_utf16(caption), 0);
        auto submenu = std::make_unique<Zelk::NSMenu_Wrapper>(to_utf16(caption), identifier);
        m_handle->set_submenu(*submenu, entry);
        MenuItem* item = append_item(identifier, radio, radio_group);
        item->set_handle(submenu.release());
        return item;
    }
    if (m_handle == nullptr && check_item_count() == 0)
    {
        auto submenu = std::make_unique<Zelk::NSMenu_Wrapper>(u"", m_identifier);
        if (m_parent->m_handle != nullptr)
            m_parent->m_handle->set_submenu(*submenu, native_entry());
        set_handle(submenu.release());
    }
    Zelk::NSMenuItem_Wrapper entry =
        caption.empty() ? m_handle->add_separator(identifier) : m_handle->add_item(to_utf16(caption), identifier);
    set_shortcut(entry, shortcut);
    return append_native_item(*m_handle, entry, identifier, radio, radio_group);
}

MenuItem* Menu::append_native_item(Zelk::NSMenu_Wrapper& menu, const Zelk::NSMenuItem_Wrapper& entry,
                                   std::uint32_t identifier, bool radio, std::uint32_t radio_group)
{
    try
    {
        return append_item(identifier, radio, radio_group);
    }
    catch (...)
    {
        // No native entry is left behind without its item.
        if (QAction* action = entry.get_native_item())
        {
            menu.get_native_menu()->removeAction(action);
            action->deleteLater();
        }
        throw;
    }
}

MenuItem* Menu::add_item(const std::wstring& caption, std::uint32_t identifier)
{
    return add_item(caption, std::wstring(), identifier, false, 0);
}

MenuItem* Menu::add_item(const std::wstring& caption, std::uint32_t identifier, bool radio, std::uint32_t radio_group)
{
    return add_item(caption, std::wstring(), identifier, radio, radio_group);
}

MenuItem* Menu::add_item(const std::wstring& caption, const std::wstring& shortcut, std::uint32_t identifier)
{
    return add_item(caption, shortcut, identifier, false, 0);
}

MenuItem* Menu::add_separator()
{
    return add_item(std::wstring(), std::wstring(), 0, false, 0);
}

void Menu::clear()
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    {
        MenuItem* item = *it;
        if (m_handle != nullptr)
            remove_native_entry(*m_handle, *item, m_parent == nullptr);
        if (item->get_identifier() != 0)
            get_root_menu().notify_item(item, 1);
    }
    const std::exception_ptr failure = release_items(m_items);
    for (MenuItem* item : m_items)
        delete item;
    m_items.clear();
    if (failure)
        std::rethrow_exception(failure);
}

MenuItem* Menu::find_item(std::uint32_t identifier) const
{
    for (MenuItem* item : m_items)
        if (item->get_identifier() == identifier)
            return item;
    throw Zelk::StateError(Zelk::Strings::format(L"Menu item with id %d not found in menu %p.",
                                                 static_cast<int>(identifier), static_cast<const void*>(this)));
}

std::int32_t Menu::index_of(const MenuItem* item) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == item)
            return static_cast<std::int32_t>(i);
    throw Zelk::StateError(Zelk::Strings::format(L"Menu item %p not found in menu %p.", static_cast<const void*>(item),
                                                 static_cast<const void*>(this)));
}

CommonMenu& Menu::get_root_menu()
{
    Menu* top = this;
    while (top->m_parent != nullptr)
        top = top->m_parent;
    return *Zelk::checked_cast<CommonMenu>(top);
}

void Menu::set_handle(Zelk::NSMenu_Wrapper* wrapper)
{
    if (wrapper == nullptr)
    {
        m_handle.reset();
        return;
    }
    std::unique_ptr<Zelk::NSMenu_Wrapper> owned(wrapper);
    if (m_handle != nullptr)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Cannot set handle for menu %p.", static_cast<const void*>(this)));
    if (!Zelk::NSMenu_Wrapper::is_framework_menu(wrapper))
        throw Zelk::StateError(
            Zelk::Strings::format(L"Invalid menu handle for menu %p.", static_cast<const void*>(this)));
    m_handle = std::move(owned);
}

bool Menu::is_enabled() const
{
    if (m_handle != nullptr && m_parent != nullptr)
        return m_handle->is_enabled();
    return native_entry().is_enabled();
}

void Menu::set_enabled(bool enabled)
{
    if (m_handle != nullptr && m_parent != nullptr)
        m_handle->set_enabled(enabled);
    else
        native_entry().set_enabled(enabled);
}

void Menu::set_items_enabled(bool enabled)
{
    for (MenuItem* item : m_items)
        item->set_enabled(enabled);
}

// An item's caption is its native entry's, found by its tag. A menu-bar entry has tag 0, so its item does not
// reach it: its caption lives in its submenu's title.
std::wstring Menu::get_caption() const
{
    if (m_parent != nullptr)
        return from_utf16(native_entry().get_title());
    return m_handle != nullptr ? from_utf16(m_handle->get_title()) : std::wstring();
}

void Menu::set_caption(const std::wstring& caption)
{
    if (m_parent != nullptr)
    {
        native_entry().set_title(to_utf16(caption));
        return;
    }
    if (caption.empty())
        throw Zelk::StateError(L"Unexpected empty top-level menu item.");
    if (m_handle != nullptr)
        m_handle->set_title(to_utf16(caption));
}

std::int32_t Menu::check_item_count() const
{
    const std::int32_t native_count = m_handle != nullptr ? m_handle->get_item_count() : 0;
    const auto expected = static_cast<std::int32_t>(m_items.size());
    if (native_count != expected)
    {
        std::wstring report = Zelk::Strings::format(
            L"Menu state is out of sync.\nAPI reported %d items while only %d were expected.\n\nMenu state:\n",
            native_count, expected);
        const QList<QAction*> actions = m_handle->get_native_menu()->actions();
        const qsizetype first = actions.size() > native_count ? actions.size() - native_count : 0;
        for (std::int32_t i = 1; i <= native_count; ++i)
        {
            report += Zelk::Strings::format(L"%2d. ", i);
            const qsizetype index = first + i - 1;
            if (index < actions.size())
                report += Zelk::Strings::format(
                    L"%ls.\n", from_utf16(Zelk::NSMenuItem_Wrapper(actions[index]).get_title()).c_str());
            else
                report += L"Failed to obtain menu item caption.\n";
        }
        report += L"\n";
        Zelk::Kernel::log_message(report);
    }
    return native_count;
}

CommonMenu::~CommonMenu()
{
    prepare_destruction();
}

MenuItem* CommonMenu::get_item(std::uint32_t identifier) const
{
    const auto found = m_identifiers.find(identifier);
    if (found == m_identifiers.end())
        throw Zelk::StateError(Zelk::Strings::format(L"Menu item with identifier %u not found in main menu %p.",
                                                     identifier, static_cast<const void*>(this)));
    return found->second;
}

void CommonMenu::notify_item(MenuItem* item, std::uint32_t code)
{
    const std::uint32_t identifier = item->get_identifier();
    if (code == 0)
    {
        if (!m_identifiers.emplace(identifier, item).second)
            throw Zelk::StateError(
                Zelk::Strings::format(L"Menu item with identifier %u already present in main menu %p.", identifier,
                                      static_cast<const void*>(this)));
    }
    else if (code == 1)
    {
        if (m_identifiers.erase(identifier) == 0)
            throw Zelk::StateError(Zelk::Strings::format(L"Menu item with identifier %u not found in main menu %p.",
                                                         identifier, static_cast<const void*>(this)));
    }
    else
    {
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Unknown notification %u in main menu %p.", code, static_cast<const void*>(this)));
    }
    m_changed = true;
}

Menu* CommonMenu::search_menu_by_handle(const Zelk::NSMenu_Wrapper* wrapper) const
{
    const QMenu* menu = wrapper != nullptr ? wrapper->get_native_menu() : nullptr;
    auto handle_is = [menu](const Menu* candidate) {
        return menu != nullptr && candidate->get_handle() != nullptr &&
               candidate->get_handle()->get_native_menu() == menu;
    };
    if (handle_is(this))
        return const_cast<CommonMenu*>(this);
    for (const auto& [identifier, item] : m_identifiers)
        if (handle_is(item))
            return item;
    return nullptr;
}

Menu* CommonMenu::find_menu_by_handle(const Zelk::NSMenu_Wrapper* menu) const
{
    if (Menu* found = search_menu_by_handle(menu))
        return found;
    const void* native = menu != nullptr ? static_cast<const void*>(menu->get_native_menu()) : nullptr;
    throw Zelk::StateError(Zelk::Strings::format(L"Menu item with handle %p not found in menu %p.", native,
                                                 static_cast<const void*>(this)));
}

bool CommonMenu::has_menu_handle(const Zelk::NSMenu_Wrapper* menu) const
{
    return search_menu_by_handle(menu) != nullptr;
}

void CommonMenu::on_menu_needs_update(const Zelk::NSMenu_Wrapper* menu)
{
    Menu* found = search_menu_by_handle(menu);
    if (found == nullptr)
        return;
    MenuPopupEventArgs arguments(found);
    found->popup_event.raise(arguments);
}

MenuItem::MenuItem(Menu* parent, std::uint32_t identifier, std::int32_t user_value)
    : Menu(parent, identifier, user_value)
{
    if (identifier == 0)
        return;
    try
    {
        get_root_menu().notify_item(this, 0);
    }
    catch (...)
    {
        Menu::release();
        throw;
    }
}

MenuItem::~MenuItem()
{
    prepare_destruction();
    click_event.delete_handler();
}

bool MenuItem::is_checked() const
{
    return native_entry().get_state() != 0;
}

void MenuItem::set_checked(bool checked)
{
    if (is_checked() == checked)
        return;
    native_entry().set_state(checked ? 1 : 0);
    if (!checked || !m_radio)
        return;
    Menu* parent = get_parent();
    for (std::int32_t i = 0; i < parent->get_item_count(); ++i)
        if (MenuItem* sibling = parent->get_item_at(i);
            sibling != this && sibling->m_radio_group == m_radio_group && sibling->is_checked())
            sibling->set_checked(false);
}

void MenuItem::set_key_chooses_item()
{
    native_entry().set_key_chooses_item(true);
}

void MenuItem::click()
{
    if (!is_enabled())
        return;
    ControlNotificationEventArgs arguments(this);
    click_event.raise(arguments);
}

MainMenu::MainMenu(Control* owner) : m_owner(owner)
{
    set_handle(new Zelk::NSMenu_Wrapper(u"", 0));
}

MainMenu::~MainMenu()
{
    prepare_destruction();
}

void MainMenu::release()
{
    free_handle();
    Menu::release();
}

void MainMenu::dispose()
{
    Menu::dispose();
    free_handle();
}

namespace
{

// The native window of the menu's owner, when it has one.
Zelk::NSWindow_Wrapper* owner_window(const Control* owner)
{
    if (owner == nullptr || owner->get_raw_handle().kind != HANDLE_WINDOW || !owner->has_valid_handle())
        return nullptr;
    return owner->get_raw_handle().get_window();
}

} // namespace

void MainMenu::activate(bool make_current)
{
    Zelk::NSWindow_Wrapper* window = owner_window(m_owner);
    if (window != nullptr && check_item_count() > 0 && make_current && !is_current())
        get_handle()->set_as_main_menu(*window);
}

bool MainMenu::is_current() const
{
    Zelk::NSWindow_Wrapper* window = owner_window(m_owner);
    if (window == nullptr || get_handle() == nullptr)
        return false;
    const Zelk::ScopedMenuWrapper shown = Zelk::NSMenu_Wrapper::get_main_menu(*window);
    return shown.get() != nullptr && shown->get_native_menu() == get_handle()->get_native_menu();
}

PopupMenu::PopupMenu()
{
    set_handle(new Zelk::NSMenu_Wrapper(u"", 0));
}

PopupMenu::~PopupMenu()
{
    prepare_destruction();
}

void PopupMenu::release()
{
    free_handle();
    Menu::release();
}

void PopupMenu::dispose()
{
    Menu::dispose();
    free_handle();
}

MenuItem* PopupMenu::add_item(const std::wstring& caption, const std::wstring& shortcut, std::uint32_t identifier,
                              bool radio, std::uint32_t radio_group)
{
    Zelk::NSMenuItem_Wrapper entry = caption.empty() ? get_handle()->add_separator(identifier)
                                                     : get_handle()->add_item(to_utf16(caption), identifier);
    // A pop-up row has no key equivalent: the shortcut text is not used.
    (void)shortcut;
    return append_native_item(*get_handle(), entry, identifier, radio, radio_group);
}

MenuItem* PopupMenu::popup(double x, double y)
{
    const std::uint32_t command = get_handle()->popup(x, y);
    if (command == 0)
        return nullptr;
    const std::uint32_t menu_number = command >> 16;
    const std::uint32_t tag = command & 0xFFFFu;
    MenuItem* chosen = menu_number != 0 ? get_item(menu_number)->find_item(tag) : find_item(tag);
    chosen->click();
    return chosen;
}

} // namespace Controls
