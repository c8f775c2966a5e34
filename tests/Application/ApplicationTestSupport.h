// A home of its own for the application's tests: a temporary HOME with its XDG folders and temporary folder,
// and the programs' folder of the build as the installation, so that the real application object can be built
// without touching the user's files or a shared path.
#pragma once

#include "Application/Startup/LocalApplication.h"

#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace ParvaneApplicationTest
{

// Sets the variables for its life and restores them afterwards.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "parvane-home-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_root = pattern;
        set("HOME", m_root);
        set("XDG_DATA_HOME", m_root / ".local/share");
        set("XDG_CACHE_HOME", m_root / ".cache");
        set("XDG_CONFIG_HOME", m_root / ".config");
        set("TMPDIR", m_root / "tmp");
        set("PARVANE_PREFIX", PARVANE_PROGRAM_DIR);
        std::filesystem::create_directories(m_root / "tmp");
    }
    ~TemporaryHome()
    {
        for (const auto& [name, value] : m_saved)
        {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path data_folder() const { return m_root / ".local/share/Parvane 10"; }
    std::filesystem::path temporary_folder() const { return m_root / "tmp"; }

private:
    void set(const char* name, const std::filesystem::path& value)
    {
        const char* old = std::getenv(name);
        if (m_saved.count(name) == 0)
            m_saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        ::setenv(name, value.c_str(), 1);
    }

    std::filesystem::path m_root;
    std::map<std::string, std::optional<std::string>> m_saved;
};

// One pass of the environment on this thread: the events posted so far are dispatched.
class StopTask : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    StopTask() = default;
    StopTask(const StopTask&) : Zelk::OS::Task(), Zelk::Features::NonAssignable() {}
    bool equals(const Zelk::OS::Task& other) const override { return dynamic_cast<const StopTask*>(&other) != nullptr; }
    bool process(Zelk::OS::Environment& environment) override
    {
        environment.remove_task(*this);
        environment.stop();
        return true;
    }
    StopTask* clone() const override { return new StopTask(*this); }
};

inline void dispatch_posted_events(Zelk::OS::Environment& environment)
{
    environment.add_task(StopTask(), L"stop_after_pass");
    environment.run();
}

inline std::wstring wide(const std::filesystem::path& path)
{
    return Zelk::Strings::from_utf8(path.string());
}

// The application object without interface over a temporary home, released at the end.
class ApplicationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application = std::make_unique<PVN::LocalApplication>(PVN::LocalApplication::Interface::none);
    }
    void TearDown() override
    {
        if (application && application->get_release_count() == 0)
            application->release();
        application.reset();
    }

    TemporaryHome home;
    std::unique_ptr<PVN::LocalApplication> application;
};

// The text a rich-text control shows: its runs and links in order, each break as a line feed.
inline std::wstring shown_text(const Controls::ScriptBasedControl& control)
{
    std::wstring text;
    for (const Controls::ScriptItem& item : control.get_items())
        text += item.m_is_break ? std::wstring(L"\n") : item.m_text;
    return text;
}

} // namespace ParvaneApplicationTest
