// The "Add New Input" dialog run modally on the offscreen platform, its refusals answered by a script.
#include "Application/Editors/AddInputForm.h"
#include "Application/Editors/InputEditorForm.h"
#include "Application/Services/ServicesHost.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/Edit.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/CustomClassDefinition.h"

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;
using PVNLib::ConnectionPointDescriptor;

// Gives the dialog a live owner. The dialog refuses names its owner already holds, so the tests
// have to run it while a real input editor is open.
class AddInputFormTest : public ApplicationFixture
{
protected:
    // Runs the body while the input editor, the dialog's owner, holds one input named "Amount".
    void with_editor(const std::function<void(PVN::InputEditorForm&)>& body)
    {
        PVNLib::ComponentInterfaceDescription description;
        description.add_descriptor(ConnectionPointDescriptor(L"AMOUNT", L"Amount", 1, 0, 0, 0));
        const PVNLib::CustomClassDefinition definition(
            L"ScriptMap_1", L"ScriptMap", PVNLib::ClassInfo(L"ScriptMap_1", L"Script", L"Scripts", 0, true, 0),
            description, Zelk::LocalizedString(L"Script"));
        PVN::InputEditorForm editor(nullptr, PVN::ServicesHost::get());
        Zelk::ReleaseGuard guard(editor);
        // Queued before execute, which runs modally and returns only when the editor closes. The
        // body runs inside that modal loop, and the Escape after it closes the editor.
        later({[] {},
               [&] {
                   body(editor);
                   press_key(editor.get_form(), Qt::Key_Escape);
               }});
        editor.execute(definition);
        guard.release();
    }
};

TEST_F(AddInputFormTest, RefusesEmptyAndInvalidNamesAndStaysOpen)
{
    // Answers the alerts the refusals raise, which would otherwise wait for a user, and keeps
    // their texts for the check below.
    ScriptedAlerts alerts;
    with_editor([&](PVN::InputEditorForm& editor) {
        PVN::AddInputForm form(editor);
        Zelk::ReleaseGuard guard(form);
        ConnectionPointDescriptor descriptor(L"", L"", 2, 0, 0, 0);
        later({[&] {
            // Blanks alone count as an empty name, because the text is trimmed before it is
            // checked.
            form.get_name_edit().set_text(L"   ");
            press_key(form.get_form(), Qt::Key_Return);
            form.get_name_edit().set_text(L"Amount");
            press_key(form.get_form(), Qt::Key_Return);
            // Breaks three rules at once: the Cyrillic letter is neither ANSI nor an allowed
            // letter, and the name begins with a digit. The hyphen inside it is allowed. All three
            // reasons arrive in one message.
            form.get_name_edit().set_text(L"3D-\u0416");
            press_key(form.get_form(), Qt::Key_Return);
            EXPECT_TRUE(form.get_form().is_visible());
            // A refused name is already the caption; the name, type and flags are those of the caller.
            EXPECT_EQ(descriptor.get_caption(), L"3D-\u0416");
            EXPECT_EQ(descriptor.get_name(), L"");
            EXPECT_EQ(descriptor.get_type(), 2u);
            form.get_type_list().set_selected_index(1);
            // The spaces round the name are dropped and the one inside is kept, giving "Height
            // map" as both caption and name.
            form.get_name_edit().set_text(L"  Height map ");
            press_key(form.get_form(), Qt::Key_Return);
        }});
        // Returns once the fourth Return is accepted, so the checks after it see the final
        // descriptor and all three alerts.
        EXPECT_TRUE(form.execute(descriptor));
        EXPECT_EQ(alerts.messages(), (std::vector<std::wstring>{
                                         L"Empty names not allowed.",
                                         L"The input name is invalid:\n- Must be unique among other Display Names.",
                                         L"The input name is invalid:\n- Only ANSI characters are allowed.\n- Only "
                                         L"letters, digits, underscores, spaces and hyphens are allowed.\n- Must not "
                                         L"begin with a digit, hyphen or underscore."}));
        EXPECT_EQ(descriptor.get_caption(), L"Height map");
        EXPECT_EQ(descriptor.get_name(), L"Height map");
        EXPECT_EQ(descriptor.get_type(), 4u);
        EXPECT_TRUE(descriptor.get_flags() & PVNLib::CONNECTION_POINT_SAMPLABLE);
        guard.release();
    });
}

TEST_F(AddInputFormTest, TypeRowsSetTheTypeAndTheSamplableFlag)
{
    struct Case
    {
        int row;
        std::uint32_t flags_before;
        std::uint32_t type;
        std::uint32_t flags;
    };
    // Row numbers are not type numbers: row 0 gives type 3 and row 5 type 0. Row 2 turns flags
    // 0x14 into 0x4, dropping one bit and keeping the other, and row 6 leaves 0x8 alone.
    const Case cases[] = {
        {0, 0x10, 3, 0x10}, {2, 0x14, 4, 0x4}, {4, 0, 1, 0}, {5, 0, 0, 0}, {6, 0x8, 5, 0x8},
    };
    with_editor([&](PVN::InputEditorForm& editor) {
        for (const Case& test : cases)
        {
            // A new dialog for each case, so no selection or text carries over from the row
            // before.
            PVN::AddInputForm form(editor);
            Zelk::ReleaseGuard guard(form);
            // Starts with type 2, which no case expects, so a type that was not written cannot
            // pass.
            ConnectionPointDescriptor descriptor(L"", L"", 2, test.flags_before, 0, 0);
            later({[&] {
                form.get_type_list().set_selected_index(test.row);
                form.get_name_edit().set_text(L"Level");
                press_key(form.get_form(), Qt::Key_Return);
            }});
            EXPECT_TRUE(form.execute(descriptor));
            EXPECT_EQ(descriptor.get_type(), test.type) << test.row;
            EXPECT_EQ(descriptor.get_flags(), test.flags) << test.row;
            guard.release();
        }
        // Escape with a modifier keeps it open; the plain one cancels and leaves the descriptor.
        PVN::AddInputForm form(editor);
        Zelk::ReleaseGuard guard(form);
        ConnectionPointDescriptor descriptor(L"", L"", 2, 0, 0, 0);
        later({[&] {
            form.get_name_edit().set_text(L"Level");
            press_key(form.get_form(), Qt::Key_Escape, Qt::ShiftModifier);
            EXPECT_TRUE(form.get_form().is_visible());
            press_key(form.get_form(), Qt::Key_Escape);
        }});
        EXPECT_FALSE(form.execute(descriptor));
        // The typed "Level" does not reach the descriptor, because Escape skips the step by which
        // Return stores even a refused name as the caption.
        EXPECT_EQ(descriptor, ConnectionPointDescriptor(L"", L"", 2, 0, 0, 0));
        guard.release();
    });
}

} // namespace
