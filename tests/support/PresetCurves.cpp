#include "PresetCurves.h"

#include "PVNLib/Graph/ComponentDefaults.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cstdio>

using namespace PVNLib;

namespace ParvaneTest
{

PresetCurves::PresetCurves(const Serialization::DataItem& presets)
{
    if (!ComponentDefaults::has_instance())
    {
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L""));
        m_installed_defaults = true;
    }
    m_manager = std::make_unique<ComponentManager>(m_dispatcher, &presets);
}

PresetCurves::~PresetCurves()
{
    try
    {
        finish();
    }
    catch (const Zelk::Exception& error)
    {
        std::fprintf(stderr, "Releasing the preset curves failed: %ls\n", error.get_message().c_str());
    }
}

void PresetCurves::start(const std::vector<std::wstring>& names)
{
    std::vector<SamplableComponent*> components;
    for (const std::wstring& name : names)
    {
        SamplableComponent* preset = m_manager->get_curve_preset(name);
        m_names.push_back(name);
        auto* curve = dynamic_cast<Curve*>(preset);
        if (curve == nullptr)
            throw Zelk::StateError(Zelk::Strings::format(L"Curve preset '%ls' is not a curve.", name.c_str()));
        m_curves.push_back(curve);
        curve->collect_samplable_components(components);
    }
    for (SamplableComponent* component : components)
        component->prepare(m_renderer);
    for (SamplableComponent* component : components)
        component->initialize(m_renderer, {});
    m_scope = std::make_unique<Renderer::ThreadSamplingScope>(m_renderer, components);
}

double PresetCurves::sample(std::size_t index, double t)
{
    SampleRecord record;
    record.t = t;
    m_curves.at(index)->sample_cached(record, m_scope->get_context(), nullptr, 0);
    return record.value;
}

void PresetCurves::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    Zelk::DeferredException deferred;
    if (m_scope)
        deferred.run([&] { m_scope->close(); });
    m_scope.reset();
    for (const std::wstring& name : m_names)
        deferred.run([&] { m_manager->unreference_curve_preset(name); });
    deferred.run([&] { m_manager->release(); });
    deferred.run([&] { m_dispatcher.release(); });
    deferred.run([&] { m_renderer.release(); });
    if (m_installed_defaults)
        ComponentDefaults::remove_instance();
    deferred.raise_if_any();
}

} // namespace ParvaneTest
