// What the program does around its application object, from process start to process end. The start raises
// the open-files limit, sends the log to the user's cache folder, clears what an interrupted restore left,
// answers ".SFR" (registration with the desktop) and "delay_start", hands the files and links of a second start
// to the running instance, and builds the application object. The end, after the application object is gone,
// swaps a restored data folder in and starts the program again, or shows a downloaded update to the user.
#pragma once

#include "Zelk_Core/Object.h"

#include <functional>
#include <memory>
#include <string>

namespace Controls
{
class NativeApplication;
}

namespace PVN
{

class ApplicationServicesAdapter;
class LocalApplication;

class ProgramStart : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // The whole start; on failure the half-started program is released and the failure passes on. Once the
    // native application exists, install_message_boxes installs what shows the process's message boxes.
    explicit ProgramStart(std::function<void()> install_message_boxes);
    ~ProgramStart() override;
    // The application object's shut-down; its failure is rethrown after the object's own release.
    void release() override;
    // Destroys the application object, then completes a restore (and starts the program again) or shows a
    // downloaded update. Never throws.
    void dispose() override;

    // Runs the application until it ends; nothing when the start ended early.
    void process();
    bool has_application() const { return static_cast<bool>(m_application); }

private:
    void start();
    void start_native_application();
    void finish();

    std::function<void()> m_install_message_boxes;
    std::unique_ptr<Controls::NativeApplication> m_native_application;
    std::unique_ptr<ApplicationServicesAdapter> m_services;
    std::unique_ptr<LocalApplication> m_application;
};

} // namespace PVN
