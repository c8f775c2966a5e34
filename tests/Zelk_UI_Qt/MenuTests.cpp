#include "support/QtTestApplication.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_UI_Qt/NSApplication_Wrapper.h"
#include "Zelk_UI_Qt/NSMenu_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace Zelk;

namespace
{

struct MenuRecorder
{
    std::vector<std::int32_t> ids;
    std::vector<std::uint32_t> item_ids;
    std::vector<void*> sources;
    std::vector<void*> windows;

    static bool callback(NativeEvent* event, void* data)
    {
        auto* self = static_cast<MenuRecorder*>(data);
        const std::int32_t id = event->get_event_id();
        self->ids.push_back(id);
        if (id == EC_EVENT_APPLICATION_MENU_ACTION)
        {
            self->item_ids.push_back(event->get_unsigned(EC_PARAM_ITEM_ID));
            self->sources.push_back(event->get_pointer(EC_PARAM_SOURCE));
            if (event->has_parameter(EC_PARAM_WINDOW))
                self->windows.push_back(event->get_pointer(EC_PARAM_WINDOW));
        }
        if (id == EC_EVENT_MENU_NEEDS_UPDATE)
            self->sources.push_back(event->get_pointer(EC_PARAM_SOURCE));
        return false;
    }

    std::size_t count(std::int32_t id) const
    {
        return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
    }
};

// Binds the application wrapper to a recorder for the test.
class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZelkQtTests::application();
        NSApplication_Wrapper::instance().set_callback(MenuRecorder::callback, &application_events);
    }
    void TearDown() override
    {
        NSApplication_Wrapper::instance().set_callback(nullptr, nullptr);
        QApplication::processEvents();
    }

    MenuRecorder application_events;
};

// Runs the action once the menu's loop has started.
void while_open(QMenu* menu, std::function<void()> action)
{
    QTimer::singleShot(0, menu, [menu, action = std::move(action)] {
        action();
        menu->close();
    });
}

} // namespace

TEST_F(MenuTest, ChosenItemsCarryTheirMenuAndTagInTheirId)
{
    NSMenu_Wrapper menu(u"File", 3);
    NSMenuItem_Wrapper open = menu.add_item(u"Open", 7);
    NSMenuItem_Wrapper wide = menu.add_item(u"Wide", 0x12345);
    open.get_native_item()->trigger();
    wide.get_native_item()->trigger();
    ASSERT_EQ(application_events.item_ids.size(), 2u);
    EXPECT_EQ(application_events.item_ids[0], 0x00030007u);
    EXPECT_EQ(application_events.item_ids[1], 0x00032345u);
    EXPECT_EQ(application_events.sources[0], &menu);
    EXPECT_EQ(menu_item_id(0x10003, 7), 0x00030007u);
    EXPECT_TRUE(NSMenu_Wrapper::is_framework_menu(&menu));
    EXPECT_FALSE(NSMenu_Wrapper::is_framework_menu(nullptr));
    NSMenu_Wrapper plain(std::make_shared<QMenu>());
    EXPECT_FALSE(NSMenu_Wrapper::is_framework_menu(&plain));

    // A missing id is refused and removes nothing.
    EXPECT_THROW(menu.remove_item(99), ArgumentError);
    EXPECT_EQ(menu.get_item_count(), 2);
    menu.remove_item(7);
    EXPECT_EQ(menu.get_item_count(), 1);
    EXPECT_EQ(menu.find_item(7).get_native_item(), nullptr);
}

TEST_F(MenuTest, PopupsReturnTheChoiceEvenFromSubmenusAndNothingWhenDismissed)
{
    NSMenu_Wrapper popup(u"", 1);
    NSMenu_Wrapper submenu(u"More", 2);
    NSMenuItem_Wrapper holder = popup.add_item(u"More", 5);
    NSMenuItem_Wrapper deep = submenu.add_item(u"Deep", 9);
    popup.set_submenu(submenu, holder);

    while_open(popup.get_native_menu(), [&] { deep.get_native_item()->trigger(); });
    EXPECT_EQ(popup.popup(10, 10), 0x00020009u);
    EXPECT_EQ(application_events.count(EC_EVENT_APPLICATION_MENU_ACTION), 0u);
    EXPECT_FALSE(popup.is_in_popup());

    while_open(popup.get_native_menu(), [] {});
    EXPECT_EQ(popup.popup(10, 10), 0u);
}

// A field that shows a balloon when it loses the focus to an opening menu (the balloon says what is wrong with the
// value): showing the balloon's window closes the menu before its loop has begun, and the popup still returns.
TEST_F(MenuTest, APopupThatAWindowClosesAsItOpensReturns)
{
    QWidget owner;
    auto* field = new QLineEdit(&owner);
    owner.show();
    owner.activateWindow();
    field->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());
    auto* balloon = new NSWindow_Wrapper(0, {0, 0, 60, 20}, NWS_BORDERLESS, nullptr, nullptr);
    struct FocusWatch : QObject
    {
        NSWindow_Wrapper* balloon = nullptr;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::FocusOut)
                balloon->show(false);
            return false;
        }
    } watch;
    watch.balloon = balloon;
    field->installEventFilter(&watch);
    NSMenu_Wrapper popup(u"", 1);
    popup.add_item(u"One", 5);
    bool stuck = false;
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        stuck = true;
        popup.get_native_menu()->show();
        popup.get_native_menu()->close();
    });
    rescue.start(3000);
    while_open(popup.get_native_menu(), [] {});
    EXPECT_EQ(popup.popup(10, 10), 0u);
    EXPECT_FALSE(stuck);
    EXPECT_FALSE(popup.is_in_popup());
    field->removeEventFilter(&watch);
    balloon->close();
    balloon->dispose();
}

TEST_F(MenuTest, OpeningAMenuAsksForAnUpdateThenShowsItemsByBothEnabledFlags)
{
    MenuRecorder window_events;
    auto* window = new NSWindow_Wrapper(0, {0, 0, 300, 200}, NWS_TITLED, MenuRecorder::callback, &window_events);
    window->show(true);
    NSMenu_Wrapper menu(u"Edit", 4);
    NSMenuItem_Wrapper cut = menu.add_item(u"Cut", 1);
    NSMenuItem_Wrapper copy = menu.add_item(u"Copy", 2);
    cut.set_enabled(false);
    Q_EMIT menu.get_native_menu()->aboutToShow();
    EXPECT_EQ(window_events.count(EC_EVENT_MENU_NEEDS_UPDATE), 1u);
    EXPECT_EQ(window_events.sources.back(), &menu);
    EXPECT_FALSE(cut.get_native_item()->isEnabled());
    EXPECT_FALSE(cut.is_enabled());
    EXPECT_TRUE(copy.get_native_item()->isEnabled());
    menu.set_enabled(false);
    EXPECT_FALSE(copy.get_native_item()->isEnabled());
    EXPECT_TRUE(copy.is_enabled());
    window->close();
    window->dispose();
}

TEST_F(MenuTest, ItemsKeepStatesTitlesAndKeyEquivalents)
{
    NSMenu_Wrapper menu(u"View", 6);
    NSMenuItem_Wrapper item = menu.add_item(u"Zoom", 1);
    item.set_title(u"Zoom In");
    EXPECT_EQ(item.get_title(), u"Zoom In");
    item.set_state(1);
    EXPECT_EQ(item.get_state(), 1);
    EXPECT_TRUE(item.get_native_item()->isChecked());
    item.set_state(-1);
    EXPECT_EQ(item.get_state(), -1);
    item.set_state(0);
    EXPECT_FALSE(item.get_native_item()->isChecked());

    item.set_key_modifiers(PMF_COMMAND);
    item.set_key_equivalent(u"Z");
    EXPECT_EQ(item.get_native_item()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    item.set_key_equivalent(u"X");
    EXPECT_EQ(item.get_native_item()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X));
    item.set_key_modifiers(PMF_COMMAND | PMF_OPTION);
    item.set_key_equivalent(u"w");
    EXPECT_EQ(item.get_native_item()->shortcut().toString(), "Ctrl+Alt+W");
    NSMenuItem_Wrapper separator = menu.add_separator(2);
    EXPECT_TRUE(separator.get_native_item()->isSeparator());
    EXPECT_EQ(menu.find_item(2).get_native_item(), separator.get_native_item());
}

// A window with a main menu of one submenu whose one item has Ctrl + the key.
struct MenuWindow
{
    MenuWindow(const NativeRect& frame, const char16_t* menu_title, std::uint32_t menu_id, const char16_t* key)
        : window(new NSWindow_Wrapper(0, frame, NWS_TITLED, MenuRecorder::callback, &events)), main(u"", 0),
          submenu(menu_title, menu_id)
    {
        submenu.add_item(u"Act", 1).set_key_equivalent(key);
        main.set_submenu(submenu, main.add_item(menu_title, 0));
        main.set_as_main_menu(*window);
        window->show(false);
    }
    ~MenuWindow()
    {
        window->close();
        window->dispose();
    }
    QMenuBar* bar() const { return window->get_native_window()->findChild<QMenuBar*>(); }

    MenuRecorder events;
    NSWindow_Wrapper* window;
    NSMenu_Wrapper main;
    NSMenu_Wrapper submenu;
};

TEST_F(MenuTest, EachWindowShowsItsOwnMenuBarAndItsKeyEquivalentsComeToTheActiveWindowAsKeys)
{
    MenuWindow first({0, 0, 300, 200}, u"File & Edit", 1, u"w");
    MenuWindow second({320, 0, 300, 200}, u"Filter", 2, u"w");
    QApplication::processEvents();

    // Each bar holds its own window's entry, with the first free letter as its mnemonic.
    ASSERT_NE(first.bar(), nullptr);
    ASSERT_NE(second.bar(), nullptr);
    ASSERT_EQ(first.bar()->actions().size(), 1);
    ASSERT_EQ(second.bar()->actions().size(), 1);
    EXPECT_EQ(first.bar()->actions()[0]->text(), "&File && Edit");
    EXPECT_EQ(first.main.find_item(0).get_title(), u"File & Edit");
    EXPECT_EQ(second.bar()->actions()[0]->menu(), second.submenu.get_native_menu());
    EXPECT_TRUE(first.main.is_main_menu());
    EXPECT_EQ(NSMenu_Wrapper::get_main_menu(*second.window)->get_native_menu(), second.main.get_native_menu());
    EXPECT_GT(first.window->get_content_frame().y, 0);

    // The same key equivalent is taken by the active window's item and reaches that window as its key down, not
    // as a menu action; a click on the item is the menu action, naming the window whose bar holds it.
    for (MenuWindow* active : {&first, &second})
    {
        MenuWindow* other = active == &first ? &second : &first;
        QApplication::setActiveWindow(active->window->get_native_window());
        QApplication::processEvents();
        application_events = MenuRecorder();
        active->events = MenuRecorder();
        other->events = MenuRecorder();
        QTest::keyClick(active->window->get_native_window(), Qt::Key_W, Qt::ControlModifier);
        EXPECT_TRUE(application_events.item_ids.empty());
        EXPECT_EQ(active->events.count(EC_EVENT_KEYBOARD_KEY_DOWN), 1u);
        EXPECT_EQ(other->events.count(EC_EVENT_KEYBOARD_KEY_DOWN), 0u);

        active->submenu.find_item(1).get_native_item()->trigger();
        ASSERT_EQ(application_events.item_ids.size(), 1u);
        EXPECT_EQ(application_events.item_ids[0], menu_item_id(active == &first ? 1 : 2, 1));
        EXPECT_EQ(application_events.sources[0], &active->submenu);
        EXPECT_EQ(application_events.windows, std::vector<void*>{active->window->get_native_window()});
    }
    // An item in place of one of the application menu's is chosen by its key.
    second.submenu.find_item(1).set_key_chooses_item(true);
    application_events = MenuRecorder();
    second.events = MenuRecorder();
    QTest::keyClick(second.window->get_native_window(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(application_events.item_ids, std::vector<std::uint32_t>{menu_item_id(2, 1)});
    EXPECT_EQ(second.events.count(EC_EVENT_KEYBOARD_KEY_DOWN), 0u);
    // A key that no item has reaches the window as a key.
    application_events = MenuRecorder();
    QTest::keyClick(second.window->get_native_window(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(application_events.item_ids.size(), 0u);
    EXPECT_EQ(second.events.count(EC_EVENT_KEYBOARD_KEY_DOWN), 1u);
}

// The client's least size holds under the menu bar as the window shows it: the window's least height is the
// client's with the bar's shown height, also when the bar is measured again after the limits were taken (shown,
// then given its entries).
TEST_F(MenuTest, TheWindowsLeastSizeIsTheClientsWithTheMenuBarAsShown)
{
    struct LimitsRecorder
    {
        static bool callback(NativeEvent* event, void*)
        {
            if (event->get_event_id() != EC_EVENT_WINDOW_QUERY_MIN_SIZE)
                return false;
            event->set_size(EC_PARAM_SIZE, NativeSize{220, 120});
            return true;
        }
    };
    for (const bool entries_before_show : {true, false})
    {
        auto* window =
            new NSWindow_Wrapper(0, {0, 0, 300, 200}, NWS_TITLED | NWS_RESIZABLE, LimitsRecorder::callback, nullptr);
        NSMenu_Wrapper main(u"", 0);
        NSMenu_Wrapper submenu(u"File", 1);
        submenu.add_item(u"Act", 1);
        if (entries_before_show)
        {
            main.set_submenu(submenu, main.add_item(u"File", 0));
            main.set_as_main_menu(*window);
        }
        window->show(false);
        QApplication::processEvents();
        if (!entries_before_show)
        {
            EXPECT_EQ(window->get_native_window()->minimumSize(), QSize(220, 120));
            main.set_submenu(submenu, main.add_item(u"File", 0));
            main.set_as_main_menu(*window);
            QApplication::processEvents();
        }
        auto* bar = window->get_native_window()->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisible());
        EXPECT_GT(bar->height(), 0);
        EXPECT_EQ(window->get_native_window()->minimumSize(), QSize(220, 120 + bar->height())) << entries_before_show;
        window->close();
        window->dispose();
    }
}

// Moving a wrapper carries the menu's registration only when the menu was the moved wrapper's: a second wrapper
// around a menu that another wrapper owns (the window's main menu as get_main_menu gives it), once moved, must not
// take the menu from its owner, whose popup would then miss the choices made in its submenus. A moved owner hands
// its menu to its new place.
TEST_F(MenuTest, AMovedWrapperTakesItsMenusRegistrationOnlyFromItself)
{
    MenuWindow shown({100, 100, 300, 200}, u"Edit", 4, u"E");
    NSMenuItem_Wrapper act = shown.submenu.find_item(1);
    {
        ScopedMenuWrapper second = NSMenu_Wrapper::get_main_menu(*shown.window);
        ASSERT_NE(second.get(), nullptr);
        NSMenu_Wrapper moved(std::move(*second.get()));
        while_open(shown.main.get_native_menu(), [&] { act.get_native_item()->trigger(); });
        EXPECT_EQ(shown.main.popup(10, 10), menu_item_id(4, 1));
    }
    // The second wrapper's end leaves the owner registered.
    while_open(shown.main.get_native_menu(), [&] { act.get_native_item()->trigger(); });
    EXPECT_EQ(shown.main.popup(10, 10), menu_item_id(4, 1));
    EXPECT_EQ(application_events.count(EC_EVENT_APPLICATION_MENU_ACTION), 0u);

    auto owner = std::make_unique<NSMenu_Wrapper>(u"", 1);
    NSMenu_Wrapper submenu(u"More", 2);
    NSMenuItem_Wrapper deep = submenu.add_item(u"Deep", 9);
    owner->set_submenu(submenu, owner->add_item(u"More", 5));
    NSMenu_Wrapper moved_owner(std::move(*owner));
    owner.reset();
    while_open(moved_owner.get_native_menu(), [&] { deep.get_native_item()->trigger(); });
    EXPECT_EQ(moved_owner.popup(10, 10), 0x00020009u);
    EXPECT_EQ(application_events.count(EC_EVENT_APPLICATION_MENU_ACTION), 0u);
}
