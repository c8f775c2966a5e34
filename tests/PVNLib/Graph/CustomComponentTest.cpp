// The bases of components whose class a filter defines: inputs and class information from the definition,
// moving between compatible classes, and the results of a base that computes nothing of its own.
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CustomComponent.h"
#include "PVNLib/Graph/SamplingContext.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// ModelFixture supplies the manager and the dispatcher. Components are built directly with new
// instead of through the manager, so each test owns the ones it makes.
class CustomComponentTest : public ::testing::Test, public ModelFixture
{
protected:
    // A new custom class on the base; extra_input adds an input to its definition.
    std::wstring add_class(const wchar_t* base, bool extra_input = false)
    {
        // This only builds a definition under a fresh name; the dispatcher knows the class once
        // add_custom_class has been called, so the inputs are changed in between.
        CustomClassDefinition definition = dispatcher.create_custom_class(base);
        if (extra_input)
        {
            // The description is taken as a copy, extended and set back, because the definition
            // takes its inputs as a whole.
            ComponentInterfaceDescription description = definition.get_interface_description();
            description.add_connection_point(L"Extra", L"Extra", CONNECTION_POINT_COLOR, 0);
            definition.set_interface_description(description);
        }
        dispatcher.add_custom_class(definition);
        return definition.get_class_name();
    }

    // The class must already be in the dispatcher, or the constructor throws. The deleter calls
    // release() before delete, so the component is released on every way out of a test, including
    // a failed assertion.
    template <class T>
    std::unique_ptr<T, std::function<void(T*)>> make(const std::wstring& class_name)
    {
        const ComponentCreateParams params(0, nullptr);
        return {new T(manager.get(), dispatcher, class_name, params), [](T* component) {
                    component->release();
                    delete component;
                }};
    }
};

// Catches just the named exception type; another type passes through and fails the test. The text
// returned when nothing was thrown differs from each expected message, so a missing exception
// fails the comparison as well.
template <class Exception, class Call>
std::wstring message_of(Call call)
{
    try
    {
        call();
    }
    catch (const Exception& error)
    {
        return error.get_message();
    }
    return L"(no exception)";
}

// The two bases give neutral results: the curve returns its argument, also below 0, and the map
// returns 1 in all four channels.
TEST_F(CustomComponentTest, BasesAnswerFromTheDefinitionAndComputeIdentityAndWhite)
{
    const std::wstring curve_class = add_class(L"CurveGroup", true);
    const auto curve = make<CustomCurve>(curve_class);
    // Addresses are compared, so the component must hand out the very object held in the
    // dispatcher's definition and not a copy with the same content.
    EXPECT_EQ(&curve->get_class_info(), &dispatcher.get_custom_class(curve_class).get_class_info());
    EXPECT_NE(curve->get_interface().get_connection_point(L"Extra"), nullptr);
    EXPECT_FALSE(curve->supports_default_values());
    EXPECT_TRUE(curve->is_custom_component());
    SamplingContext context(0);
    for (double t : {-0.5, 0.0, 0.75})
    {
        SampleRecord record;
        record.t = t;
        curve->compute_sample(record, context, nullptr, 0);
        EXPECT_EQ(record.value, t);
    }

    const auto map = make<CustomMap>(add_class(L"MapGroup"));
    SampleRecord record;
    map->compute_sample(record, context, nullptr, 0);
    EXPECT_EQ((std::array<double, 4>{record.red, record.green, record.blue, record.alpha}),
              (std::array<double, 4>{1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ(CustomMap::get_class_type(), static_cast<uint32_t>(CLASS_TYPE_MAP));
    EXPECT_EQ(CustomCurve::get_class_type(), static_cast<uint32_t>(CLASS_TYPE_CURVE));

    // The static queries have no instance and so no class name to look up a definition with; they
    // are expected to throw instead of returning something general.
    for (const auto& call : std::initializer_list<std::function<void()>>{[] { CustomMap::get_class_info_static(); },
                                                                         [] { CustomCurve::get_class_info_static(); }})
        EXPECT_EQ(message_of<Zelk::RuntimeError>(call),
                  L"Static class information for custom components is not supported");
    for (const auto& call :
         std::initializer_list<std::function<void()>>{[] { CustomMap::get_class_interface_description(); },
                                                      [] { CustomCurve::get_class_interface_description(); }})
        EXPECT_EQ(message_of<Zelk::RuntimeError>(call),
                  L"Static component interface is not available for custom components.");
    // The exception leaves the constructor, so no pointer is formed and the deleter of make() does
    // not run.
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { make<CustomMap>(L"NoSuchClass"); }),
              L"Failed to find component interface description for class 'NoSuchClass', which was not registered "
              L"in component dispatcher.");
}

TEST_F(CustomComponentTest, MovesOnlyToACompatibleClass)
{
    // first and twin have the same inputs and differ in name, while wider has the additional
    // "Extra" input. That difference alone decides whether the map may move.
    const std::wstring first = add_class(L"MapGroup");
    const std::wstring twin = add_class(L"MapGroup");
    const std::wstring wider = add_class(L"MapGroup", true);
    const auto map = make<CustomMap>(first);

    map->set_custom_class(dispatcher.get_custom_class(twin));
    EXPECT_EQ(map->get_custom_class_name(), twin);
    EXPECT_EQ(map->get_class_info().get_class_name(), twin);

    // The refusal must leave the map on the class it had, which the check after it confirms.
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { map->set_custom_class(dispatcher.get_custom_class(wider)); }),
              L"Unable to replace the custom class " + twin + L" with the class " + wider +
                  L" because their descriptors are not compatible");
    EXPECT_EQ(map->get_custom_class_name(), twin);

    // The current name is kept without asking the dispatcher, even once its definition is gone.
    const CustomClassDefinition current = dispatcher.get_custom_class(twin);
    // current was copied beforehand, since the definition in the dispatcher goes away here.
    dispatcher.unload_custom_class(twin);
    map->set_custom_class(current);
    EXPECT_EQ(map->get_custom_class_name(), twin);
    // Puts the definition back before the map is released at the end of the test, so its class is
    // known to the dispatcher again by then.
    dispatcher.add_custom_class(current);
}

} // namespace
