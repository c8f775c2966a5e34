#include "Controls/Widgets/WidgetTestSupport.h"
#include "support/ExceptionMessage.h"

#include "Controls/Widgets/NumericEdit.h"
#include "Zelk_Platform/SystemLocale.h"

#include <QCoreApplication>

#include <climits>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;

namespace
{

// Records each value change with the changing flag of the moment.
struct ValueChanges
{
    NumericEdit* edit = nullptr;
    std::vector<bool> changing;
    void on_change(const ControlNotificationEventArgs&) { changing.push_back(edit->is_changing()); }
};

class NumericEditFixture : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        form->show(SHOW_NORMAL);
    }

    NumericEdit* make_edit(std::int32_t kind)
    {
        auto* edit = new NumericEdit(form.get(), kind);
        edit->set_bounds({10, 10, 210, 32});
        edit->set_focus();
        QCoreApplication::processEvents();
        changes.edit = edit;
        edit->value_change_event.set_handler(bind(&changes, &ValueChanges::on_change));
        return edit;
    }

    QWidget* field(NumericEdit& edit) { return native_view(edit).get_native_view(); }

    ValueChanges changes;
};

template <class Function>
std::wstring state_error(Function&& call)
{
    return ParvaneTest::message_of<Zelk::StateError>(call);
}

} // namespace

TEST_F(NumericEditFixture, TypedValuesAreClampedAtOnceAndTheTextRewrittenOnReturn)
{
    NumericEdit* edit = make_edit(NUMERIC_INTEGER);
    edit->set_integer_range(0, 255);
    changes.changing.clear();
    edit->select_all(true);
    type_text(field(*edit), "999");
    EXPECT_EQ(edit->get_integer_value(), 255);
    EXPECT_EQ(edit->get_text(), L"999");
    EXPECT_EQ(changes.changing, (std::vector<bool>{true, true, true}));
    press_key(field(*edit), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(edit->get_text(), L"255");
    EXPECT_EQ(changes.changing.back(), false);
    EXPECT_FALSE(edit->is_changing());

    // Losing the focus also ends the input.
    edit->select_all(true);
    type_text(field(*edit), "7");
    EXPECT_TRUE(edit->is_changing());
    send_focus(*edit, false);
    EXPECT_FALSE(edit->is_changing());
    EXPECT_EQ(changes.changing.back(), false);
}

TEST_F(NumericEditFixture, RangesDecideTheLengthAndTheValue)
{
    NumericEdit* edit = make_edit(NUMERIC_INTEGER);
    // The default range: eleven digits reach the maximum.
    edit->select_all(true);
    type_text(field(*edit), "99999999999");
    EXPECT_EQ(edit->get_integer_value(), INT_MAX);
    // -100 to 5: the minimum can be typed whole.
    edit->set_integer_range(-100, 5);
    EXPECT_EQ(edit->get_integer_value(), -100);
    edit->set_integer_value(0);
    edit->select_all(true);
    type_text(field(*edit), "-100");
    EXPECT_EQ(edit->get_text(), L"-100");
    EXPECT_EQ(edit->get_integer_value(), -100);

    changes.changing.clear();
    edit->set_integer_range(0, 10);
    edit->set_integer_range(0, 10);
    EXPECT_EQ(changes.changing.size(), 1u);
    edit->set_integer_value(4);
    edit->set_integer_value(4);
    EXPECT_EQ(changes.changing.size(), 2u);
    edit->set_integer_range(2, 10);
    EXPECT_EQ(edit->get_integer_value(), 2);
    EXPECT_NE(state_error([&] { edit->set_integer_value(11); }).find(L"Integer value 11 is out of range [2, 10]"),
              std::wstring::npos);
    EXPECT_NE(state_error([&] { edit->set_integer_range(5, 4); }).find(L"Reversed ranges is not supported"),
              std::wstring::npos);
    EXPECT_THROW(edit->set_text(L"1"), Zelk::Exception);
}

TEST_F(NumericEditFixture, RealsShowTheirCanonicalText)
{
    NumericEdit* edit = make_edit(NUMERIC_REAL);
    edit->set_real_range(-10, 10);
    for (const auto& [value, text] : {std::pair{2.5, L"2.5"}, std::pair{3.0, L"3"}, std::pair{0.1, L"0.1"},
                                      std::pair{3.00000000003, L"3.0000000000"}})
    {
        edit->set_real_value(value);
        EXPECT_EQ(edit->get_text(), text) << value;
    }
    Zelk::Platform::set_decimal_separator_override(L",");
    edit->set_real_value(2.5);
    EXPECT_EQ(edit->get_text(), L"2,5");
    Zelk::Platform::set_decimal_separator_override(L"");

    // Text that is no number reads as 0, clamped to the range.
    edit->set_real_range(1, 10);
    edit->select_all(true);
    type_text(field(*edit), "-");
    EXPECT_EQ(edit->get_real_value(), 1.0);
}

TEST_F(NumericEditFixture, HexadecimalTakesItsLettersOnly)
{
    NumericEdit* edit = make_edit(NUMERIC_HEX);
    edit->set_hex_range(0, 16777215);
    edit->set_hex_value(255);
    EXPECT_EQ(edit->get_text(), L"0000FF");
    edit->select_all(true);
    type_text(field(*edit), "GF");
    EXPECT_EQ(edit->get_text(), L"F");
    EXPECT_EQ(edit->get_hex_value(), 15u);
}

TEST_F(NumericEditFixture, AnotherKindNeedsItsOwnRange)
{
    NumericEdit* edit = make_edit(NUMERIC_INTEGER);
    edit->set_kind(NUMERIC_REAL);
    EXPECT_EQ(edit->get_real_value(), 0.0);
    EXPECT_NE(state_error([&] { edit->set_real_value(1); }).find(L"Double value range not initialized"),
              std::wstring::npos);
    double minimum = 0, maximum = 0;
    EXPECT_NE(state_error([&] { edit->get_real_range(minimum, maximum); }).find(L"Double value range not initialized"),
              std::wstring::npos);
    EXPECT_EQ(state_error([&] { edit->get_integer_value(); }), L"Incompatible numeric edit type 1 (expected 0).");
}
