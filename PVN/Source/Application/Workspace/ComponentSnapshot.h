// One captured component of a filter's graph: its class, names, group, master, custom class
// definition, the rectangle of its box, and the replayable steps that restore its property values,
// the stored values of its inputs and its connections. It asks its list, through six requests, which
// names, classes, group, id and place its copy gets; unanswered requests keep the captured values.
#pragma once

#include "Application/Workspace/FilterEditorOperations.h"

#include "Controls/Control.h"

#include "PVNLib/Core/Property.h"

#include "Zelk_Core/Events.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Controls
{
class FilterEditor;
}

namespace PVNLib
{
class ComponentManager;
class ConnectionPoint;
class CustomClassDefinition;
class FilterComponent;
}

namespace PVN
{

class ComponentSnapshot
{
public:
    using NameEntries = std::vector<std::pair<std::wstring, bool>>;

    class NameRequestEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonCopyable
    {
    public:
        static constexpr bool answers_raiser = true;
        NameRequestEventArgs(std::wstring class_name, std::wstring name, int32_t slavery_type)
            : class_name(std::move(class_name)), name(std::move(name)), slavery_type(slavery_type)
        {
        }
        std::wstring class_name;
        std::wstring name;
        int32_t slavery_type;
    };
    class GroupNameRequestEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonCopyable
    {
    public:
        static constexpr bool answers_raiser = true;
        explicit GroupNameRequestEventArgs(std::wstring group_name) : group_name(std::move(group_name)) {}
        std::wstring group_name;
    };
    class GroupIdRequestEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonCopyable
    {
    public:
        static constexpr bool answers_raiser = true;
        GroupIdRequestEventArgs(std::wstring group_name, std::wstring class_name, std::wstring group_id)
            : group_name(std::move(group_name)), class_name(std::move(class_name)), group_id(std::move(group_id))
        {
        }
        std::wstring group_name;
        std::wstring class_name;
        std::wstring group_id;
    };
    class RectangleRequestEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonCopyable
    {
    public:
        static constexpr bool answers_raiser = true;
        RectangleRequestEventArgs(std::wstring name, std::wstring group_name, const WorkspaceRect& rectangle)
            : name(std::move(name)), group_name(std::move(group_name)), rectangle(rectangle)
        {
        }
        std::wstring name;
        std::wstring group_name;
        WorkspaceRect rectangle;
    };
    class CustomClassRequestEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonCopyable
    {
    public:
        static constexpr bool answers_raiser = true;
        std::wstring base_class_name;
        std::wstring class_name;
        int32_t domain = 0;
        double stamp = 0.0;
        int32_t change_counter = 0;
        std::wstring group_name;
        bool selected = false;
        std::wstring class_to_use;
        bool replaced = false;
        int32_t instance_count = 0;
    };
    class OverrideModeRequestEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonCopyable
    {
    public:
        static constexpr bool answers_raiser = true;
        bool override_mode = false;
    };

    // A replayable step. Each names components by their base names and resolves them through its
    // owner's name request.
    class SubCommand
    {
    public:
        SubCommand() = default;
        // A copy keeps the conditional flag; its new owner binds its name request.
        SubCommand(const SubCommand& other) : m_conditional(other.m_conditional) {}
        SubCommand& operator=(const SubCommand&) = delete;
        virtual ~SubCommand() = default;
        virtual void execute(FilterEditorOperations& form) = 0;
        // 0 a property change, 1 a connection.
        virtual int32_t get_type() const = 0;
        virtual std::unique_ptr<SubCommand> copy() const = 0;
        bool is_conditional() const { return m_conditional; }
        void set_conditional() { m_conditional = true; }
        void set_owner(ComponentSnapshot* owner) { m_owner = owner; }

        // Asks for the target name of a component this step names (NameRequestEventArgs); without an answer
        // the captured name is used.
        Controls::ControlEvent name_request;

    protected:
        std::wstring resolve(const std::wstring& class_name, const std::wstring& name) const;
        const ComponentSnapshot* get_owner() const { return m_owner; }

    private:
        ComponentSnapshot* m_owner = nullptr;
        bool m_conditional = false;
    };

    class PropertyChangeSubCommand : public SubCommand
    {
    public:
        PropertyChangeSubCommand(std::wstring class_name, std::wstring component, std::wstring point,
                                 const PVNLib::Property& property)
            : m_class_name(std::move(class_name)), m_component(std::move(component)), m_point(std::move(point)),
              m_property(property)
        {
        }
        void execute(FilterEditorOperations& form) override;
        int32_t get_type() const override { return 0; }
        std::unique_ptr<SubCommand> copy() const override;
        const PVNLib::Property& get_property() const { return m_property; }
        const std::wstring& get_component() const { return m_component; }
        const std::wstring& get_point() const { return m_point; }

    private:
        std::wstring m_class_name;
        std::wstring m_component;
        std::wstring m_point;
        PVNLib::Property m_property;
    };

    class ComponentConnectSubCommand : public SubCommand
    {
    public:
        ComponentConnectSubCommand(std::wstring target_class, std::wstring target, std::wstring point,
                                   std::wstring source_class, std::wstring source)
            : m_target_class(std::move(target_class)), m_target(std::move(target)), m_point(std::move(point)),
              m_source_class(std::move(source_class)), m_source(std::move(source))
        {
        }
        void execute(FilterEditorOperations& form) override;
        int32_t get_type() const override { return 1; }
        std::unique_ptr<SubCommand> copy() const override;
        const std::wstring& get_target() const { return m_target; }
        const std::wstring& get_point() const { return m_point; }
        const std::wstring& get_source() const { return m_source; }

    private:
        std::wstring m_target_class;
        std::wstring m_target;
        std::wstring m_point;
        std::wstring m_source_class;
        std::wstring m_source;
    };

    // Captures the component of that base name from the manager and the workspace that shows it.
    ComponentSnapshot(const std::wstring& base_name, bool selected, PVNLib::ComponentManager& manager,
                      Controls::FilterEditor& workspace, const NameEntries& names, bool include_outside_connections,
                      bool capture_all_property_kinds);
    ComponentSnapshot(const ComponentSnapshot& other);
    ComponentSnapshot& operator=(const ComponentSnapshot&) = delete;
    ~ComponentSnapshot();

    bool create_component(FilterEditorOperations& form);
    bool delete_component(FilterEditorOperations& form);
    void execute_sub_commands(FilterEditorOperations& form);
    void make_sub_commands_conditional();
    // A snapshot of a component of that class re-creates it from this definition from now on.
    void use_custom_class(const PVNLib::CustomClassDefinition& definition);

    const std::wstring& get_class_name() const { return m_class_name; }
    const std::wstring& get_base_name() const { return m_base_name; }
    const std::wstring& get_group_name() const { return m_group_name; }
    const std::wstring& get_name_in_group() const { return m_name_in_group; }
    const std::wstring& get_master_name() const { return m_master_name; }
    const WorkspaceRect& get_rectangle() const { return m_rectangle; }
    bool is_control() const { return m_is_control; }
    // The value property of a control's group input carries the input's id in its name: the copy made under
    // another id has it under its own id, which the copy's control gives itself; the captured one is left out.
    bool is_renamed_input_value(const std::wstring& component, const PVNLib::Property& property) const;
    bool is_selected() const { return m_selected != 0; }
    const PVNLib::CustomClassDefinition* get_custom_class() const { return m_custom_class.get(); }
    const std::vector<std::unique_ptr<SubCommand>>& get_sub_commands() const { return m_sub_commands; }

    std::wstring request_name(const std::wstring& class_name, const std::wstring& name, int32_t slavery_type);
    std::wstring request_group_name(const std::wstring& group_name);
    std::wstring request_group_id(const std::wstring& group_name, const std::wstring& class_name,
                                  const std::wstring& group_id);
    WorkspaceRect request_rectangle(const std::wstring& base_name, const std::wstring& group_name,
                                    const WorkspaceRect& rectangle);
    void request_custom_class(CustomClassRequestEventArgs& arguments);
    bool request_override_mode();

    Controls::ControlEvent custom_class_request;
    Controls::ControlEvent name_request;
    Controls::ControlEvent group_name_request;
    Controls::ControlEvent group_id_request;
    Controls::ControlEvent rectangle_request;
    Controls::ControlEvent override_mode_request;

private:
    void insert(std::unique_ptr<SubCommand> command);
    // Binds the sub-command to this snapshot: its name request is answered with request_name.
    void adopt(SubCommand& command);
    void answer_name_request(NameRequestEventArgs& arguments);
    void capture_properties(const PVNLib::FilterComponent& component, const PVNLib::ConnectionPoint* point,
                            bool all_kinds);
    // The class to use for the copy, noting whether its definition is to be removed afterwards.
    std::wstring resolve_class(FilterEditorOperations& form, const std::wstring& group, bool creating,
                               bool& remove_after);

    std::wstring m_class_name;
    int32_t m_selected = 0;
    std::unique_ptr<PVNLib::CustomClassDefinition> m_custom_class;
    std::wstring m_base_name;
    int32_t m_slavery_type = 0;
    std::wstring m_group_name;
    std::wstring m_name_in_group;
    // The id the last copy made from this snapshot took in its group.
    std::wstring m_created_name_in_group;
    std::wstring m_master_name;
    WorkspaceRect m_rectangle;
    std::vector<std::unique_ptr<SubCommand>> m_sub_commands;
    bool m_is_control = false;
};

} // namespace PVN
