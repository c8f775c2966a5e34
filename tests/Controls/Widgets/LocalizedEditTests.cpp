#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/Widgets/LocalizedPropertyEdit.h"
#include "Zelk_Core/Languages.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;

namespace
{

struct TextChanges
{
    LocalizedEdit* edit = nullptr;
    std::vector<bool> changing;
    void on_change(const ControlNotificationEventArgs&) { changing.push_back(edit->is_changing()); }
};

// A shown form in German, with or without the language edit flag.
class LocalizedEditFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZelkQtTests::application();
        for (const char* code : {"de", "fr", "it", "sp"})
            if (!Zelk::Languages::is_language_supported(code))
                Zelk::Languages::add_language(code);
        Zelk::Languages::set_current_language("de");
    }
    void TearDown() override
    {
        if (form)
        {
            form->show(SHOW_HIDE);
            form->release();
            form.reset();
        }
        Zelk::Languages::set_current_language("en");
    }

    template <class EditType, class... Arguments>
    EditType* make_edit(bool language_edit, Arguments... arguments)
    {
        form = std::make_unique<Form>(&environment, FORM_RESIZABLE | FORM_CLOSABLE, nullptr, language_edit);
        form->set_bounds({20, 20, 320, 220});
        form->show(SHOW_NORMAL);
        auto* edit = new EditType(form.get(), arguments...);
        edit->set_bounds({10, 10, 210, 32});
        edit->set_focus();
        QCoreApplication::processEvents();
        changes.edit = edit;
        edit->text_change_event.set_handler(bind(&changes, &TextChanges::on_change));
        return edit;
    }

    static Zelk::LocalizedString english_and_french()
    {
        Zelk::LocalizedString values(L"English", "en");
        values.set_value(L"Français", "fr");
        return values;
    }

    QWidget* field(Edit& edit) { return native_view(edit).get_native_view(); }

    Zelk::OS::Environment environment;
    std::unique_ptr<Form> form;
    TextChanges changes;
};

} // namespace

TEST_F(LocalizedEditFixture, WithoutLanguageEditTheBestValueShowsAndOnlyTheTypedOneReturns)
{
    LocalizedEdit* edit = make_edit<LocalizedEdit>(false, false);
    edit->set_localized_text(english_and_french());
    EXPECT_EQ(edit->Edit::get_text(), L"English");
    edit->select_all(true);
    type_text(field(*edit), "neu");
    const Zelk::LocalizedString result = edit->get_localized_text();
    EXPECT_EQ(result.get_values().size(), 1u);
    EXPECT_EQ(result.get_exact_value("de"), L"neu");

    edit->set_localized_text(Zelk::LocalizedString(L"Seulement", "fr"));
    EXPECT_EQ(edit->Edit::get_text(), L"Seulement");
    edit->select_all(true);
    edit->delete_selection();
    EXPECT_TRUE(edit->get_localized_text().is_empty());
    EXPECT_THROW(edit->get_text(), Zelk::Exception);
    EXPECT_THROW(edit->set_text(L"x"), Zelk::Exception);
}

TEST_F(LocalizedEditFixture, WithLanguageEditTheFormsLanguageIsEditedAndTheOthersKept)
{
    LocalizedEdit* edit = make_edit<LocalizedEdit>(true, false);
    edit->set_localized_text(english_and_french());
    EXPECT_EQ(edit->Edit::get_text(), L"");
    EXPECT_EQ(edit->get_localized_text().get_values().size(), 2u);
    type_text(field(*edit), "Deutsch");
    const Zelk::LocalizedString result = edit->get_localized_text();
    EXPECT_EQ(result.get_values().size(), 3u);
    EXPECT_EQ(result.get_exact_value("de"), L"Deutsch");
    EXPECT_EQ(result.get_exact_value("fr"), L"Français");
}

TEST_F(LocalizedEditFixture, PropertyEditTakesTwentyCharactersAndEndsOnReturn)
{
    LocalizedPropertyEdit* edit = make_edit<LocalizedPropertyEdit>(false);
    type_text(field(*edit), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(edit->Edit::get_text(), L"abcdefghijklmnopqrst");
    ASSERT_FALSE(changes.changing.empty());
    EXPECT_TRUE(changes.changing.back());
    press_key(field(*edit), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(changes.changing.back());
    EXPECT_EQ(edit->get_selected_text(), L"abcdefghijklmnopqrst");
}

// A property edit's own dispose does nothing: the localized edit's and the field's levels still give back the
// handler, the focus-order entry and the native view when the edit goes without its control release (as a child
// whose release failed goes).
TEST_F(LocalizedEditFixture, APropertyEditFreedWithoutItsReleaseLeavesTheFocusOrderAndItsView)
{
    LocalizedPropertyEdit* edit = make_edit<LocalizedPropertyEdit>(false);
    edit->set_focus_order(1);
    QPointer<QWidget> view = field(*edit);
    ASSERT_FALSE(view.isNull());
    edit->Zelk::Object::release();
    delete edit;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
    EXPECT_TRUE(form->get_children().empty());
    auto* next = new Edit(form.get());
    EXPECT_NO_THROW(next->set_focus_order(1));
}

// The undo list asks the edit holding it to finish when a command or another control needs the list: the
// input ends as Return ends it.
TEST_F(LocalizedEditFixture, FinishingEndsTheInputAsReturnDoes)
{
    LocalizedPropertyEdit* edit = make_edit<LocalizedPropertyEdit>(false);
    type_text(field(*edit), "Name");
    ASSERT_TRUE(edit->is_changing());
    edit->finish_editing();
    EXPECT_FALSE(edit->is_changing());
    ASSERT_FALSE(changes.changing.empty());
    EXPECT_FALSE(changes.changing.back());
    edit->finish_editing();
    EXPECT_FALSE(edit->is_changing());
}

TEST_F(LocalizedEditFixture, CommandSEndsTheInputButTheControlKeyDoesNot)
{
    LocalizedEdit* edit = make_edit<LocalizedEdit>(false, false);
    type_text(field(*edit), "x");
    ASSERT_TRUE(edit->is_changing());
    // The physical Control key is the Super key of the platform's records: no end.
    press_key(field(*edit), Qt::Key_S, Qt::MetaModifier, QStringLiteral("s"));
    EXPECT_TRUE(edit->is_changing());
    press_key(field(*edit), Qt::Key_S, Qt::ControlModifier, QStringLiteral("s"));
    EXPECT_FALSE(edit->is_changing());
    EXPECT_FALSE(changes.changing.back());
    EXPECT_THROW(edit->end_change(), Zelk::StateError);
}
