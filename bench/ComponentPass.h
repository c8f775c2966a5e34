// A render pass for component benchmarks: a component manager over the real registry, components created by
// class name, then prepared, initialised and bound to this thread for sampling through the per-thread cache.
#pragma once

#include "PVNLib/ComponentDefaults.h"
#include "PVNLib/ComponentDispatcher.h"
#include "PVNLib/ComponentManager.h"
#include "PVNLib/ConnectionPoint.h"
#include "PVNLib/FilterComponent.h"
#include "PVNLib/Renderer.h"
#include "PVNLib/SamplableComponent.h"

#include <memory>
#include <string>
#include <vector>

class ComponentPass
{
public:
    ComponentPass()
    {
        PVNLib::ComponentDefaults::install_instance(
            std::make_unique<PVNLib::ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        manager = std::make_unique<PVNLib::ComponentManager>(dispatcher);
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

    // A component of the class (a map or a curve as T).
    template <class T>
    T& create(const wchar_t* class_name)
    {
        auto* component = dynamic_cast<T*>(manager->create_component(class_name, L"c" + std::to_wstring(++count)));
        created.push_back(component);
        return *component;
    }

    void connect(PVNLib::RenderableComponent& consumer, const wchar_t* input, PVNLib::RenderableComponent& source)
    {
        consumer.get_interface().get_connection_point(input)->connect(&source);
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

    PVNLib::TheComponentDispatcher dispatcher;
    std::unique_ptr<PVNLib::ComponentManager> manager;
    PVNLib::Renderer renderer{nullptr, nullptr, nullptr, nullptr};
    std::vector<PVNLib::SamplableComponent*> created;
    std::unique_ptr<PVNLib::Renderer::ThreadSamplingScope> scope;
    int count = 0;
};
