// Messages that name an object, as the engine forms them from real objects, and as the user reads them.
#include "PVNCommon/UserWords.h"

#include "../Documents/DocumentRender.h"
#include "../Documents/DocumentTestServices.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/Map.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// Runs the call and hands back the text of the Zelk::Exception it throws. An exception of another
// type is not caught here and fails the test that asked.
std::wstring message_of(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const Zelk::Exception& error)
    {
        return error.get_message();
    }
    // A call that stops throwing yields this marker, which no expected text in the table equals,
    // so its row fails at the comparison.
    return L"<no exception>";
}

TEST(UserWordsTest, ObjectsAreNamedAsTheUserKnowsThemAndTheRestOfTheMessageStays)
{
    ParvaneTest::DocumentTestServices services;
    // The document belongs to this render, so the component manager and the components taken from
    // it below are good while the render lives.
    ParvaneTest::DocumentRender render(services, ParvaneTest::example_filter(L"curves/Bias.pvxml"), 16, 16, 0);
    PVNLib::ComponentManager& components = render.document->get_rendering_manager()->get_component_manager();
    auto* blend =
        dynamic_cast<PVNLib::RenderableComponent*>(components.create_component(L"Blend6", L"blend6 01", false));
    // These null checks end the test before the pointers are used. They also come before the
    // stream exists, so no failed check skips its release.
    ASSERT_NE(blend, nullptr);
    // A class whose C++ name is not the name it is registered under.
    PVNLib::FilterComponent* polygon = components.create_component(L"Polygon4", L"polygon4 01", false);
    ASSERT_NE(polygon, nullptr);
    PVNLib::ConnectionPoint* foreground = blend->get_interface().get_connection_point(L"Foreground");
    ASSERT_NE(foreground, nullptr);
    // Left empty on purpose: reading one byte from it fails, which gives the message about size 1.
    // Its address also serves as the sample pointer in a later row.
    Zelk::IO::MemoryStream stream;
    char byte = 0;
    // Just text: it goes into one message and that row's context, and no such file is opened.
    const std::wstring pasted_file = L"/run/user/1000/Parvane/paste-k2Jx9a";

    // The messages are formed while this table is initialised, so the objects above must be alive
    // by then. Rows come in pairs that mark a boundary: 0xfaaa20 disappears while 0x10000 stays,
    // and a picture path stays whole while the file of a failed ::open shrinks to 'Hand.bmp'. A
    // removed address takes the space before it along, so "renderer 0x... ." ends as "renderer."
    // whatever the pointer was in this run.
    const struct
    {
        const char* what;
        // The raw text as the engine words it, either caught from a real failure or written out
        // with the details that have to go.
        std::wstring message;
        // Changes the wording for the same object: the one stream reads as "the pasted picture"
        // with pasted set and as "the picture in memory" with an empty context.
        PVNCommon::UserWordsContext context;
        // The whole expected text, so words around a replaced name must survive too, such as "Try
        // again." after the failed ::lseek.
        std::wstring shown;
    } cases[] = {
        {"an unconnected point of a component",
         message_of([&] { foreground->get_connected_component(); }),
         {},
         L"Unconnected connection point 'Foreground', component 'blend6 01'."},
        {"a component's property",
         message_of([&] {
             // The component has no property of this name, so setting it throws, and the message
             // names both the component and the property.
             blend->set_property(PVNLib::Property(L"Nope", L"Nope", PVNLib::PROPERTY_BOOL, 1,
                                                  PVNLib::PROPERTY_INTERFACE_ORDINARY, false));
         }),
         {},
         L"Filter item 'blend6 01' does not have property 'Nope'."},
        {"an object without a name",
         L"Unexpected component " + Zelk::describe_object(&components.get_root_map()) + L" in the group.",
         {},
         L"Unexpected component Result in the group."},
        {"an object without a name of a class registered under another name",
         L"Unexpected component " + Zelk::describe_object(polygon) + L" in the group.",
         {},
         L"Unexpected component Polygon4 in the group."},
        {"a pasted picture read from memory",
         message_of([&] { stream.read(1, &byte); }),
         {.pasted_file = L"", .pasted = true},
         L"Failed to read data from the pasted picture (size 1) failed."},
        {"a picture in memory, not pasted",
         L"Image load from '" + stream.get_description() + L"' failed.",
         {},
         L"Image load from the picture in memory failed."},
        {"the pasted picture's private file",
         L"Image load from '" + pasted_file + L"' failed. Status: 3.",
         {.pasted_file = pasted_file, .pasted = true},
         L"Image load from the pasted picture failed. Status: 3."},
        {"the user's own file",
         L"Image load from '/home/ann/Pictures/cat.png' failed.",
         {},
         L"Image load from '/home/ann/Pictures/cat.png' failed."},
        {"an address after an object's kind",
         Zelk::Strings::format(L"Incompatible component '%ls'(%ls) in renderer %p.", blend->get_name().c_str(),
                               Zelk::describe_object(blend).c_str(), static_cast<const void*>(&stream)),
         {},
         L"Incompatible component 'blend6 01' in renderer."},
        {"an address of a program's heap below 2^28",
         L"Mask bitmap 0x13c1cf0 size (20;20) does not match, data exchange 0x13c1cf0.",
         {},
         L"Mask bitmap size (20;20) does not match, data exchange."},
        {"an address of a program's heap below 2^24",
         L"Mask bitmap 0xfaaa20 size (20;20) does not match, data exchange 0xfaaa20.",
         {},
         L"Mask bitmap size (20;20) does not match, data exchange."},
        {"a notice's escaped text",
         L"<b>Failed:</b> component 'blend6 01'(&lt;PVNLib::Blend6&gt;@0x556c6830dea0)",
         {},
         L"<b>Failed:</b> component 'blend6 01'"},
        {"a failed system call on a file",
         L"::open(file '/opt/parvane/Resources/Workspace/Hand.bmp') failed with error code 13: Permission denied.",
         {},
         L"'Hand.bmp' could not be read: permission is denied."},
        {"a failed call without a file, inside a sentence",
         L"Loading failed: ::lseek(descriptor 4, offset 4611686018427387904, whence 0) failed with error code 22: "
         L"Invalid argument. Try again.",
         {},
         L"Loading failed: A file could not be read: invalid argument. Try again."},
        {"a failed write",
         L"::write(descriptor 3, 65536 bytes) failed with error code 28: No space left on device.",
         {},
         L"A file could not be written: the disk is full."},
        {"numbers that are no addresses",
         L"The image dimensions must not exceed 65536x65536 pixels (0x10000).",
         {},
         L"The image dimensions must not exceed 65536x65536 pixels (0x10000)."},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        // An expectation rather than an assertion, so one wrong row does not hide the rows after
        // it. The raw message is printed on failure, as the shown text alone does not tell what
        // was replaced.
        EXPECT_EQ(PVNCommon::in_users_words(test.message, test.context), test.shown)
            << Zelk::Strings::to_utf8(test.message);
    }
    stream.release();
}

} // namespace
