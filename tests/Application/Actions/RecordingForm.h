// A filter editor form for the action tests: it records each operation it is asked for as one line and
// can be told to refuse connections or to fail an operation.
#pragma once

#include "Application/Actions/Presets/PresetsPanelOperations.h"
#include "Application/Actions/Workspace/FilterEditorSelection.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/LightingSettings.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <map>
#include <string>
#include <vector>

namespace ParvaneTest
{

class RecordingForm : public PVN::FilterEditorOperations, public PVN::PresetsPanelOperations
{
public:
    std::vector<std::wstring> log;
    // Class name to change counter, as the dispatchers keep it.
    std::map<std::wstring, int> counters;
    std::map<std::wstring, std::wstring> group_classes;
    // Connections the form refuses ("component.point").
    std::set<std::wstring> refused;
    // The operation that throws (by its log word).
    std::wstring failing;
    int rendering_allowed = 0;
    int update_lock = 0;
    int lighting_updates = 0;
    // The size of factor 1 of the picture shown (none: 0).
    double full_size = 0;

    Controls::FilterEditor& get_workspace() override { throw Zelk::StateError(L"No workspace in this test."); }
    void allow_rendering(bool allow) override
    {
        rendering_allowed += allow ? 1 : -1;
        note(allow ? L"allow_rendering 1" : L"allow_rendering 0");
    }
    void resume_rendering() override { note(L"resume_rendering"); }
    void set_update_lock(bool lock) override
    {
        update_lock += lock ? 1 : -1;
        note(lock ? L"lock" : L"unlock");
    }
    void refresh_all() override { note(L"refresh_all"); }
    void relayout_workspace(bool) override { note(L"relayout"); }
    void show_message_box(const std::wstring& message, int32_t, int32_t) override { note(L"message " + message); }
    bool has_component(const std::wstring&) override { return true; }
    bool has_connection_point(const std::wstring&, const std::wstring&) override { return true; }
    std::unique_ptr<PVNLib::Property> get_component_property(const std::wstring&, const std::wstring&,
                                                             uint32_t) override
    {
        return nullptr;
    }
    std::unique_ptr<PVNLib::Property> get_connection_point_property(const std::wstring&, const std::wstring&,
                                                                    const std::wstring&, uint32_t) override
    {
        return nullptr;
    }
    void get_component_properties(const std::wstring&, PVNLib::PropertiesList&) override {}
    void get_connection_point_properties(const std::wstring&, const std::wstring&, PVNLib::PropertiesList&) override {}
    std::wstring get_component_class_name(const std::wstring& group) override { return group_classes.at(group); }
    void set_component_property(const std::wstring& component, const PVNLib::Property& property, bool, bool,
                                const GroupSet*) override
    {
        note(L"set " + component + L"." + property.get_name());
    }
    void set_connection_point_property(const std::wstring& component, const std::wstring& point,
                                       const PVNLib::Property& property, bool, bool, const GroupSet*) override
    {
        note(L"set " + component + L"." + point + L"." + property.get_name());
    }
    bool connect_in_instances(const std::wstring& component, const std::wstring& point, const std::wstring& source,
                              const GroupSet*) override
    {
        if (refused.count(component + L"." + point) != 0)
        {
            note(L"refused " + component + L"." + point);
            return false;
        }
        note(L"connect " + component + L"." + point + L" <- " + (source.empty() ? L"-" : source));
        return true;
    }
    void create_components_in_instances(const std::wstring& class_name, const NameMap& components, const NameMap&,
                                        const std::wstring&, const PVN::WorkspaceRect&) override
    {
        note(L"create " + class_name + L" " + std::to_wstring(components.size()));
    }
    void delete_components(const NameMap& components) override
    {
        note(L"delete " + std::to_wstring(components.size()));
    }
    void change_components_group(const NameTable&, const NameTable&, const GroupPairs&, bool forward) override
    {
        note(forward ? L"regroup forward" : L"regroup back");
    }
    void create_mirrored_component(const std::wstring&, const std::wstring& name, const std::wstring&,
                                   const std::wstring&, const std::wstring&, const PVN::WorkspaceRect&) override
    {
        note(L"create " + name);
    }
    void delete_mirrored_component(const std::wstring& name) override { note(L"delete " + name); }
    void change_custom_class_counter(const std::wstring& class_name, bool increase) override
    {
        counters[class_name] += increase ? 1 : -1;
    }
    void load_custom_class(const PVNLib::CustomClassDefinition& definition) override
    {
        note(L"load " + definition.get_class_name());
    }
    void unload_custom_class(const std::wstring& class_name) override { note(L"unload " + class_name); }
    void update_custom_class(const PVNLib::CustomClassDefinition& definition) override
    {
        note(L"update " + definition.get_class_name());
    }
    void replace_custom_class(const std::wstring& class_name, const PVNLib::CustomClassDefinition& definition,
                              bool) override
    {
        if (class_name != definition.get_class_name())
            throw Zelk::ArgumentError(L"Class name - descriptor class name mismatch");
        note(L"replace " + class_name);
    }
    void set_custom_class_name(const std::wstring& component, const std::wstring& class_name, const GroupSet&) override
    {
        note(L"class " + component + L" " + class_name);
    }
    void show_group_classes_replacement_notice() override { note(L"notice classes"); }
    void show_group_hierarchy_loops_notice() override { note(L"notice loops"); }
    void set_selection(const PVN::FilterEditorSelection& selection, const std::wstring& preview) override
    {
        std::wstring line = L"select [" + selection.group + L"]";
        for (const auto& item : selection.items)
            line += L" " + item.component_name;
        note(line + L" preview " + (preview.empty() ? L"-" : preview));
    }
    void set_paste_offset(int32_t offset) override { note(L"paste offset " + std::to_wstring(offset)); }
    void set_thumbnails_size(int32_t size) override { note(L"thumbnails " + std::to_wstring(size)); }
    void set_script_settings(const PVNLib::ScriptSettings&) override { note(L"script settings"); }
    void set_random_variation(int32_t variation) override { note(L"variation " + std::to_wstring(variation)); }
    void set_locks_info(const PVNLib::LocksInfo&) override { note(L"locks"); }
    void set_settings_override(const PVNLib::SettingsOverrides& overrides) override
    {
        note(L"override " + std::to_wstring(overrides.m_size));
    }
    void set_controls_order(bool automatic, const std::vector<std::wstring>& order) override
    {
        note(L"order " + std::to_wstring(automatic) + L" " + std::to_wstring(order.size()));
    }
    void set_global_size(double size) override { note(Zelk::Strings::format(L"size %g", size)); }
    double get_full_size() const override { return full_size; }
    void set_jitter(double jitter) override { note(Zelk::Strings::format(L"jitter %g", jitter)); }
    void set_supersampling(int32_t level, bool all, bool clip) override
    {
        note(Zelk::Strings::format(L"supersampling %d %d %d", level, int(all), int(clip)));
    }
    void set_seamless(bool seamless, double size) override
    {
        note(Zelk::Strings::format(L"seamless %d %g", int(seamless), size));
    }
    void show_channels(uint64_t shown, uint64_t mask) override
    {
        note(Zelk::Strings::format(L"channels %llu %llu", (unsigned long long)shown, (unsigned long long)mask));
    }
    void set_export_channels_settings(int32_t type, int32_t set, int32_t variant) override
    {
        note(Zelk::Strings::format(L"channel settings %d %d %d", type, set, variant));
    }
    void lock_preview(const std::wstring& component, bool) override { note(L"lock preview " + component); }
    void unlock_preview() override { note(L"unlock preview"); }
    void apply_preset(const PVNLib::Preset& preset, const PVN::RandomizePreset* randomize) override
    {
        note(Zelk::Strings::format(L"apply preset %g %ls", preset.get_settings().m_size_factor,
                                   randomize != nullptr ? L"with randomize" : L"alone"));
    }
    void set_lighting_settings(const PVNLib::LightingSettings& settings) override
    {
        note(Zelk::Strings::format(L"lighting %g", settings.m_height_scale));
    }
    void set_lighting_selection(int32_t item, int32_t light) override
    {
        note(Zelk::Strings::format(L"light selection %d %d", item, light));
    }
    void begin_lighting_update() override
    {
        ++lighting_updates;
        note(L"begin lighting");
    }
    void end_lighting_update() override
    {
        --lighting_updates;
        note(L"end lighting");
    }

    void add_preset(int32_t index, const PVNLib::Preset&) override { note(L"insert preset " + std::to_wstring(index)); }
    void update_preset(int32_t index, const PVNLib::Preset& preset) override
    {
        note(Zelk::Strings::format(L"update preset %d %g", index, preset.get_settings().m_size_factor));
    }
    void delete_presets(const std::vector<int32_t>& indexes) override
    {
        std::wstring line = L"delete presets";
        for (int32_t index : indexes)
            line += L" " + std::to_wstring(index);
        note(line);
    }
    void change_presets_order(const std::vector<uint32_t>& order) override
    {
        note(L"presets order " + std::to_wstring(order.size()));
    }

    // The log since the last take, emptied.
    std::vector<std::wstring> take()
    {
        std::vector<std::wstring> lines;
        lines.swap(log);
        return lines;
    }

private:
    void note(const std::wstring& line)
    {
        if (!failing.empty() && line.rfind(failing, 0) == 0)
            throw Zelk::RuntimeError(L"Refused: " + line);
        log.push_back(line);
    }
};

} // namespace ParvaneTest
