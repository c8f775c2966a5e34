/*
 * Provides the component and point classes on which the graph tests run, registers them, and holds
 * the fixture that sets up and takes down a graph. A test creates components by class name through
 * the manager, which works because a constant in this file registers the classes when it is
 * initialised. TestMap uses a point type of its own, which must be registered before such a map is
 * described or created. The other maps with inputs use ordinary point types or a description that
 * the dispatcher keeps for a custom class. Group classes release their group info before their
 * base class.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/ConnectionPointRegistry.h"

using namespace PVNLib;
using namespace PVNLib::Serialization;

namespace ParvaneTests
{

TestPoint::TestPoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption, uint32_t type,
                     uint32_t flags, uint32_t group_interface, RenderableComponent* owner)
    : ConnectionPoint(manager, name, caption, type, flags, group_interface, owner)
{
}

TestPoint::~TestPoint()
{
    // Called here while the object is still a TestPoint: in a base destructor, virtual calls would
    // no longer reach the overrides below.
    prepare_destruction();
}

int32_t TestPoint::check_class_connection(const ClassInfo& info) const
{
    // A comparison by order, not by equality: every class type numbered up to the curve type is
    // accepted, so the result depends on the order of those constants.
    return info.get_class_type() <= CLASS_TYPE_CURVE ? CONNECTION_ALLOWED : CONNECTION_INCOMPATIBLE;
}

Property TestPoint::get_property(const std::wstring& name, uint32_t interface_id) const
{
    // The point answers for the property that bears its own name and leaves other names to the
    // base class.
    if (name != get_name())
        return ConnectionPoint::get_property(name, interface_id);
    Property property(name, get_display_name(), PROPERTY_VALUE, 1, interface_id, false);
    property.set_value(m_value);
    return property;
}

void TestPoint::set_property(const Property& property)
{
    if (property.get_name() != get_name())
    {
        ConnectionPoint::set_property(property);
        // Without this return, a property meant for the base class would also overwrite the value.
        return;
    }
    m_value = property.get_value();
}

void TestPoint::fetch(const DataItem& item)
{
    // A missing value is no error: the point keeps the one it has.
    if (item.has_parameter(L"value"))
        m_value = item.get_parameter(L"value").get_real();
}

void TestPoint::store(DataItem& item) const
{
    // The source is written only while something is connected, but the value in either case, so a
    // connected point still stores its own number.
    if (is_connected())
        item.add_parameter(TYPE_ID, L"source").set_id(get_connected_component()->get_name());
    item.add_parameter(TYPE_REAL, L"value").set_real(m_value);
}

void TestPoint::store_value(DataItem& item) const
{
    // Writes the number alone, even for a connected point, so the item refers to no other
    // component.
    item.add_parameter(TYPE_REAL, L"value").set_real(m_value);
}

namespace
{

ConnectionPoint* create_test_point(ComponentManager* manager, const std::wstring& name, const std::wstring& caption,
                                   uint32_t type, uint32_t flags, uint32_t group_interface, RenderableComponent* owner)
{
    // The new point is handed over as a plain pointer and nothing here deletes it, so the caller
    // becomes its owner.
    return new TestPoint(manager, name, caption, type, flags, group_interface, owner);
}

void declare_test_point(Schema& item, uint32_t)
{
    // Optional, in line with TestPoint::fetch, which accepts an item without it. The unnamed
    // argument is not used, which lets one function fill two places in the registration below.
    item.add_parameter(L"value", TYPE_REAL, PARAMETER_OPTIONAL);
}

void declare_custom_test_point(Schema& item)
{
    Schema& point = item.add_item(L"TestValue", ITEM_NORMAL);
    // Both names are required here, unlike the value of an ordinary point.
    point.add_parameter(L"name", TYPE_ID, PARAMETER_REQUIRED);
    point.add_parameter(L"display_name", TYPE_ID, PARAMETER_REQUIRED);
}

// The classes of the test data's filter files (tests/data/PVNLib/filters), which the tests of several modules load.

// A group base whose reading rebuilds the group's inner components, as the map and curve groups do.
class LoadTestGroup : public SamplableComponent
{
public:
    LoadTestGroup(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                  const ComponentCreateParams& params)
        : SamplableComponent(manager, params, dispatcher.get_interface_description(class_name)),
          m_class_info(dispatcher.get_class_info(class_name)), m_group_info(this, L"TestMapGroupRoot")
    {
    }
    ~LoadTestGroup() override { prepare_destruction(); }

    void release() override
    {
        // The group info goes first, while the base class is still intact, and a failure there
        // does not stop the base release. The error is raised after both have run.
        Zelk::DeferredException deferred;
        deferred.run([&] { m_group_info.release(); });
        deferred.run([&] { SamplableComponent::release(); });
        deferred.raise_if_any();
    }

    const ClassInfo& get_class_info() const override { return m_class_info; }
    bool depends_on_position() const override { return true; }
    bool is_a_group() const override { return true; }
    GroupInfo& get_group_info() override { return m_group_info; }
    void fetch(FetchItemHolder& holder) override
    {
        // The base class must read first, because rebuilding the group's inside works on the
        // component as read. The group is found by its name in the manager.
        SamplableComponent::fetch(holder);
        get_component_manager()->instantiate_group(get_name());
    }

    static const wchar_t* get_base_class_name() { return L"LoadTestGroup"; }
    static const wchar_t* get_base_display_name() { return L"Group"; }
    static uint32_t get_class_type() { return CLASS_TYPE_MAP; }
    static uint32_t get_class_domain() { return CLASS_DOMAIN_GROUP; }
    static uint32_t get_serialization_kind() { return 1; }
    static uint32_t get_instantiation_kind() { return 0; }
    static void create_component_schema(const std::wstring&, Schema& item)
    {
        // The class name passed in is ignored: every class made from this base has the same
        // component schema.
        FilterComponent::create_component_schema(item);
    }

private:
    // A copy for each instance: the class name is known only at run time, so a static one for the
    // whole type would not do.
    ClassInfo m_class_info;
    GroupInfo m_group_info;
};

// A map with inputs that controls drive: "Count" (integer, six choices), "Direction" (angle) and "Flag"
// (boolean).
class LoadTestTarget : public SamplableComponent
{
public:
    LoadTestTarget(ComponentManager* manager, const ComponentCreateParams& params)
        : SamplableComponent(manager, params, get_class_interface_description())
    {
    }
    ~LoadTestTarget() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    bool depends_on_position() const override { return true; }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"LoadTestTarget", L"Load Test Target", L"Test", 1, true, CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description;
        // The range includes both ends, which gives the choices 1, 2, 3, 4, 5 and 6.
        description.add_connection_point(L"Count", L"Count", CONNECTION_POINT_UNSIGNED, 0).set_unsigned_range(1, 6);
        description.add_connection_point(L"Direction", L"Direction", CONNECTION_POINT_ANGLE, 0);
        description.add_connection_point(L"Flag", L"Flag", CONNECTION_POINT_BOOL, 0);
        return description;
    }
    static void create_component_schema(Schema& item)
    {
        RenderableComponent::create_component_schema(item);
        // The schema is built from the same description as the points, so a new input needs adding
        // in one place only.
        get_class_interface_description().create_schema(item);
    }
    static void create_defaults_schema(Schema& item) { get_class_interface_description().create_schema(item); }
};


// The function is called on the spot, so the registrations happen as the constant is initialised.
// The registrar has to fit the constructor: custom classes also take a dispatcher and a class
// name, and the note takes just the manager.
const bool test_classes_registered = [] {
    ComponentRegistrar<TestMap>::register_class();
    ComponentRegistrar<TestSlave>::register_class();
    NonrenderableComponentRegistrar<TestNote>::register_class();
    CustomComponentRegistrar<TestGroup>::register_class();
    CustomComponentRegistrar<TestScript>::register_class();
    ComponentRegistrar<PresetTarget>::register_class();
    CustomComponentRegistrar<LoadTestGroup>::register_class();
    ComponentRegistrar<LoadTestTarget>::register_class();
    return true;
}();

} // namespace

PresetTarget::PresetTarget(ComponentManager* manager, const ComponentCreateParams& params)
    : SamplableComponent(manager, params, get_class_interface_description())
{
}

PresetTarget::~PresetTarget()
{
    prepare_destruction();
}

const ClassInfo& PresetTarget::get_class_info_static()
{
    static const ClassInfo info(L"PresetTestTarget", L"Preset Test Target", L"Test", 1, true, CLASS_TYPE_MAP);
    return info;
}

ComponentInterfaceDescription PresetTarget::get_class_interface_description()
{
    ComponentInterfaceDescription description;
    description.add_connection_point(L"Flag", L"Flag", CONNECTION_POINT_BOOL, 0);
    // Allows 1 to 10, a wider range than the point of the same name in LoadTestTarget has.
    description.add_connection_point(L"Count", L"Count", CONNECTION_POINT_UNSIGNED, 0).set_unsigned_range(1, 10);
    description.add_connection_point(L"Direction", L"Direction", CONNECTION_POINT_ANGLE, 0);
    return description;
}

void PresetTarget::create_component_schema(Schema& item)
{
    RenderableComponent::create_component_schema(item);
    get_class_interface_description().create_schema(item);
}

void PresetTarget::create_defaults_schema(Schema& item)
{
    get_class_interface_description().create_schema(item);
}

ConnectionPoint& PresetTarget::point(const std::wstring& name)
{
    // An unknown name throws in the lookup, so the pointer can be followed without a check.
    return *get_interface().get_connection_point(name);
}

void ensure_test_point_type()
{
    // Several callers arrive here, among them each fixture and each TestMap description, so the
    // type is registered only if it is not found. It is looked up by its id, not by its name.
    if (ConnectionPointRegistry::find_type(TEST_POINT_TYPE) == nullptr)
        ConnectionPointRegistry::register_type(TEST_POINT_TYPE, L"TestValue", &create_test_point, &declare_test_point,
                                               &declare_test_point, &declare_custom_test_point, true);
}

TestMap::TestMap(ComponentManager* manager, const ComponentCreateParams& params)
    : SamplableComponent(manager, params, get_class_interface_description())
{
    // Starts from the perks of the base class; a test may replace them later. The qualified name
    // picks the base version and not an override.
    m_own_perks = RenderableComponent::get_own_perks();
    // Without defaults the member keeps its initial value. With them, "Amount" and its value are
    // looked up without testing whether they exist.
    if (const DataItem* defaults = params.get_defaults())
        m_defaults_amount = defaults->get_item(L"Amount").get_parameter(L"value").get_real();
}

TestMap::~TestMap()
{
    prepare_destruction();
}

bool TestMap::can_be_master_for(const RenderableComponent* slave) const
{
    // Decides by class name, so it needs no cast. TestSlave::can_be_slave_for makes the matching
    // check from the other side.
    return slave->get_class_info().get_class_name() == L"TestSlave";
}

const ClassInfo& TestMap::get_class_info_static()
{
    // Built on the first call and shared by all maps of this class.
    static const ClassInfo info(L"TestMap", L"Test Map", L"Test", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
    return info;
}

ComponentInterfaceDescription TestMap::get_class_interface_description()
{
    // Must come before the points below name the type. The constructor calls this function as
    // well, so the type is known before a map creates its points.
    ensure_test_point_type();
    ComponentInterfaceDescription description;
    description.add_connection_point(L"Source", L"Source", TEST_POINT_TYPE, 0);
    description.add_connection_point(L"Amount", L"Amount", TEST_POINT_TYPE, 0);
    // Only "Source" gets a default connection; "Amount" has none.
    description.set_default_connection(L"Source", DEFAULT_MAP);
    return description;
}

void TestMap::create_component_schema(Schema& item)
{
    FilterComponent::create_component_schema(item);
    get_class_interface_description().create_schema(item);
}

void TestMap::create_defaults_schema(Schema& item)
{
    // Uses the defaults form of the schema, whereas PresetTarget declares its full set of points
    // for its defaults.
    get_class_interface_description().create_defaults_schema(item);
}

TestPoint& TestMap::point(const std::wstring& name) const
{
    // The cast is to a reference, so a point of another type throws std::bad_cast and never gives
    // a null pointer.
    return dynamic_cast<TestPoint&>(*get_interface().get_connection_point(name));
}

TestSlave::TestSlave(ComponentManager* manager, const ComponentCreateParams& params)
    : SamplableComponent(manager, params, get_class_interface_description())
{
}

TestSlave::~TestSlave()
{
    prepare_destruction();
}

bool TestSlave::can_be_slave_for(const RenderableComponent* master) const
{
    return master->get_class_info().get_class_name() == L"TestMap";
}

const ClassInfo& TestSlave::get_class_info_static()
{
    // The false marks the class as not public, unlike the other classes described in this file.
    static const ClassInfo info(L"TestSlave", L"Test Slave", L"Slaves", PLACEMENT_OTHERS, false, CLASS_TYPE_MAP);
    return info;
}

TestNote::TestNote(ComponentManager* manager) : NonRenderableComponent(manager)
{
}

TestNote::~TestNote()
{
    prepare_destruction();
}

const ClassInfo& TestNote::get_class_info_static()
{
    // The long form is needed for its last argument: false says that the class has no defaults.
    static const ClassInfo info(L"TestNote", L"Test Note", L"Advanced", PLACEMENT_OTHERS, true,
                                CLASS_TYPE_NON_RENDERABLE, CLASS_DOMAIN_NORMAL, 1, 0, 0, false);
    return info;
}

TestGroup::TestGroup(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                     const ComponentCreateParams& params)
    : SamplableComponent(manager, params, dispatcher.get_interface_description(class_name)),
      m_class_info(std::make_unique<ClassInfo>(dispatcher.get_class_info(class_name))),
      m_group_info(this, L"TestGroupResult")
{
}

TestGroup::~TestGroup()
{
    prepare_destruction();
}

void TestGroup::release()
{
    // Both steps run even if the first one fails, as in LoadTestGroup; leaving out the second
    // would leave the base class unreleased.
    Zelk::DeferredException deferred;
    deferred.run([&] { m_group_info.release(); });
    deferred.run([&] { SamplableComponent::release(); });
    deferred.raise_if_any();
}

void TestGroup::dispose()
{
    SamplableComponent::dispose();
}

TestScript::TestScript(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                       const ComponentCreateParams& params)
    : SamplableComponent(manager, params, dispatcher.get_interface_description(class_name)),
      m_class_info(std::make_unique<ClassInfo>(dispatcher.get_class_info(class_name)))
{
}

TestScript::~TestScript()
{
    prepare_destruction();
}

ModelFixture::ModelFixture()
{
    // The order matters: the point type and the defaults instance are in place before the manager
    // exists, since the manager creates its root component at once.
    ensure_test_point_type();
    ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
    manager = std::make_unique<ComponentManager>(dispatcher);
}

ModelFixture::~ModelFixture()
{
    // Takes things down in reverse: the graph is emptied first, then the manager goes, and only
    // then the dispatcher it was built on. A test may replace the manager but must not leave it
    // null. The defaults instance is shared by the whole process, so it is removed for the next
    // test to install its own.
    manager->release();
    manager.reset();
    dispatcher.release();
    ComponentDefaults::remove_instance();
}

TestMap& ModelFixture::create_map(const std::wstring& name)
{
    // The manager keeps the component; the reference is valid only until it is removed or the
    // manager is released.
    return dynamic_cast<TestMap&>(*manager->create_component(L"TestMap", name));
}

std::vector<TestMap*> ModelFixture::create_shared_path_chain(int links)
{
    // The first link is made in any case, so even a count of 0 gives a chain of one.
    std::vector<TestMap*> chain{&create_map(L"link 0")};
    for (int link = 1; link < links; ++link)
    {
        TestMap& next = create_map(L"link " + std::to_wstring(link));
        // Both inputs read the same link, which doubles the paths at each step. With 4 links there
        // are 6 connections but 8 paths from first to last.
        next.point(L"Source").connect(chain.back());
        next.point(L"Amount").connect(chain.back());
        chain.push_back(&next);
    }
    return chain;
}

} // namespace ParvaneTests
