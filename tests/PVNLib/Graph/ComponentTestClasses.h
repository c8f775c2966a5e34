// Small component classes and a connection point type used by the filter model tests.
#pragma once

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GroupInfo.h"
#include "PVNLib/Graph/SamplableComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace ParvaneTests
{

// Connection point type id of the test value point (outside the engine's own ids).
constexpr uint32_t TEST_POINT_TYPE = 100;

// A point holding one real value; it connects to map and curve classes only.
class TestPoint : public PVNLib::ConnectionPoint
{
public:
    TestPoint(PVNLib::ComponentManager* manager, const std::wstring& name, const std::wstring& caption, uint32_t type,
              uint32_t flags, uint32_t group_interface, PVNLib::RenderableComponent* owner);
    ~TestPoint() override;

    int32_t check_class_connection(const PVNLib::ClassInfo& info) const override;
    PVNLib::Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const PVNLib::Property& property) override;
    void fetch(const PVNLib::Serialization::DataItem& item) override;
    void store(PVNLib::Serialization::DataItem& item) const override;
    void store_value(PVNLib::Serialization::DataItem& item) const override;
    void fetch_remapper(const PVNLib::Serialization::DataItem& item) override {}
    void store_remapper(PVNLib::Serialization::DataItem& item) const override {}
    std::wstring get_remapper_target_name() const override { return L"Test"; }

    double get_value() const { return m_value; }
    void set_value(double value) { m_value = value; }

private:
    double m_value = 0.0;
};

void ensure_test_point_type();

// A map with the inputs "Source" and "Amount"; perks and master acceptance can be set per instance.
class TestMap : public PVNLib::SamplableComponent
{
public:
    TestMap(PVNLib::ComponentManager* manager, const PVNLib::ComponentCreateParams& params);
    ~TestMap() override;

    const PVNLib::ClassInfo& get_class_info() const override { return get_class_info_static(); }
    bool depends_on_position() const override { return true; }
    PVNLib::Perks get_own_perks() const override { return m_own_perks; }
    bool can_be_master_for(const PVNLib::RenderableComponent* slave) const override;

    static const PVNLib::ClassInfo& get_class_info_static();
    static PVNLib::ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(PVNLib::Serialization::Schema& item);
    static void create_defaults_schema(PVNLib::Serialization::Schema& item);

    void set_own_perks(const PVNLib::Perks& perks) { m_own_perks = perks; }
    TestPoint& point(const std::wstring& name) const;
    // Value of "Amount" given by the creation defaults, or -1 without defaults.
    double defaults_amount() const { return m_defaults_amount; }

private:
    PVNLib::Perks m_own_perks;
    double m_defaults_amount = -1.0;
};

// A slave class that accepts every TestMap as master.
class TestSlave : public PVNLib::SamplableComponent
{
public:
    TestSlave(PVNLib::ComponentManager* manager, const PVNLib::ComponentCreateParams& params);
    ~TestSlave() override;

    const PVNLib::ClassInfo& get_class_info() const override { return get_class_info_static(); }
    bool depends_on_position() const override { return true; }
    uint32_t get_slavery_type() const override { return 1; }
    bool can_be_slave_for(const PVNLib::RenderableComponent* master) const override;

    static const PVNLib::ClassInfo& get_class_info_static();
    static PVNLib::ComponentInterfaceDescription get_class_interface_description() { return {}; }
    // The class keeps defaults, so it declares its (empty) defaults item.
    static void create_defaults_schema(PVNLib::Serialization::Schema& item) {}
};

class TestNote : public PVNLib::NonRenderableComponent
{
public:
    explicit TestNote(PVNLib::ComponentManager* manager);
    ~TestNote() override;

    const PVNLib::ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void on_property_created(PVNLib::Property&) override {}

    static const PVNLib::ClassInfo& get_class_info_static();
    static void create_component_schema(PVNLib::Serialization::Schema& item)
    {
        PVNLib::FilterComponent::create_component_schema(item);
    }
};

// A group component of a custom group class; its inputs are those of its class definition.
class TestGroup : public PVNLib::SamplableComponent
{
public:
    TestGroup(PVNLib::ComponentManager* manager, PVNLib::TheComponentDispatcher& dispatcher,
              const std::wstring& class_name, const PVNLib::ComponentCreateParams& params);
    ~TestGroup() override;

    void release() override;
    void dispose() override;

    const PVNLib::ClassInfo& get_class_info() const override { return *m_class_info; }
    bool depends_on_position() const override { return true; }
    bool is_a_group() const override { return true; }
    PVNLib::GroupInfo& get_group_info() override { return m_group_info; }

    static const wchar_t* get_base_class_name() { return L"TestGroupBase"; }
    static const wchar_t* get_base_display_name() { return L"Group"; }
    static uint32_t get_class_type() { return PVNLib::CLASS_TYPE_MAP; }
    static uint32_t get_class_domain() { return PVNLib::CLASS_DOMAIN_GROUP; }
    static uint32_t get_serialization_kind() { return 1; }
    static uint32_t get_instantiation_kind() { return 0; }
    static void create_component_schema(const std::wstring& class_name, PVNLib::Serialization::Schema& item)
    {
        PVNLib::FilterComponent::create_component_schema(item);
    }

private:
    std::unique_ptr<PVNLib::ClassInfo> m_class_info;
    PVNLib::GroupInfo m_group_info;
};

// A script-like custom base (class domain 1).
class TestScript : public PVNLib::SamplableComponent
{
public:
    TestScript(PVNLib::ComponentManager* manager, PVNLib::TheComponentDispatcher& dispatcher,
               const std::wstring& class_name, const PVNLib::ComponentCreateParams& params);
    ~TestScript() override;

    const PVNLib::ClassInfo& get_class_info() const override { return *m_class_info; }
    bool depends_on_position() const override { return true; }

    static const wchar_t* get_base_class_name() { return L"TestScriptBase"; }
    static const wchar_t* get_base_display_name() { return L"Map Script"; }
    static uint32_t get_class_type() { return PVNLib::CLASS_TYPE_MAP; }
    static uint32_t get_class_domain() { return PVNLib::CLASS_DOMAIN_SCRIPT; }
    static uint32_t get_serialization_kind() { return 2; }
    static uint32_t get_instantiation_kind() { return 0; }
    static void create_component_schema(const std::wstring& class_name, PVNLib::Serialization::Schema& item)
    {
        PVNLib::FilterComponent::create_component_schema(item);
    }

private:
    std::unique_ptr<PVNLib::ClassInfo> m_class_info;
};

// A map with a boolean, an unsigned (range 1 to 10) and an angle input, for the tests of control values.
class PresetTarget : public PVNLib::SamplableComponent
{
public:
    PresetTarget(PVNLib::ComponentManager* manager, const PVNLib::ComponentCreateParams& params);
    ~PresetTarget() override;

    const PVNLib::ClassInfo& get_class_info() const override { return get_class_info_static(); }
    bool depends_on_position() const override { return true; }

    static const PVNLib::ClassInfo& get_class_info_static();
    static PVNLib::ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(PVNLib::Serialization::Schema& item);
    static void create_defaults_schema(PVNLib::Serialization::Schema& item);

    PVNLib::ConnectionPoint& point(const std::wstring& name);
};

// A dispatcher, a component manager and a component defaults instance, released and destroyed in order.
class ModelFixture
{
public:
    ModelFixture();
    ~ModelFixture();

    PVNLib::TheComponentDispatcher dispatcher;
    std::unique_ptr<PVNLib::ComponentManager> manager;

    TestMap& create_map(const std::wstring& name);
    // Maps "link 0" … "link n-1", each reading the one before on both Source and Amount: 2^n paths from the first
    // to the last.
    std::vector<TestMap*> create_shared_path_chain(int links);
};

} // namespace ParvaneTests
