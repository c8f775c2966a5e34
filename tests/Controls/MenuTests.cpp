/*
 * Checks shortcut parsing and the menu classes against the native Qt menus behind them. Items are
 * added through the menu objects, then looked at twice: through the item's own state and through
 * the QAction found by its tag, since the two can differ. A pop-up blocks until its menu closes,
 * so whatever should happen while it is open is queued beforehand. Event handlers write into a
 * Clicks record, which shows how often an event came and from which sender.
 */
#include "Controls/Menu.h"

#include "support/QtTestApplication.h"
#include "Zelk_UI_Qt/NSMenu_Wrapper.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Controls;

namespace
{

struct Clicks
{
    std::vector<MenuItem*> items;
    std::vector<Menu*> popups;
    // A sender that is not a MenuItem is stored as null, so it still counts as a click but fails
    // the comparison with the expected item.
    void on_click(const ControlNotificationEventArgs& arguments)
    {
        items.push_back(dynamic_cast<MenuItem*>(arguments.sender));
    }
    void on_popup(MenuPopupEventArgs& arguments) { popups.push_back(arguments.sender); }
};

// The handler keeps the address of the record, so the record has to live as long as the item can
// be clicked.
void listen(MenuItem* item, Clicks& clicks)
{
    item->click_event.set_handler(Zelk::Events::make_invoke_adapter(&clicks, &Clicks::on_click));
}

// Runs the action once the menu's loop runs, then closes the menu.
void while_open(Menu& menu, std::function<void()> action)
{
    QMenu* native = menu.get_handle()->get_native_menu();
    // A zero-delay timer fires once an event loop runs, which here is the loop inside popup(), so
    // this must be called before popup(). With the native menu as context, the call is dropped if
    // that menu is destroyed first. Without the close() at the end, popup() would not return.
    QTimer::singleShot(0, native, [native, action = std::move(action)] {
        action();
        native->close();
    });
}

// Searches the native menu of the given menu itself, so an entry of a submenu is looked up through
// the item that owns the submenu.
QAction* native_action(Menu& menu, std::uint32_t tag)
{
    return menu.get_handle()->find_item(tag).get_native_item();
}

// QMenu and QAction need a running application object, so it is fetched before each test of this
// fixture. The parser test works without it.
class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override { ZelkQtTests::application(); }
};

} // namespace

TEST(HotKeyTest, ShortcutTextsParseIntoModifiersAndKeys)
{
    struct Case
    {
        const wchar_t* text;
        std::uint32_t modifiers;
        char32_t key;
        bool function_key;
    };
    // The modifier bits add up: Shift 1, Ctrl 2, Alt 4, Apple 8, so Shift+Ctrl is 3 and Ctrl+Alt
    // is 6. Letters come out in lower case, a text of modifiers alone gives key 0, and of two keys
    // the last one counts.
    const Case cases[] = {
        {L"Shift+Ctrl+S", 3, U's', false}, {L"Ctrl+Alt+0", 6, U'0', false}, {L"Ctrl+", 2, 0, false},
        {L"Apple+F12", 8, 0xF70F, true},   {L"Ctrl+Plus", 2, U'=', false},  {L"Del", 0, 0xF728, false},
        {L"Ctrl+A+B", 2, U'b', false},
    };
    for (const Case& c : cases)
    {
        const HotKey key = parse_hot_key(c.text);
        EXPECT_EQ(key.modifiers, c.modifiers) << c.text;
        EXPECT_EQ(key.key, c.key) << c.text;
        EXPECT_EQ(key.function_key, c.function_key) << c.text;
    }
    // A plus sign separates the parts, so the plus key has to be spelled "Plus". Names are
    // case-sensitive: "Ctrl" is known, "ctrl" is not.
    for (const wchar_t* bad : {L"Ctrl+Home", L"Ctrl++", L"ctrl+S"})
        EXPECT_THROW(parse_hot_key(bad), Zelk::RuntimeError) << bad;
    try
    {
        parse_hot_key(L"Home");
        FAIL();
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Hot key 'Home' not found in the list of keys.");
    }
}

TEST_F(MenuTest, PopupsClickTheChosenItemAlsoFromSubmenusAndReturnNullWhenDismissed)
{
    PopupMenu menu;
    Zelk::ReleaseGuard guard(menu);
    Clicks clicks;
    MenuItem* first = menu.add_item(L"First", 1);
    MenuItem* more = menu.add_item(L"More", 7);
    MenuItem* deep = more->add_item(L"Deep", L"Shift+Ctrl+S", 3);
    listen(first, clicks);
    listen(deep, clicks);
    // A row added to an item gets its key sequence even below a pop-up menu; rows added to the
    // pop-up itself do not.
    EXPECT_EQ(native_action(*more, 3)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));

    while_open(menu, [&] { native_action(*more, 3)->trigger(); });
    EXPECT_EQ(menu.popup(10, 10), deep);
    ASSERT_EQ(clicks.items.size(), 1u);
    EXPECT_EQ(clicks.items[0], deep);

    // With nothing triggered before the close, popup() reports null and no further click arrives.
    while_open(menu, [] {});
    EXPECT_EQ(menu.popup(10, 10), nullptr);
    EXPECT_EQ(clicks.items.size(), 1u);

    // A disabled item cannot be chosen, and a click on it raises nothing.
    first->set_enabled(false);
    EXPECT_FALSE(first->is_enabled());
    EXPECT_FALSE(native_action(menu, 1)->isEnabled());
    first->click();
    EXPECT_EQ(clicks.items.size(), 1u);
}

// Only a menu bar's rows get key equivalents; a pop-up row is made without one, whatever its text (a mouse gesture
// such as "Ctrl+Click" included).
TEST_F(MenuTest, PopupRowsLeaveTheirShortcutTextUnused)
{
    PopupMenu menu;
    Zelk::ReleaseGuard guard(menu);
    menu.add_item(L"Cut", L"Ctrl+X", 1);
    menu.add_item(L"Group", L"Shift+Ctrl+G", 2, true, 1);
    menu.add_item(L"Plain", 3);
    menu.add_item(L"Randomize", L"Ctrl+Click", 4);
    for (std::uint32_t identifier : {1u, 2u, 3u, 4u})
        EXPECT_TRUE(native_action(menu, identifier)->shortcut().isEmpty()) << identifier;
    EXPECT_TRUE(menu.find_item(2)->is_radio());
    EXPECT_EQ(menu.get_item_count(), 4);
}

TEST_F(MenuTest, CheckingARadioItemUnchecksItsGroupOnly)
{
    PopupMenu menu;
    Zelk::ReleaseGuard guard(menu);
    MenuItem* a = menu.add_item(L"A", 1, true, 1);
    MenuItem* b = menu.add_item(L"B", 2, true, 1);
    MenuItem* other = menu.add_item(L"Other", 3, true, 2);
    a->set_checked(true);
    other->set_checked(true);
    // Checking B clears A, which shares group 1, and leaves the item of group 2 alone. Unchecking
    // B afterwards is allowed, so a group can end up with nothing checked.
    b->set_checked(true);
    EXPECT_FALSE(a->is_checked());
    EXPECT_TRUE(b->is_checked());
    EXPECT_TRUE(other->is_checked());
    b->set_checked(false);
    EXPECT_FALSE(b->is_checked());
}

TEST_F(MenuTest, IdentifiersRegisterAtTheRootAndClearRemovesEverything)
{
    MainMenu menu(nullptr);
    Zelk::ReleaseGuard guard(menu);
    MenuItem* file = menu.add_item(L"File", 10);
    file->add_item(L"Open", 11);
    file->add_separator();
    file->add_separator();
    // get_item() at the root reaches items at any depth shown here, while find_item() looks at a
    // menu's direct entries: 11 is found from the File item but not from the bar. Identifiers
    // therefore have to be unique across the tree.
    EXPECT_EQ(menu.get_item(11)->get_caption(), L"Open");
    EXPECT_EQ(file->check_item_count(), 3);
    EXPECT_THROW(file->add_item(L"Again", 11), Zelk::StateError);
    EXPECT_EQ(file->check_item_count(), 3); // the failed item left no native entry
    EXPECT_THROW(menu.add_item(L"", 12), Zelk::StateError);
    EXPECT_THROW(menu.find_item(11), Zelk::StateError);
    EXPECT_EQ(file->find_item(11)->get_user_value(), 0);
    EXPECT_THROW(menu.notify_item(file, 5), Zelk::ArgumentError);

    // The flag is reset first, so that finding it set afterwards shows that clearing a submenu
    // marks the root as changed. Clearing also removes identifier 11 from the root, while File
    // itself stays until the root is cleared.
    menu.set_changed(false);
    file->clear();
    EXPECT_TRUE(menu.is_changed());
    EXPECT_EQ(file->get_handle()->get_item_count(), 0);
    EXPECT_THROW(menu.get_item(11), Zelk::StateError);
    menu.clear();
    EXPECT_EQ(menu.get_handle()->get_item_count(), 0);
    EXPECT_THROW(menu.get_item(10), Zelk::StateError);
}

TEST_F(MenuTest, AMenuBarEntryIsEnabledAndUpdatedThroughItsSubmenu)
{
    MainMenu menu(nullptr);
    Zelk::ReleaseGuard guard(menu);
    Clicks clicks;
    MenuItem* edit = menu.add_item(L"Edit", 20);
    MenuItem* copy = edit->add_item(L"Copy", L"Ctrl+C", 21);
    edit->popup_event.set_handler(Zelk::Events::make_invoke_adapter(&clicks, &Clicks::on_popup));
    EXPECT_EQ(edit->get_handle()->get_title(), u"Edit");
    // Its caption is its submenu's title; its entry has tag 0, which its item's caption does not reach.
    EXPECT_EQ(edit->get_caption(), L"");
    edit->set_caption(L"Edit & Find");
    EXPECT_EQ(edit->get_handle()->get_title(), u"Edit");
    EXPECT_EQ(menu.get_handle()->find_item(0).get_title(), u"Edit");

    // Disabling the bar's items switches off the native row of Copy through its parent, but Copy's
    // own enabled state stays true. That is why enabling the bar again brings the row back without
    // touching Copy.
    menu.set_items_enabled(false);
    EXPECT_FALSE(edit->is_enabled());
    EXPECT_TRUE(copy->is_enabled());
    EXPECT_FALSE(native_action(*edit, 21)->isEnabled());
    menu.set_items_enabled(true);
    EXPECT_TRUE(native_action(*edit, 21)->isEnabled());

    // The update is passed on to the menu that owns the handle and raises its pop-up event once. A
    // null handle is ignored here, whereas the direct lookup below throws for it.
    menu.on_menu_needs_update(edit->get_handle());
    menu.on_menu_needs_update(nullptr);
    ASSERT_EQ(clicks.popups.size(), 1u);
    EXPECT_EQ(clicks.popups[0], edit);
    EXPECT_THROW(menu.find_menu_by_handle(nullptr), Zelk::StateError);
}
