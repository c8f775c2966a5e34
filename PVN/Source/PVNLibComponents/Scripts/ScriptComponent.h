// The script curve and the script map: custom components whose samples come from a user's Lua script. The
// script is prepared once per change of the render's parameters in a throw-away box; every rendering thread
// restores that prepared state into a box of its own and calls get_sample() there.
#pragma once

#include "PVNLibComponents/Scripts/LuaPersistence.h"
#include "PVNLibComponents/Scripts/ScriptInputs.h"

#include "PVNLib/Graph/CustomComponent.h"
#include "PVNLib/Graph/ScriptSettings.h"

#include "Zelk_Core/Exception.h"

#include <memory>
#include <string>

namespace PVNLib
{

template <class Base>
class ScriptComponent : public Base, public virtual Zelk::Features::NonCopyable
{
public:
    static constexpr bool IS_CURVE = std::is_same_v<Base, CustomCurve>;

    ScriptComponent(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                    const ComponentCreateParams& params);
    ~ScriptComponent() override;

    void release() override;
    void dispose() override;

    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    const ScriptSettings& get_script_settings() const override { return m_settings; }
    void set_script_settings(const ScriptSettings& settings) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    bool is_scriptable_component() const override { return true; }
    Perks get_own_perks() const override { return m_settings.get_perks(); }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override;
    void bind_sampling_context(SamplingContext& context) override;
    void unbind_sampling_context(SamplingContext& context) override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;

    // The script text ("" means the default template) and the text that runs.
    const std::string& get_script() const { return m_script; }
    void set_script(const std::string& script);
    const std::string& get_effective_script() const { return m_script.empty() ? get_default_template() : m_script; }
    const ScriptSettings& get_applied_settings() const { return m_applied; }
    const LuaDataStream* get_prepared_state() const { return m_prepared.get(); }
    const ScriptInputTable& get_inputs() const { return m_inputs; }

    static const std::string& get_default_template();
    static uint32_t get_class_domain() { return CLASS_DOMAIN_SCRIPT; }
    static uint32_t get_serialization_kind() { return 2; }
    static uint32_t get_instantiation_kind() { return 0; }
    static void create_component_schema(const std::wstring& class_name, Serialization::Schema& class_item);

    // "\[br]" and "\[tb]" of the filter file against line breaks and tabs.
    static std::wstring encode_script(const std::string& script);
    static std::string decode_script(const std::wstring& text);

private:
    void drop_prepared_state();

    std::string m_script;
    ScriptInputTable m_inputs;
    ScriptSettings m_settings;
    ScriptSettings m_applied;
    OwnedLuaDataStream m_prepared;
    // The failure of the last preparation, raised again by every thread that would sample without a state.
    std::unique_ptr<Zelk::Exception> m_prepare_error;
    uint32_t m_box_slot = 0xFFFFFFFFu;
};

extern template class ScriptComponent<CustomCurve>;
extern template class ScriptComponent<CustomMap>;

class ScriptCurve : public ScriptComponent<CustomCurve>, public virtual Zelk::Features::NonCopyable
{
public:
    using ScriptComponent::ScriptComponent;
    ~ScriptCurve() override;

    static const wchar_t* get_base_class_name() { return L"ScriptCurve"; }
    static const wchar_t* get_base_display_name() { return L"Curve Script"; }
};

class ScriptMap : public ScriptComponent<CustomMap>, public virtual Zelk::Features::NonCopyable
{
public:
    using ScriptComponent::ScriptComponent;
    ~ScriptMap() override;

    // HDR output as the settings in force say: normal samples of an HDR script are then limited to 0..1, HDR
    // samples pass unlimited.
    bool clamps_output() const override { return get_applied_settings().is_hdr(); }

    static const wchar_t* get_base_class_name() { return L"ScriptMap"; }
    static const wchar_t* get_base_display_name() { return L"Map Script"; }
};

} // namespace PVNLib
