// The schema of filter files and its helpers.
#include "PVNLib/Graph/FilterFileSchema.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/ConnectionPointRegistry.h"
#include "PVNLib/Graph/RootComponent.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"

#include <memory>

namespace PVNLib
{

using namespace PVNLib::Serialization;

// Assembles the schema tree that describes a filter document, partly from fixed declarations and
// partly from what the component class registries supply. One plain tree is built on first use and
// shared for reading, while create_filter_schema builds a fresh tree and extends it with the
// custom classes of a dispatcher. A hook installed at start-up makes the same kind of extension
// for class definitions met while reading. Registries have to be filled before the shared tree is
// first requested, because it is not rebuilt afterwards.
void declare_input_flags(std::int32_t flags, Schema& item)
{
    // Zero means no restriction and declares both parameters. Any other value declares just those
    // whose bit is set, so INPUT_FLAG_HDR alone yields "hdr" without "required".
    if (flags == 0 || (flags & INPUT_FLAG_REQUIRED) != 0)
        item.add_parameter(L"required", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
    if (flags == 0 || (flags & INPUT_FLAG_HDR) != 0)
        item.add_parameter(L"hdr", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
}

// Follows the same zero rule for inputs that have no "hdr" parameter: zero or the required bit
// declares "required", and other bits alone declare nothing.
void declare_required_flag(std::int32_t flags, Schema& item)
{
    if (flags == 0 || (flags & INPUT_FLAG_REQUIRED) != 0)
        item.add_parameter(L"required", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
}

// The definition's item name is the base class and its "name" parameter is the new class. An item
// B with name C looks up B in the registry and adds an item C to the components. An unknown base,
// or one without a schema function, throws before the schema is touched.
void add_custom_class_component_schema(Schema& components, const DataItem& definition)
{
    const std::wstring& base_name = definition.get_name();
    const std::wstring& class_name = definition.get_parameter(L"name").get_id();
    const auto base = get_custom_component_class_registry().find(base_name);
    if (!base || !base->create_component_schema)
        throw Zelk::RuntimeError(Zelk::Strings::format(
            L"Failed to create schema for class '%ls' (derived from '%ls') because base class description could "
            L"not be found.",
            class_name.c_str(), base_name.c_str()));
    // Must come before the interface part: it creates the item named after the class, which is
    // then fetched by that name and extended with the parameters of the described interface.
    base->create_component_schema(class_name, components);
    // The domain function is optional, so it is tested before the call; a base without one is
    // treated as not being a group.
    const bool group_interface = base->get_class_domain && base->get_class_domain() == CLASS_DOMAIN_GROUP;
    const ComponentInterfaceDescription description(definition, group_interface ? 1u : 0u);
    description.create_schema(components.get_item(class_name));
}

namespace
{

// The reader's handling of a custom class definition in a filter: the class's component item joins the
// top-level and the group components.
void read_class_definition(Schema& root_schema, const DataItem& definition)
{
    // The two component lists are separate items, so the class is added to each. The schema passed
    // in must already contain the whole path Groups, Group, Components.
    add_custom_class_component_schema(root_schema.get_item(L"Components"), definition);
    add_custom_class_component_schema(root_schema.get_item(L"Groups").get_item(L"Group").get_item(L"Components"),
                                      definition);
}

// The constant exists for its initialiser: the comma operator runs the installation during static
// initialisation and then yields true. If this source is linked from a static library, its object
// file must actually be pulled in, or the hook is not installed.
const bool class_definition_reader_installed = (set_class_definition_reader(&read_class_definition), true);

// Parameters of the "Information" item of a filter.
void declare_information(Schema& item)
{
    // These declarations serve both the filter tree and the separate information schema, so a
    // change shows up in both. A new parameter should be optional, or existing files without it no
    // longer match.
    item.add_parameter(L"author", TYPE_ID, PARAMETER_REQUIRED);
    item.add_parameter(L"name", TYPE_STRING, PARAMETER_REQUIRED);
    item.add_parameter(L"url", TYPE_ID, PARAMETER_OPTIONAL);
    item.add_parameter(L"description", TYPE_STRING, PARAMETER_OPTIONAL);
    item.add_parameter(L"keywords", TYPE_STRING, PARAMETER_OPTIONAL);
    item.add_parameter(L"update_notes", TYPE_STRING, PARAMETER_OPTIONAL);
    item.add_parameter(L"major_version", TYPE_UNSIGNED, PARAMETER_REQUIRED);
    item.add_parameter(L"minor_version", TYPE_UNSIGNED, PARAMETER_REQUIRED);
}

} // namespace

namespace
{

// The returned reference points to the child held by the parent, which lets calls be nested; it is
// usable only as long as the parent tree lives.
Schema& add_unique(Schema& parent, const wchar_t* name)
{
    return parent.add_item(name, ITEM_UNIQUE);
}

Schema& add_required(Schema& parent, const wchar_t* name)
{
    return parent.add_item(name, ITEM_REQUIRED_UNIQUE);
}

Schema& add_normal(Schema& parent, const wchar_t* name)
{
    return parent.add_item(name, ITEM_NORMAL);
}

// Without a fourth argument the parameter is required, so optional ones always name their mode.
void add_parameter(Schema& item, const wchar_t* name, std::uint32_t type, std::uint32_t mode = PARAMETER_REQUIRED)
{
    item.add_parameter(name, type, mode);
}

// A required-unique child with one required "value" parameter of a type.
void add_value(Schema& parent, const wchar_t* name, void (*declare)(Schema&), std::uint32_t mode = ITEM_REQUIRED_UNIQUE)
{
    declare(parent.add_item(name, mode));
}

// Component items of the registered classes, in class-name order: the
// renderable ones (except `excluded`), then the non-renderable ones.
void declare_components(Schema& components, const wchar_t* excluded)
{
    for (const auto& [name, functions] : get_component_class_registry().get_entries())
    {
        // A class without a schema function is skipped and gets no item. The exclusion applies to
        // this loop alone, not to the non-renderable classes below.
        if (name != excluded && functions.create_component_schema)
            functions.create_component_schema(components);
    }
    for (const auto& [name, functions] : get_nonrenderable_class_registry().get_entries())
    {
        if (functions.create_component_schema)
            functions.create_component_schema(components);
    }
}

// The rendering settings of a preset, and those the editor saves with the filter.
void declare_settings(Schema& settings)
{
    add_parameter(settings, L"size_factor", TYPE_REAL);
    add_parameter(settings, L"variation", TYPE_UNSIGNED);
    add_parameter(settings, L"seamless", TYPE_BOOLEAN);
    add_parameter(settings, L"antialiasing", TYPE_UNSIGNED);
    // Optional parameters may be missing from a file, so code that reads these settings needs a
    // fallback for each of them.
    add_parameter(settings, L"channels_type", TYPE_UNSIGNED, PARAMETER_OPTIONAL);
    add_parameter(settings, L"channels_set", TYPE_UNSIGNED, PARAMETER_OPTIONAL);
    add_parameter(settings, L"channels_variant", TYPE_UNSIGNED, PARAMETER_OPTIONAL);
    add_parameter(settings, L"map_type", TYPE_UNSIGNED);
    add_parameter(settings, L"edges_only", TYPE_BOOLEAN);
    add_parameter(settings, L"clip_hdr_for_result", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
    add_parameter(settings, L"jittering_sampling", TYPE_UNSIGNED, PARAMETER_OPTIONAL);
    add_parameter(settings, L"units", TYPE_ID, PARAMETER_OPTIONAL);
}

// The content shared by "DefaultPreset" and every "Preset".
void declare_preset(Schema& preset)
{
    declare_settings(add_required(preset, L"Settings"));

    // The root component declares the lighting part it reads and writes.
    RootComponent::create_lighting_schema(preset);

    add_parameter(preset, L"preview_image", TYPE_ID, PARAMETER_OPTIONAL);
    add_parameter(preset, L"notes", TYPE_STRING, PARAMETER_OPTIONAL);

    // Every renderable class with a preset function takes part, with no class excluded;
    // non-renderable classes are not consulted, so they have no place in presets.
    Schema& controls = add_required(preset, L"Controls");
    for (const auto& [name, functions] : get_component_class_registry().get_entries())
    {
        if (functions.create_preset_schema)
            functions.create_preset_schema(controls);
    }
}

void declare_editor_item(Schema& parent)
{
    // Used for the top level of the editor and again inside each editor group, so both store
    // positions in the same form.
    Schema& item = add_normal(parent, L"Item");
    add_parameter(item, L"id", TYPE_ID);
    Schema& position = add_required(item, L"Position");
    add_parameter(position, L"left", TYPE_INTEGER);
    add_parameter(position, L"top", TYPE_INTEGER);
    add_parameter(position, L"width", TYPE_INTEGER, PARAMETER_OPTIONAL);
    add_parameter(position, L"height", TYPE_INTEGER, PARAMETER_OPTIONAL);
}

void declare_canvas(Schema& parent)
{
    Schema& canvas = add_unique(parent, L"Canvas");
    add_parameter(canvas, L"left", TYPE_INTEGER);
    add_parameter(canvas, L"top", TYPE_INTEGER);
    add_parameter(canvas, L"zoom_factor", TYPE_UNSIGNED);
}

} // namespace

// Defined outside the unnamed namespaces, so other sources can attach the same "Locks" item to a
// node of their own.
void create_locks_schema(Schema& node)
{
    Schema& locks = add_unique(node, L"Locks");
    Schema& settings_lock = add_unique(locks, L"Settings");
    add_parameter(settings_lock, L"size", TYPE_BOOLEAN);
    add_parameter(settings_lock, L"variation", TYPE_BOOLEAN);
    Schema& lighting_lock = add_unique(locks, L"Lighting");
    for (const wchar_t* name : {L"elements", L"environment", L"brightness", L"saturation", L"height"})
        add_parameter(lighting_lock, name, TYPE_BOOLEAN);
    // Unlike the five locks above, these two may be absent: a lighting lock that lists just those
    // five still matches.
    add_parameter(lighting_lock, L"ambient_color", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
    add_parameter(lighting_lock, L"pbr_customheight", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
    Schema& control_lock = add_normal(add_unique(locks, L"Controls"), L"Control");
    add_parameter(control_lock, L"id", TYPE_ID);
    add_parameter(control_lock, L"lock", TYPE_BOOLEAN);
}

namespace
{

// Each call reads the registries anew and returns an independent tree, which the caller may extend
// without affecting the shared one.
std::unique_ptr<Schema> build_plain_filter_schema()
{
    auto root = std::make_unique<Schema>(L"Filter", ITEM_REQUIRED_UNIQUE);

    Schema& custom_classes = add_unique(*root, L"CustomClasses");
    for (const auto& [name, functions] : get_custom_component_class_registry().get_entries())
    {
        // Items here are named after the registered base class, and the custom class gives its own
        // name in the "name" parameter. That is the layout add_custom_class_component_schema
        // relies on.
        Schema& base = custom_classes.add_item(name, ITEM_NORMAL, 0, true);
        add_parameter(base, L"name", TYPE_ID);
        add_parameter(base, L"display_name", TYPE_STRING, PARAMETER_OPTIONAL);
        ConnectionPointRegistry::create_custom_class_schemas(base);
    }

    // The top level accepts every component class except the group result, while the components of
    // a group further down accept that one and leave out "Result" instead.
    declare_components(add_required(*root, L"Components"), L"MapGroupResult");

    Schema& group_name = add_normal(add_unique(*root, L"GroupNames"), L"Group");
    add_parameter(group_name, L"id", TYPE_ID);
    Schema& member = add_normal(add_required(group_name, L"Components"), L"Component");
    add_parameter(member, L"name", TYPE_ID);
    add_parameter(member, L"group_id", TYPE_ID);

    Schema& group = add_normal(add_unique(*root, L"Groups"), L"Group");
    add_parameter(group, L"id", TYPE_ID);
    declare_components(add_required(group, L"Components"), L"Result");

    // The item may be left out, but once present it needs all four values. "Seamless" is an
    // integer here, although the settings declare it as a boolean.
    Schema& overrides = add_unique(*root, L"SettingsOverride");
    add_value(overrides, L"Size", Utils::create_integer_value_schema);
    add_value(overrides, L"Variation", Utils::create_integer_value_schema);
    add_value(overrides, L"Seamless", Utils::create_integer_value_schema);
    add_value(overrides, L"ResultBlending", Utils::create_integer_value_schema);

    declare_settings(add_unique(*root, L"Settings"));

    Schema& presets = add_unique(*root, L"Presets");
    // A filter with presets must have exactly one default, while "Preset" may repeat; both go
    // through the same declaration, so their content cannot diverge.
    declare_preset(add_required(presets, L"DefaultPreset"));
    declare_preset(add_normal(presets, L"Preset"));

    create_locks_schema(*root);

    // Along with "Components", this is the only item that a filter must have directly below its
    // root.
    declare_information(add_required(*root, L"Information"));

    Schema& order = add_unique(*root, L"ControlsOrder");
    // Passes the mode explicitly to override the default of add_value, which would make the item
    // mandatory.
    add_value(order, L"Automatic", Utils::create_bool_value_schema, ITEM_UNIQUE);
    Schema& order_item = add_normal(add_unique(order, L"Items"), L"Item");
    add_parameter(order_item, L"id", TYPE_ID);
    add_parameter(order_item, L"order", TYPE_UNSIGNED);

    Schema& editor = add_unique(*root, L"FilterEditor");
    declare_editor_item(editor);
    Schema& editor_group = add_normal(add_unique(editor, L"Groups"), L"Group");
    add_parameter(editor_group, L"id", TYPE_ID);
    declare_editor_item(editor_group);
    declare_canvas(editor_group);
    add_value(editor, L"ThumbnailSize", Utils::create_integer_value_schema, ITEM_UNIQUE);
    declare_canvas(editor);
    // Not built with declare_canvas despite the same parameter names: zoom_factor is a signed
    // integer here and unsigned in a canvas.
    Schema& viewport = add_unique(editor, L"Viewport");
    add_parameter(viewport, L"left", TYPE_INTEGER);
    add_parameter(viewport, L"top", TYPE_INTEGER);
    add_parameter(viewport, L"zoom_factor", TYPE_INTEGER);
    Schema& lock_preview = add_unique(editor, L"LockPreview");
    add_value(lock_preview, L"Locked", Utils::create_bool_value_schema);
    Utils::create_id_name_schema(add_required(lock_preview, L"LockedComponent"));

    return root;
}

} // namespace

const Schema& get_filter_schema()
{
    static Zelk::Threading::Mutex mutex;
    // Built once and never freed: it is read until the process ends, and taking its thousands of items apart
    // at exit would only cost the program's end time.
    static const Schema* schema = nullptr;
    Zelk::Threading::Mutex::Guard guard(mutex);
    // The lock covers both test and build, so a second thread waits for the finished tree. If
    // building throws, the pointer stays null and the next call tries again. Component classes
    // registered after a successful build do not appear in it.
    if (schema == nullptr)
        schema = build_plain_filter_schema().release();
    return *schema;
}

std::unique_ptr<Schema> create_filter_schema(TheComponentDispatcher& dispatcher, const ComponentManager& manager)
{
    std::unique_ptr<Schema> root = build_plain_filter_schema();
    // Has to run before the loop, which takes each class's interface description from the
    // dispatcher.
    dispatcher.refresh_custom_class_interfaces(manager);

    Schema& components = root->get_item(L"Components");
    Schema* group_components = nullptr;
    // The plain tree declares "Groups", so the pointer is set here; the null test in the loop
    // serves a tree without groups.
    if (root->has_item(L"Groups"))
        group_components = &root->get_item(L"Groups").get_item(L"Group").get_item(L"Components");

    for (const auto& [class_name, definition] : dispatcher)
    {
        const std::wstring& base_name = definition.get_base_class_name();
        const auto base = get_custom_component_class_registry().find(base_name);
        // Any class whose base is not registered stops the whole build. The unique pointer then
        // frees the partly extended tree, and the caller receives no schema at all.
        if (!base || !base->create_component_schema)
            throw Zelk::StateError(
                Zelk::Strings::format(L"Missing definition for base class '%ls'.", base_name.c_str()));
        base->create_component_schema(class_name, components);
        Schema& item = components.get_item(class_name);
        dispatcher.get_interface_description(class_name).create_schema(item);
        // Comes last so that the group list receives the item with its interface parameters
        // already declared.
        if (group_components)
            group_components->add_item(item);
    }
    return root;
}

const Schema& get_information_schema()
{
    static Zelk::Threading::Mutex mutex;
    static std::unique_ptr<Schema> schema;
    Zelk::Threading::Mutex::Guard guard(mutex);
    if (!schema)
    {
        // Built in a local and moved into the static only when complete, so an exception cannot
        // leave a half-declared schema for later callers. Unlike the filter schema, this small one
        // is freed at exit.
        auto built = std::make_unique<Schema>(L"Information", ITEM_REQUIRED_UNIQUE);
        declare_information(*built);
        schema = std::move(built);
    }
    return *schema;
}

}
