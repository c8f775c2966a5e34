#include "PVNLib/Rendering/FailedRenderDump.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Version.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/FilterFileSchema.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/RenderingContext.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

using namespace Serialization;

namespace
{

const wchar_t* flag(bool value)
{
    return value ? L"true" : L"false";
}

// The current state captured as a preset (controls, lighting, settings, preview image), stored as the filter's
// default preset.
void add_default_preset(RenderingContext& context, DataItem& filter)
{
    Preset preset;
    context.store_to_preset(preset);
    preset.store(filter.add_unique_item(L"Presets").add_unique_item(L"DefaultPreset"));
}

// The name of a component, or of its samplable source; "<invalid pointer>" when it cannot be read.
std::wstring component_name(const RenderableComponent* component, bool samplable_source)
{
    if (component == nullptr)
        return L"<unspecified>";
    try
    {
        if (samplable_source)
        {
            const RenderableComponent* source = component->get_samplable_source();
            if (source == nullptr)
                return L"<invalid pointer>";
            return source->get_name();
        }
        return component->get_name();
    }
    catch (...)
    {
        return L"<invalid pointer>";
    }
}

} // namespace

std::wstring build_filter_dump(RenderingContext& context)
{
    ComponentManager& manager = context.get_component_manager();
    DataItem filter(L"Filter");
    manager.save(filter);

    DataItem& information = filter.add_unique_item(L"Information");
    information.add_parameter(TYPE_ID, L"author").set_id(L"BugReport");
    information.add_parameter(TYPE_STRING, L"name").set_string(Zelk::LocalizedString());
    const Version& version = get_application_version();
    information.add_parameter(TYPE_UNSIGNED, L"major_version").set_unsigned(static_cast<uint32_t>(version.get_major()));
    information.add_parameter(TYPE_UNSIGNED, L"minor_version").set_unsigned(static_cast<uint32_t>(version.get_minor()));

    TheComponentDispatcher& dispatcher = manager.get_component_dispatcher();
    std::unique_ptr<Schema> schema = create_filter_schema(dispatcher, manager);
    dispatcher.save_custom_classes(filter, manager);
    add_default_preset(context, filter);

    XMLSerializer serializer(*schema);
    Zelk::IO::MemoryStream stream;
    Zelk::IO::StreamCloser closer(stream);
    serializer.write(stream, filter);
    std::string text(reinterpret_cast<const char*>(stream.get_data()), static_cast<std::size_t>(stream.get_size()));
    closer.close();
    return Zelk::Strings::from_utf8(text);
}

std::wstring build_failed_rendering_dump(RenderingContext& context, const RenderingStorage& storage,
                                         const RenderingStorage::QueueItem& item)
{
    std::wstring text = Zelk::Strings::format(L"[TimeStamp: %.0f]", Zelk::OS::get_time());
    text += Zelk::Strings::format(L"\n[PVNLib::RenderingManager] Failed filter dump:\n%ls\n\n",
                                  build_filter_dump(context).c_str());

    const RenderingSettings& settings = context.get_renderer().get_effective_settings();
    text += L"[PVNLib::RenderingManager] Rendering settings dump:\n";
    text += Zelk::Strings::format(
        L"Size: %g\nSeed: %u\nSeamless: %ls\nOptimize blur radius: %ls\nSupersample explicit inputs: %ls\nOutput "
        L"size: %ix%i\nSampling rate: %g\nSupersampling kernel: %i\nJitter: %g\nBruteforce: %ls\nHigh precision "
        L"bitmap: %ls\nBlend with original image: %ls\n\n",
        settings.size, static_cast<uint32_t>(settings.variation), flag(settings.seamless),
        flag(settings.optimize_blurs), flag(settings.supersample_explicit_inputs), settings.output_width,
        settings.output_height, settings.sampling_rate, static_cast<int32_t>(settings.supersampling_kernel),
        settings.jitter_amount, flag(settings.full_antialiasing), flag(settings.high_precision_bitmap),
        flag(settings.result_blending));

    text += Zelk::Strings::format(L"[PVNLib::RenderingManager] Rendering storage: %ls\n\n",
                                  Zelk::describe_object(&storage).c_str());
    text += L"[PVNLib::RenderingManager] Failed rendering block dump:\n";
    text += Zelk::Strings::format(L"Block origin: %i;%i\n", item.origin_x, item.origin_y);
    text += L"Root component: " + component_name(item.source, false) + L"\n";
    text += L"Sampling source component: " + component_name(item.source, true) + L"\n";
    text += Zelk::Strings::format(L"Progressive pass: %d\n", item.pass);
    text += L"\n";
    return text;
}

void dump_failed_rendering(RenderingContext& context, const RenderingStorage& storage,
                           const RenderingStorage::QueueItem& item)
{
    Zelk::Kernel::log_message(build_failed_rendering_dump(context, storage, item));
}

} // namespace PVNLib
