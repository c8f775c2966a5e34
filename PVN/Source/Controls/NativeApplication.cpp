#include "Controls/NativeApplication.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QApplication>
#include <QString>

#include <vector>

namespace Controls {

struct NativeApplication::Data
{
    // The toolkit keeps references to the argument count and vector for the application's life.
    int argument_count = 1;
    std::string program;
    std::vector<char*> arguments;
    std::unique_ptr<QApplication> application;
};

NativeApplication::NativeApplication(const std::string& program_name, const std::wstring& display_name,
                                     const std::string& desktop_file_name)
    : m_data(std::make_unique<Data>())
{
    m_data->program = program_name;
    m_data->arguments = {m_data->program.data(), nullptr};
    m_data->application = std::make_unique<QApplication>(m_data->argument_count, m_data->arguments.data());
    QApplication::setApplicationName(QString::fromStdString(Zelk::Strings::to_utf8(display_name)));
    QGuiApplication::setDesktopFileName(QString::fromStdString(desktop_file_name));
    Zelk::QtPlatform::apply_application_look(*m_data->application);
}

NativeApplication::~NativeApplication() = default;

bool NativeApplication::exists()
{
    return QCoreApplication::instance() != nullptr;
}

}  // namespace Controls
