// The program object of a program whose work is one object of its own class: that object is created with the
// program object, run by `process`, released with it and deleted at its disposal. The class is built without
// arguments and has `release` and `run`. Used once, at global scope, in the program's own source:
//   ZELK_DEFINE_APPLICATION_OF(PVN_CmdRenderer::LocalApplication)
#pragma once

#include "Zelk_Core/Application.h"
#include "Zelk_Core/Exception.h"

#define ZELK_DEFINE_APPLICATION_OF(Type)                      \
    struct Zelk::Core::Application::Data                      \
    {                                                         \
        Type* object = nullptr;                               \
    };                                                        \
    Zelk::Core::Application::Application() : m_data(new Data) \
    {                                                         \
        try                                                   \
        {                                                     \
            m_data->object = new Type();                      \
        }                                                     \
        catch (...)                                           \
        {                                                     \
            delete m_data;                                    \
            m_data = nullptr;                                 \
            throw;                                            \
        }                                                     \
    }                                                         \
    Zelk::Core::Application::~Application()                   \
    {                                                         \
        prepare_destruction();                                \
    }                                                         \
    void Zelk::Core::Application::release()                   \
    {                                                         \
        Zelk::DeferredException deferred;                     \
        if (m_data != nullptr && m_data->object != nullptr)   \
            deferred.run([&] { m_data->object->release(); }); \
        Zelk::Object::release();                              \
        deferred.raise_if_any();                              \
    }                                                         \
    void Zelk::Core::Application::dispose()                   \
    {                                                         \
        if (m_data != nullptr)                                \
        {                                                     \
            delete m_data->object;                            \
            delete m_data;                                    \
            m_data = nullptr;                                 \
        }                                                     \
    }                                                         \
    void Zelk::Core::Application::process()                   \
    {                                                         \
        if (m_data != nullptr && m_data->object != nullptr)   \
            m_data->object->run();                            \
    }                                                         \
    static_assert(true, "")
