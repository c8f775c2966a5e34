#include "Zelk_UI_Qt/NSMenu_Wrapper.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI/PlatformEvent.h"
#include "Zelk_UI_Qt/NSApplication_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/QtEvents.h"
#include "Zelk_UI_Qt/QtHelpers.h"

#include <QActionEvent>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <optional>
#include <vector>

namespace Zelk
{

namespace
{

// A menu built by a wrapper: knows its id, its wrapper and the menu it is a submenu of.
class ZelkMenu : public QMenu
{
public:
    std::uint32_t menu_id = 0;
    NSMenu_Wrapper* wrapper = nullptr;
    QPointer<QMenu> super_menu;
    // The window whose menu bar shows this menu.
    QPointer<QWidget> bar_window;
    // Submenus stay alive as long as this menu.
    std::vector<std::shared_ptr<QMenu>> submenus;
};

// The key press that Qt is matching against the shortcuts. Qt offers it to the focus object as a shortcut
// override first and delivers a matching shortcut while that press is still the one being handled, so the last
// override seen is the key press of the shortcut that follows.
class KeyEquivalentWatch : public QObject
{
public:
    using QObject::QObject;

    static void install()
    {
        static QPointer<KeyEquivalentWatch> watch;
        QCoreApplication* application = QCoreApplication::instance();
        if (watch || application == nullptr)
            return;
        watch = new KeyEquivalentWatch(application);
        application->installEventFilter(watch);
    }

    // The key record of the press whose shortcut Qt delivers now; nothing when none was seen.
    static std::optional<PlatformEvent> current_key_press() { return s_current; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride)
        {
            const QWidget* widget = qobject_cast<QWidget*>(watched);
            s_current = QtPlatform::platform_key_event(static_cast<const QKeyEvent&>(*event),
                                                       widget != nullptr ? widget->window() : nullptr);
        }
        else if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        {
            s_current.reset();
        }
        return false;
    }

private:
    static inline std::optional<PlatformEvent> s_current;
};

// An item that keeps its own enabled flag; shown enabled when its menu's wrapper is enabled too. An item chosen by
// its key equivalent hands the key to the window it was typed in as a key event, and is not chosen itself; an
// item that stands in for the desktop's application menu is chosen by its key as by a click.
class ZelkMenuItem : public QAction
{
public:
    using QAction::QAction;

    bool zelk_enabled = true;
    std::int32_t state = 0;
    std::u16string key_equivalent;
    std::uint64_t key_modifiers = PMF_COMMAND;
    bool key_chooses_item = false;
    QPointer<ZelkMenuActionTarget> target;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut || key_chooses_item)
            return QAction::event(event);
        std::optional<PlatformEvent> key = KeyEquivalentWatch::current_key_press();
        if (!key)
            return QAction::event(event);
        // A press outside a widget belongs to the window whose menu bar holds the item.
        if (key->window_number == 0)
            if (const QWidget* window = bar_window_of(*this))
                key->window_number = QtPlatform::placement_of(window).window_number;
        QtPlatform::EventGuard::guard([&] { send_key_event_to_event_window(*key); });
        return true;
    }

private:
    static const QWidget* bar_window_of(const QAction& item);
};

std::shared_ptr<QMenu> share_menu(QMenu* menu)
{
    // Deleted once the event loop has left whatever the menu is doing (it may be open).
    return std::shared_ptr<QMenu>(menu, [](QMenu* m) { m->deleteLater(); });
}

ZelkMenu* framework_menu(QMenu* menu);

// Titles are plain text: Qt reads "&" as the mark of a mnemonic, so it is doubled.
QString menu_text(const std::u16string& title)
{
    return QtPlatform::to_qstring(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// The plain title of a Qt text: mnemonic marks dropped, doubled "&" made single.
std::u16string plain_title(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain.append(text[i]);
    }
    return QtPlatform::to_u16(plain);
}

// The window whose menu bar shows the menu, or the menu it is a submenu of.
QWidget* window_of_menu(QMenu* menu)
{
    for (ZelkMenu* framework = framework_menu(menu); framework;)
    {
        if (framework->bar_window)
            return framework->bar_window;
        framework = framework_menu(framework->super_menu);
    }
    return nullptr;
}

const QWidget* ZelkMenuItem::bar_window_of(const QAction& item)
{
    return window_of_menu(qobject_cast<QMenu*>(item.parent()));
}

} // namespace

// The menu bar of one window: the entries of the window's main menu, each with a mnemonic, kept
// in step with the menu. A child object of the window; the window keeps its main menu alive.
class MenuBarHost : public QObject
{
public:
    explicit MenuBarHost(QWidget* window) : QObject(window), m_window(window) {}

    static MenuBarHost* of(const QWidget* window)
    {
        if (window)
            for (QObject* child : window->children())
                if (auto* host = dynamic_cast<MenuBarHost*>(child))
                    return host;
        return nullptr;
    }

    const std::shared_ptr<QMenu>& menu() const { return m_menu; }

    void host(std::shared_ptr<QMenu> menu)
    {
        if (m_menu)
            m_menu->removeEventFilter(this);
        if (ZelkMenu* previous = framework_menu(m_menu.get()); previous && previous->bar_window == m_window)
            previous->bar_window = nullptr;
        m_menu = std::move(menu);
        m_menu->installEventFilter(this);
        if (ZelkMenu* framework = framework_menu(m_menu.get()))
            framework->bar_window = m_window;
        sync();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_menu.get() && !m_pending &&
            (type == QEvent::ActionAdded || type == QEvent::ActionRemoved || type == QEvent::ActionChanged))
        {
            m_pending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_pending = false;
                    sync();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

    // The bar shows the menu's entries now; the window keeps the screen rectangle of its content.
    void sync()
    {
        if (!m_bar)
            m_bar = new QMenuBar(m_window);
        m_bar->clear();
        QString used;
        for (QAction* action : m_menu->actions())
        {
            give_mnemonic(*action, used);
            m_bar->addAction(action);
        }
        menu_bar_changed(m_window);
    }

private:
    // The first letter or digit of the title that no earlier entry took marks the entry's mnemonic.
    static void give_mnemonic(QAction& action, QString& used)
    {
        const QString plain = QtPlatform::to_qstring(plain_title(action.text()));
        qsizetype mark = -1;
        for (qsizetype i = 0; i < plain.size() && mark < 0; ++i)
            if (plain[i].isLetterOrNumber() && !used.contains(plain[i].toLower()))
                mark = i;
        QString text;
        for (qsizetype i = 0; i < plain.size(); ++i)
        {
            if (i == mark)
                text.append(QLatin1Char('&'));
            text.append(plain[i]);
            if (plain[i] == QLatin1Char('&'))
                text.append(QLatin1Char('&'));
        }
        if (mark >= 0)
            used.append(plain[mark].toLower());
        action.setText(text);
    }

    QWidget* m_window;
    std::shared_ptr<QMenu> m_menu;
    QPointer<QMenuBar> m_bar;
    bool m_pending = false;
};

namespace
{

ZelkMenu* framework_menu(QMenu* menu)
{
    return dynamic_cast<ZelkMenu*>(menu);
}

// The item's key sequence from its key equivalent and modifiers.
QKeySequence key_sequence(const std::u16string& key, std::uint64_t modifiers)
{
    if (key.empty())
        return {};
    const char16_t c = key.front();
    int code = 0;
    int extra = 0;
    if (c >= u'A' && c <= u'Z')
    {
        code = Qt::Key_A + (c - u'A');
        extra = Qt::SHIFT; // an upper-case equivalent asks for Shift
    }
    else if (c >= u'a' && c <= u'z')
    {
        code = Qt::Key_A + (c - u'a');
    }
    else if (c >= 0xF704 && c <= 0xF71B)
    {
        code = Qt::Key_F1 + (c - 0xF704);
    }
    else
    {
        switch (c)
        {
        case 0xF700:
            code = Qt::Key_Up;
            break;
        case 0xF701:
            code = Qt::Key_Down;
            break;
        case 0xF702:
            code = Qt::Key_Left;
            break;
        case 0xF703:
            code = Qt::Key_Right;
            break;
        case 0xF728:
            code = Qt::Key_Delete;
            break;
        case 0xF729:
            code = Qt::Key_Home;
            break;
        case 0xF72B:
            code = Qt::Key_End;
            break;
        case 0xF72C:
            code = Qt::Key_PageUp;
            break;
        case 0xF72D:
            code = Qt::Key_PageDown;
            break;
        case 0x7F:
        case 0x08:
            code = Qt::Key_Backspace;
            break;
        case 0x0D:
        case 0x03:
            code = Qt::Key_Return;
            break;
        case 0x1B:
            code = Qt::Key_Escape;
            break;
        case 0x09:
            code = Qt::Key_Tab;
            break;
        default:
            if (c >= 0x20 && c < 0x7F)
                code = c;
            else
                return {};
        }
    }
    if (modifiers & PMF_COMMAND)
        extra |= Qt::CTRL;
    if (modifiers & PMF_OPTION)
        extra |= Qt::ALT;
    if (modifiers & PMF_CONTROL)
        extra |= Qt::META;
    if (modifiers & PMF_SHIFT)
        extra |= Qt::SHIFT;
    return QKeySequence(code | extra);
}

void apply_key(ZelkMenuItem& item)
{
    const QKeySequence sequence = key_sequence(item.key_equivalent, item.key_modifiers);
    if (!sequence.isEmpty())
        KeyEquivalentWatch::install();
    item.setShortcut(sequence);
    // A shortcut of the window whose menu bar holds the item, while that window is active.
    item.setShortcutContext(Qt::WindowShortcut);
}

} // namespace

// Target of the items added through a wrapper and watcher of the wrapper's menu.
class ZelkMenuActionTarget : public QObject
{
public:
    explicit ZelkMenuActionTarget(NSMenu_Wrapper* delegate) : delegate(delegate) {}

    NSMenu_Wrapper* delegate;

    void perform(ZelkMenuItem* item)
    {
        if (!delegate || !item)
            return;
        auto* holder = framework_menu(qobject_cast<QMenu*>(item->parent()));
        const std::uint32_t tag = static_cast<std::uint32_t>(item->data().toUInt());
        const std::uint32_t id = menu_item_id(holder ? holder->menu_id : 0, tag);
        NSMenu_Wrapper* popup = delegate->m_in_popup ? delegate : nullptr;
        for (QMenu* menu = delegate->m_menu.get(); !popup && menu;)
        {
            ZelkMenu* framework = framework_menu(menu);
            if (!framework)
                break;
            if (framework->wrapper && framework->wrapper->m_in_popup)
                popup = framework->wrapper;
            menu = framework->super_menu;
        }
        if (popup)
        {
            popup->m_selected_id = id;
            return;
        }
        NSApplication_Wrapper::instance().send_menu_action(delegate, id, window_of_menu(delegate->m_menu.get()));
    }

    void menu_needs_update()
    {
        if (!delegate)
            return;
        NSApplication_Wrapper::instance().send_menu_needs_update(delegate, window_of_menu(delegate->m_menu.get()));
        if (delegate)
            delegate->validate_items();
    }
};

std::uint32_t menu_item_id(std::uint32_t menu_id, std::uint32_t tag)
{
    return ((menu_id & 0xFFFFu) << 16) | (tag & 0xFFFFu);
}

bool NSMenuItem_Wrapper::is_enabled() const
{
    if (auto* item = dynamic_cast<ZelkMenuItem*>(m_item.data()))
        return item->zelk_enabled;
    return m_item && m_item->isEnabled();
}

void NSMenuItem_Wrapper::set_enabled(bool enabled)
{
    if (auto* item = dynamic_cast<ZelkMenuItem*>(m_item.data()))
    {
        item->zelk_enabled = enabled;
        const NSMenu_Wrapper* owner = item->target ? item->target->delegate : nullptr;
        item->setEnabled(enabled && (!owner || owner->is_enabled()));
    }
    else if (m_item)
    {
        m_item->setEnabled(enabled);
    }
}

std::u16string NSMenuItem_Wrapper::get_title() const
{
    return m_item ? plain_title(m_item->text()) : std::u16string();
}

void NSMenuItem_Wrapper::set_title(const std::u16string& title)
{
    if (m_item)
        m_item->setText(menu_text(title));
}

std::int32_t NSMenuItem_Wrapper::get_state() const
{
    if (auto* item = dynamic_cast<ZelkMenuItem*>(m_item.data()))
        return item->state;
    return m_item && m_item->isChecked() ? 1 : 0;
}

void NSMenuItem_Wrapper::set_state(std::int32_t state)
{
    if (!m_item)
        return;
    if (auto* item = dynamic_cast<ZelkMenuItem*>(m_item.data()))
        item->state = state;
    m_item->setCheckable(state != 0 || m_item->isCheckable());
    m_item->setChecked(state != 0);
}

void NSMenuItem_Wrapper::set_key_modifiers(std::uint64_t modifiers)
{
    if (auto* item = dynamic_cast<ZelkMenuItem*>(m_item.data()))
    {
        item->key_modifiers = modifiers;
        apply_key(*item);
    }
}

void NSMenuItem_Wrapper::set_key_chooses_item(bool chooses)
{
    if (auto* item = dynamic_cast<ZelkMenuItem*>(m_item.data()))
        item->key_chooses_item = chooses;
}

void NSMenuItem_Wrapper::set_key_equivalent(const std::u16string& key)
{
    auto* item = dynamic_cast<ZelkMenuItem*>(m_item.data());
    if (!item)
        return;
    std::u16string stored = key;
    if (!key.empty() && std::u16string_view(u"YZ").find(key) != std::u16string_view::npos)
        for (char16_t& c : stored)
            c = static_cast<char16_t>(c - u'A' + u'a');
    item->key_equivalent = stored;
    apply_key(*item);
}

ScopedMenuWrapper::ScopedMenuWrapper(ScopedMenuWrapper&& other) noexcept
    : m_wrapper(std::exchange(other.m_wrapper, nullptr)), m_owned(std::exchange(other.m_owned, false))
{
}

ScopedMenuWrapper::~ScopedMenuWrapper()
{
    if (m_owned)
        delete m_wrapper;
}

NSMenu_Wrapper::NSMenu_Wrapper(const std::u16string& title, std::uint32_t menu_id)
{
    auto* menu = new ZelkMenu;
    menu->setTitle(menu_text(title));
    menu->menu_id = menu_id;
    menu->wrapper = this;
    m_menu = share_menu(menu);
    attach_target();
}

NSMenu_Wrapper::NSMenu_Wrapper(std::shared_ptr<QMenu> menu) : m_menu(std::move(menu))
{
    if (ZelkMenu* framework = framework_menu(m_menu.get()); framework && !framework->wrapper)
        framework->wrapper = this;
    attach_target();
}

NSMenu_Wrapper::NSMenu_Wrapper(NSMenu_Wrapper&& other) noexcept
    : m_menu(std::move(other.m_menu)), m_action_target(std::exchange(other.m_action_target, nullptr)),
      m_enabled(other.m_enabled), m_in_popup(other.m_in_popup), m_selected_id(other.m_selected_id)
{
    if (m_action_target)
        m_action_target->delegate = this;
    if (ZelkMenu* framework = framework_menu(m_menu.get()); framework && framework->wrapper == &other)
        framework->wrapper = this;
}

NSMenu_Wrapper::~NSMenu_Wrapper()
{
    if (m_action_target)
    {
        m_action_target->delegate = nullptr;
        if (m_menu)
            QObject::disconnect(m_menu.get(), nullptr, m_action_target, nullptr);
        m_action_target->deleteLater();
    }
    if (ZelkMenu* framework = framework_menu(m_menu.get()); framework && framework->wrapper == this)
        framework->wrapper = nullptr;
}

void NSMenu_Wrapper::attach_target()
{
    m_action_target = new ZelkMenuActionTarget(this);
    if (m_menu)
        QObject::connect(m_menu.get(), &QMenu::aboutToShow, m_action_target, [target = m_action_target] {
            QtPlatform::EventGuard::guard([target] { target->menu_needs_update(); });
        });
}

ScopedMenuWrapper NSMenu_Wrapper::get_main_menu(const NSWindow_Wrapper& window)
{
    MenuBarHost* host = MenuBarHost::of(window.get_native_window());
    if (!host || !host->menu())
        return ScopedMenuWrapper(nullptr, false);
    return ScopedMenuWrapper(new NSMenu_Wrapper(host->menu()), true);
}

bool NSMenu_Wrapper::is_main_menu() const
{
    ZelkMenu* framework = framework_menu(m_menu.get());
    const MenuBarHost* host = framework ? MenuBarHost::of(framework->bar_window) : nullptr;
    return host && host->menu() == m_menu;
}

void NSMenu_Wrapper::set_as_main_menu(NSWindow_Wrapper& window)
{
    QWidget* native = window.get_native_window();
    if (!m_menu || !native)
        return;
    MenuBarHost* host = MenuBarHost::of(native);
    if (host && host->menu() == m_menu)
        return;
    if (!host)
        host = new MenuBarHost(native);
    host->host(m_menu);
}

void NSMenu_Wrapper::set_enabled(bool enabled)
{
    m_enabled = enabled;
    validate_items();
}

void NSMenu_Wrapper::validate_items()
{
    if (!m_menu)
        return;
    for (QAction* action : m_menu->actions())
        if (auto* item = dynamic_cast<ZelkMenuItem*>(action))
            item->setEnabled(item->zelk_enabled &&
                             (!item->target || !item->target->delegate || item->target->delegate->m_enabled));
}

std::int32_t NSMenu_Wrapper::get_item_count() const
{
    if (!m_menu)
        return 0;
    return static_cast<std::int32_t>(m_menu->actions().size());
}

std::u16string NSMenu_Wrapper::get_title() const
{
    return m_menu ? plain_title(m_menu->title()) : std::u16string();
}

void NSMenu_Wrapper::set_title(const std::u16string& title)
{
    if (m_menu)
        m_menu->setTitle(menu_text(title));
}

NSMenuItem_Wrapper NSMenu_Wrapper::add_item(const std::u16string& title, std::uint32_t id)
{
    auto* item = new ZelkMenuItem(menu_text(title), m_menu.get());
    item->setData(QVariant::fromValue(id));
    item->target = m_action_target;
    item->setEnabled(m_enabled);
    apply_key(*item);
    QObject::connect(item, &QAction::triggered, m_action_target, [target = m_action_target, item] {
        QtPlatform::EventGuard::guard([&] { target->perform(item); });
    });
    m_menu->addAction(item);
    return NSMenuItem_Wrapper(item);
}

NSMenuItem_Wrapper NSMenu_Wrapper::add_separator(std::uint32_t id)
{
    auto* item = new ZelkMenuItem(m_menu.get());
    item->setSeparator(true);
    item->setData(QVariant::fromValue(id));
    m_menu->addAction(item);
    return NSMenuItem_Wrapper(item);
}

void NSMenu_Wrapper::set_submenu(NSMenu_Wrapper& submenu, const NSMenuItem_Wrapper& item)
{
    QAction* action = item.get_native_item();
    if (!action || !submenu.m_menu)
        return;
    // The item opens the submenu; it is no longer chosen itself.
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    action->setMenu(submenu.m_menu.get());
    if (ZelkMenu* child = framework_menu(submenu.m_menu.get()))
        child->super_menu = m_menu.get();
    if (ZelkMenu* parent = framework_menu(m_menu.get()))
        parent->submenus.push_back(submenu.m_menu);
}

NSMenuItem_Wrapper NSMenu_Wrapper::find_item(std::uint32_t id) const
{
    if (m_menu)
        for (QAction* action : m_menu->actions())
            if (action->data().isValid() && action->data().toUInt() == id)
                return NSMenuItem_Wrapper(action);
    return NSMenuItem_Wrapper(nullptr);
}

void NSMenu_Wrapper::remove_item(std::uint32_t id)
{
    QAction* action = find_item(id).get_native_item();
    if (!action)
        throw ArgumentError(Strings::format(L"Menu item with identifier %u not found in the native menu.", id));
    m_menu->removeAction(action);
    if (action->parent() == m_menu.get())
        action->deleteLater();
}

std::uint32_t NSMenu_Wrapper::popup(double x, double y)
{
    if (!m_menu)
        return 0;
    m_selected_id = 0;
    m_in_popup = true;
    // The menu's loop ends when the menu hides. A menu that something closes while it opens (a window shown by
    // the handler of the focus it takes) ends the popup at once: QMenu::exec would wait for a hide already gone.
    QEventLoop loop;
    const QMetaObject::Connection hidden =
        QObject::connect(m_menu.get(), &QMenu::aboutToHide, &loop, &QEventLoop::quit);
    m_menu->popup(QPointF(x, y).toPoint());
    if (m_menu->isVisible())
        loop.exec();
    QObject::disconnect(hidden);
    m_in_popup = false;
    // What the menu's handlers raised inside its loop goes to the caller now.
    QtPlatform::EventGuard::rethrow_pending();
    return m_selected_id;
}

bool NSMenu_Wrapper::is_framework_menu(const NSMenu_Wrapper* wrapper)
{
    return wrapper && framework_menu(wrapper->m_menu.get()) != nullptr;
}

} // namespace Zelk
