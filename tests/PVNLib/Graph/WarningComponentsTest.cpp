// The warning sign service components: construction rules and the sign's geometry and colours.
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/WarningComponents.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace PVNLib;
using ParvaneTests::ModelFixture;

namespace
{

// ModelFixture supplies the manager, and create and sample build on it. As a base class it is
// destroyed after the destructor body below has run, so the manager is still there for the
// removals.
class WarningTest : public ModelFixture, public ::testing::Test
{
protected:
    ~WarningTest() override
    {
        // Service instances without an owner stay until removed.
        for (const std::wstring& name : created)
            manager->remove_component(name);
    }

    // Makes a sign with half sizes 50 and 40, which puts its centre at (50, 40). The name is noted
    // before the geometry is set, so the sign is removed even if a later step fails.
    WarningComponentBase& create(const wchar_t* class_name)
    {
        auto* sign = dynamic_cast<WarningComponentBase*>(manager->create_service_component(class_name));
        created.push_back(sign->get_name());
        sign->set_geometry(50.0, 40.0);
        return *sign;
    }

    // Calls compute_sample directly, without a renderer, so the result depends on the sign's
    // geometry and the given point.
    SampleRecord sample(WarningComponentBase& sign, double x, double y)
    {
        SampleRecord record;
        record.x = x;
        record.y = y;
        SamplingContext context(0);
        sign.compute_sample(record, context, nullptr, 0);
        return record;
    }

    std::vector<std::wstring> created;
};

} // namespace

TEST_F(WarningTest, OnlyServiceInstancesCanBeCreated)
{
    // The ordinary creation path has to refuse both classes. The message is checked at its start
    // and its end; the component name between them is not compared.
    for (const wchar_t* name : {L"Warning", L"TransparentWarning"})
    {
        try
        {
            manager->create_component(name, L"sign");
            ADD_FAILURE() << "created";
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message().find(L"Only service instance for component "), 0u);
            EXPECT_NE(error.get_message().find(L"can be created."), std::wstring::npos);
        }
    }
}

TEST_F(WarningTest, SignGeometryAndColours)
{
    WarningComponentBase& sign = create(L"Warning");
    // With the smaller half size of 40, r1 is 0.8 * 40 = 32 and r2 is 0.95 * 32 = 30.4. The sample
    // points below are placed relative to r2.
    const double r1 = sign.get_outer_radius();
    const double r2 = sign.get_inner_radius();
    EXPECT_DOUBLE_EQ(r1, 32.0); // 0.8 of the smaller half size
    EXPECT_DOUBLE_EQ(r2, 0.95 * r1);

    struct Case
    {
        double x, y;
        double red, green, alpha;
    };
    // Red is 1 in all five cases, so green tells the sign from its background. The second point
    // lies at y = 40 + 0.4 * 30.4 = 52.16, the dot's middle at about 57.23.
    const Case cases[] = {
        {50.0, 40.0, 1.0, 1.0, 1.0},               // centre: on the bar, background
        {50.0, 40.0 + 0.4 * r2, 1.0, 0.0, 1.0},    // between bar and dot: red
        {50.0, 40.0 + 0.5667 * r2, 1.0, 1.0, 1.0}, // middle of the dot: background
        {50.0 + r2, 40.0, 1.0, 0.0, 1.0},          // at the inner radius: fully red
        {0.0, 0.0, 1.0, 1.0, 1.0},                 // corner: background
    };
    for (const Case& test : cases)
    {
        const SampleRecord record = sample(sign, test.x, test.y);
        EXPECT_NEAR(record.red, test.red, 1e-9) << test.x << "," << test.y;
        EXPECT_NEAR(record.green, test.green, 1e-9) << test.x << "," << test.y;
        EXPECT_NEAR(record.alpha, test.alpha, 1e-9) << test.x << "," << test.y;
    }
    // Green rises from 0 at r2 = 30.4 to nearly 1 at r1 = 32, so the rim fades into the background
    // over 1.6 units.
    const SampleRecord rim = sample(sign, 50.0 + r1 - 1e-6, 40.0);
    EXPECT_GT(rim.green, 0.999); // just inside the outer radius: nearly the background

    // This sign gets the same geometry, so r2 still applies. Its background is fully transparent,
    // while the red area stays opaque.
    WarningComponentBase& transparent = create(L"TransparentWarning");
    EXPECT_EQ(sample(transparent, 50.0, 40.0 + 0.5667 * r2).alpha, 0.0);
    EXPECT_EQ(sample(transparent, 50.0, 40.0 + 0.4 * r2).alpha, 1.0);
}

// The signs are never stored: the registrar adds no item for their kind 0, and a storing kind would fail.
template <class Sign>
void expect_sign_schemas()
{
    Serialization::Schema components(L"Components", Serialization::ITEM_UNIQUE);
    ComponentRegistrar<Sign>::create_component_schema(components);
    ComponentRegistrar<Sign>::create_preset_schema(components);
    EXPECT_TRUE(components.get_items().empty());
    Serialization::Schema item(L"Sign", Serialization::ITEM_NORMAL);
    // Returns the error text, or "no error" when nothing is thrown, so a missing exception shows
    // up as a failed comparison of messages.
    const auto message = [](auto call) {
        try
        {
            call();
        }
        catch (const Zelk::RuntimeError& error)
        {
            return error.get_message();
        }
        return std::wstring(L"no error");
    };
    EXPECT_EQ(message([&] { Sign::create_component_schema(item); }),
              L"Cannot create component schema for non-serializable component.");
    EXPECT_EQ(message([&] { Sign::create_preset_schema(item); }), L"Preset schema is not supported.");
    Serialization::Schema defaults(L"Defaults", Serialization::ITEM_UNIQUE);
    EXPECT_THROW(ComponentRegistrar<Sign>::create_defaults_schema(defaults), Zelk::RuntimeError);
}

TEST(WarningSchemas, NoItemForTheSignsAndStoringKindsFail)
{
    // The schema functions are static, so this test needs neither a manager nor an instance of the
    // signs.
    expect_sign_schemas<WarningComponent>();
    expect_sign_schemas<WarningComponentTransparent>();
}

TEST(RoundedRectangle, CoverageOfEdgesAndCorners)
{
    RoundedRectangle rectangle;
    rectangle.left = 0.0;
    rectangle.top = 0.0;
    rectangle.right = 10.0;
    rectangle.bottom = 4.0;
    // Has to follow the four sides, since the radius comes from them: half of the smaller side, 4
    // / 2 = 2.
    rectangle.round_corners();
    EXPECT_DOUBLE_EQ(rectangle.radius, 2.0);
    EXPECT_DOUBLE_EQ(rectangle.soft_edge, 0.4);
    EXPECT_EQ(rectangle.get_coverage(-1.0, 2.0), 0.0);
    EXPECT_EQ(rectangle.get_coverage(5.0, 2.0), 1.0);
    // The point lies 0.2 inside the top edge and the soft edge is 0.4 wide, so the coverage is 0.2
    // / 0.4 = 0.5.
    EXPECT_NEAR(rectangle.get_coverage(5.0, 0.2), 0.5, 1e-12);
    // The corner's circle has its centre at (2, 2). The point is 1.9 * sqrt(2), about 2.69, away
    // from it, more than the radius of 2.
    EXPECT_EQ(rectangle.get_coverage(0.1, 0.1), 0.0); // outside the corner's circle
}
