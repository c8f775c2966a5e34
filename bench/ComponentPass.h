// A render pass over components made by class name, for the benchmarks that sample components as their
// consumers do: a manager over the real registry (curve points keep their built-in "Linear"), the
// components prepared and initialised, and this thread bound for sampling.
#pragma once

#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/SamplableComponent.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Core/Serialization.h"

#include <memory>
#include <string>
#include <vector>

namespace ParvaneBench
{

class ComponentPass
{
public:
    ComponentPass()
    {
        PVNLib::ComponentDefaults::install_instance(
            std::make_unique<PVNLib::ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        presets.add_unique_item(L"Index");
        manager = std::make_unique<PVNLib::ComponentManager>(dispatcher, &presets);
    }
    ~ComponentPass()
    {
        if (scope)
            scope->close();
        scope.reset();
        renderer.release();
        manager->release();
        manager.reset();
        dispatcher.release();
        PVNLib::ComponentDefaults::remove_instance();
    }

    // A component of the class (a map or a curve, by T).
    template <class T>
    T& create(const wchar_t* class_name)
    {
        auto* component =
            dynamic_cast<T*>(manager->create_component(class_name, L"component " + std::to_wstring(++count)));
        created.push_back(component);
        return *component;
    }

    PVNLib::ConnectionPoint& point(PVNLib::RenderableComponent& component, const wchar_t* input)
    {
        return *component.get_interface().get_connection_point(input);
    }

    void connect(PVNLib::RenderableComponent& consumer, const wchar_t* input, PVNLib::RenderableComponent& source)
    {
        point(consumer, input).connect(&source);
    }

    void start()
    {
        std::vector<PVNLib::SamplableComponent*> components;
        for (PVNLib::SamplableComponent* component : created)
            component->collect_samplable_components(components);
        for (PVNLib::SamplableComponent* component : components)
            component->prepare(renderer);
        for (PVNLib::SamplableComponent* component : components)
            component->initialize(renderer, {});
        scope = std::make_unique<PVNLib::Renderer::ThreadSamplingScope>(renderer, components);
    }

    PVNLib::Serialization::DataItem presets{L"CurvePresets"};
    PVNLib::TheComponentDispatcher dispatcher;
    std::unique_ptr<PVNLib::ComponentManager> manager;
    PVNLib::Renderer renderer{nullptr, nullptr, nullptr, nullptr};
    std::vector<PVNLib::SamplableComponent*> created;
    std::unique_ptr<PVNLib::Renderer::ThreadSamplingScope> scope;
    int count = 0;
};

} // namespace ParvaneBench
