// The default curve service component and the note component.
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/NoteComponent.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/ServiceComponents.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using ParvaneTests::ModelFixture;

namespace
{

// The language list is reached through static calls and shared by the tests, so a code that is
// already supported is not added a second time.
void ensure_language(const char* code)
{
    if (!Zelk::Languages::is_language_supported(code))
        Zelk::Languages::add_language(code);
}

// Owns a note created outside a component manager.
struct NoteHolder
{
    // The note is made with new instead of through the manager, so removing it falls to the
    // destructor below and not to remove_component.
    explicit NoteHolder(ComponentManager* manager) : note(new NoteComponent(manager)) {}
    // Declare a holder after the fixture whose manager it uses: locals are destroyed in reverse
    // order, so the note is released and deleted while that manager still exists.
    ~NoteHolder()
    {
        note->release();
        delete note;
    }
    NoteComponent* note;
};

// Stores the note straight into a bare item, without a serializer, so a test can look at the
// stored parameters or hand the item to another note's fetch.
Serialization::DataItem store_note(const NoteComponent& note)
{
    Serialization::DataItem item(L"Note");
    StoreItemHolder holder(item);
    note.store(holder);
    return item;
}

// A non-renderable class that declares the given serialization kind and one parameter of its own.
template <uint32_t KIND>
struct DeclaredKindClass
{
    // The static belongs to one instantiation of the template, so each KIND gets its own
    // description while the class name stays "KindProbe" for both.
    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"KindProbe", L"KindProbe", L"Advanced", PLACEMENT_NOT_LISTED, false,
                                    CLASS_TYPE_NON_RENDERABLE, CLASS_DOMAIN_NORMAL, KIND, 0, 0, false);
        return info;
    }
    // The "id" parameter serves as a trace: finding it in the class item shows that the registrar
    // called this function on the item it added.
    static void create_component_schema(Serialization::Schema& item)
    {
        item.add_parameter(L"id", Serialization::TYPE_ID, Serialization::PARAMETER_REQUIRED);
    }
};

} // namespace

TEST(DefaultCurveTest, OnlyServiceInstances)
{
    ModelFixture fixture;
    try
    {
        // Constructing the curve directly, with parameters that do not come from
        // create_service_component, has to throw from the constructor. FAIL returns from the test,
        // so a curve that does get built is reported at once.
        DefaultCurve curve(fixture.manager.get(), ComponentCreateParams(0, nullptr));
        FAIL();
    }
    catch (const Zelk::ArgumentError& error)
    {
        // A backward search that starts at position 0 can match at the start of the message and
        // nowhere else, so this checks the prefix.
        EXPECT_EQ(error.get_message().rfind(L"Only service instance for component ", 0), 0u);
        EXPECT_NE(error.get_message().find(L"DefaultCurve"), std::wstring::npos);
    }
}

TEST(DefaultCurveTest, ClampsTheArgument)
{
    ModelFixture fixture;
    // The cast gives null for an instance of another class, and the assertion then stops the test
    // before the pointer is used.
    auto* curve = dynamic_cast<DefaultCurve*>(fixture.manager->create_service_component(L"DefaultCurve"));
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->is_service_component());
    Renderer renderer(nullptr, nullptr, nullptr, nullptr);
    curve->initialize(renderer, {});
    EXPECT_FALSE(curve->is_incomplete());
    {
        // The scope supplies the context for sampling and is confined to this block, so it has
        // ended before the renderer is released.
        Renderer::ThreadSamplingScope scope(renderer, {curve});
        // Pairs of argument and expected value: 0.25 passes unchanged, -0.5 is raised to 0 and 7.0
        // lowered to 1. NaN has to give 0, which needs care because NaN fails both range
        // comparisons.
        const double cases[][2] = {
            {-0.5, 0.0}, {0.25, 0.25}, {1.0, 1.0}, {7.0, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}};
        for (const auto& c : cases)
        {
            SampleRecord record;
            record.t = c[0];
            curve->sample_cached(record, scope.get_context(), nullptr, 0);
            EXPECT_EQ(record.value, c[1]) << c[0];
        }
        scope.close();
    }
    renderer.release();
    // Service components outlive the manager's release; their owner removes them.
    fixture.manager->remove_component(curve);
}

TEST(DefaultCurveTest, ClassAndSchemas)
{
    const ClassInfo& info = DefaultCurve::get_class_info_static();
    EXPECT_EQ(info.get_class_name(), L"DefaultCurve");
    EXPECT_EQ(info.get_category(), L"ServiceComponents");
    EXPECT_EQ(info.get_class_type(), CLASS_TYPE_CURVE);
    EXPECT_EQ(info.get_serialization_kind(), 0u);
    EXPECT_FALSE(info.is_public());

    Serialization::Schema components(L"Components", Serialization::ITEM_UNIQUE);
    // The class has serialization kind 0, so neither the component nor the preset call adds an
    // item, and neither throws.
    ComponentRegistrar<DefaultCurve>::create_component_schema(components);
    ComponentRegistrar<DefaultCurve>::create_preset_schema(components);
    EXPECT_TRUE(components.get_items().empty());
    Serialization::Schema defaults(L"Defaults", Serialization::ITEM_UNIQUE);
    // Defaults behave differently from the two calls above: the item is added first and the
    // exception follows, so the schema still holds "DefaultCurve" after the throw.
    EXPECT_THROW(ComponentRegistrar<DefaultCurve>::create_defaults_schema(defaults), Zelk::RuntimeError);
    EXPECT_TRUE(defaults.has_item(L"DefaultCurve"));
}

TEST(NoteTest, LineBreaksAreStoredAsMarks)
{
    ModelFixture fixture;
    NoteHolder holder(fixture.manager.get());
    NoteComponent& note = *holder.note;
    EXPECT_EQ(note.get_text().get_value(), L"Note Text");

    // Text set on the note, and the form stored. A CR LF pair counts as one break, so "a\r\n\rb"
    // has two breaks, the pair and the lone CR, and gives two marks.
    const std::wstring cases[][2] = {{L"a\nb", L"a[br]b"}, {L"a\r\n\rb", L"a[br][br]b"}, {L"a\r\nb", L"a[br]b"}};
    for (const auto& c : cases)
    {
        // The property is a copy; changing it has no effect on the note until set_property hands
        // it back.
        Property text = note.get_property(L"Text", 1);
        text.set_localized_text(Zelk::LocalizedString(c[0]));
        note.set_property(text);
        const Serialization::DataItem item = store_note(note);
        EXPECT_EQ(item.get_parameter(L"text").get_string().get_value(), c[1]);

        // A fresh note starts with "Note Text", so a match below proves that the text came from
        // the item.
        NoteHolder reread(fixture.manager.get());
        FetchItemHolder fetch(item);
        reread.note->fetch(fetch);
        EXPECT_TRUE(fetch.is_handled());
        std::wstring expected = c[1];
        // Turns each four-character mark into CR LF. The loop ends because the replacement
        // contains no mark. "a\nb" therefore comes back as "a\r\nb": the kind of line break is not
        // preserved.
        for (std::size_t at; (at = expected.find(L"[br]")) != std::wstring::npos;)
            expected.replace(at, 4, L"\r\n");
        EXPECT_EQ(reread.note->get_text().get_value(), expected);
    }
}

TEST(NoteTest, ReadingKeepsLanguagesTheItemLacks)
{
    ensure_language("en");
    ensure_language("de");
    ModelFixture fixture;
    NoteHolder holder(fixture.manager.get());
    // The text has a German value and no English one, so the fetch has to replace the first and
    // leave the note's default for the second.
    Zelk::LocalizedString text(L"Hallo[br]Welt", "de");
    Serialization::DataItem item(L"Note");
    item.add_parameter(Serialization::TYPE_STRING, L"text").set_string(text);
    FetchItemHolder fetch(item);
    holder.note->fetch(fetch);
    EXPECT_EQ(holder.note->get_text().get_exact_value("de"), L"Hallo\r\nWelt");
    EXPECT_EQ(holder.note->get_text().get_exact_value("en"), L"Note Text");

    // Without "text" the item is refused and the note unchanged.
    Serialization::DataItem empty(L"Note");
    FetchItemHolder refused(empty);
    EXPECT_THROW(holder.note->fetch(refused), Zelk::Exception);
    refused.mark_handled();
    EXPECT_EQ(holder.note->get_text().get_exact_value("de"), L"Hallo\r\nWelt");
}

TEST(NoteTest, TextProperty)
{
    ModelFixture fixture;
    NoteHolder holder(fixture.manager.get());
    NoteComponent& note = *holder.note;
    // Property names are case-sensitive: "text" is the name of the stored parameter, "Text" that
    // of the property.
    EXPECT_THROW(note.get_property(L"text", 1), PropertyNotFoundError);

    // Pairs of the interface asked for and the one the property reports. The property is listed
    // even for 2, where it still reports 1.
    for (const auto& [requested, expected] : {std::pair<uint32_t, uint32_t>{1, 1}, {2, 1}, {255, 0x81}})
    {
        PropertiesList properties;
        note.get_properties(properties, requested);
        ASSERT_EQ(properties.size(), 1u);
        EXPECT_EQ(properties[0].get_name(), L"Text");
        EXPECT_EQ(properties[0].get_type(), PROPERTY_LOCALIZED_TEXT);
        EXPECT_EQ(properties[0].get_interface(), expected);
        EXPECT_TRUE(properties[0].is_enabled());
    }

    // The name is right but the type is plain text instead of localized text. The note has to
    // refuse it and keep its old value.
    Property wrong(L"Text", L"Text", PROPERTY_TEXT, 8, 1, false);
    wrong.set_text(L"plain");
    EXPECT_THROW(note.set_property(wrong), Zelk::Exception);
    EXPECT_EQ(note.get_text().get_value(), L"Note Text");

    const ClassInfo& info = NoteComponent::get_class_info_static();
    EXPECT_EQ(info.get_class_name(), L"Note");
    EXPECT_EQ(info.get_placement(), PLACEMENT_OTHERS);
    EXPECT_EQ(info.get_class_type(), CLASS_TYPE_NON_RENDERABLE);

    Serialization::Schema components(L"Components", Serialization::ITEM_UNIQUE);
    NonrenderableComponentRegistrar<NoteComponent>::create_component_schema(components);
    ASSERT_TRUE(components.has_item(L"Note"));
    EXPECT_EQ(components.get_item(L"Note").get_mode(), Serialization::ITEM_NORMAL);
    EXPECT_TRUE(components.get_item(L"Note").has_parameter(L"text"));
    EXPECT_FALSE(components.get_item(L"Note").has_item(L"Name"));
}

// The class item of a non-renderable class is always added, in normal mode: its serialization kind is not
// consulted.
TEST(NoteTest, NonRenderableClassItemsAreNormalWhateverTheirKind)
{
    // Both probe classes use the same class name, so each registers into a schema of its own.
    Serialization::Schema none(L"Components", Serialization::ITEM_UNIQUE);
    NonrenderableComponentRegistrar<DeclaredKindClass<CLASS_ITEM_NONE>>::create_component_schema(none);
    Serialization::Schema unique(L"Components", Serialization::ITEM_UNIQUE);
    NonrenderableComponentRegistrar<DeclaredKindClass<CLASS_ITEM_UNIQUE>>::create_component_schema(unique);
    for (const Serialization::Schema* components : {&none, &unique})
    {
        ASSERT_TRUE(components->has_item(L"KindProbe"));
        EXPECT_EQ(components->get_item(L"KindProbe").get_mode(), Serialization::ITEM_NORMAL);
        EXPECT_TRUE(components->get_item(L"KindProbe").has_parameter(L"id"));
    }
}
