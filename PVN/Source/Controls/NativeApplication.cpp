/*
 * Creates the toolkit's application object and the delegate beside it, and keeps the argument
 * storage that the toolkit refers to. The constructor fills that storage first, then makes and
 * names the application, applies the look and makes the delegate; the destructor takes the
 * delegate down first.
 */
#include "Controls/NativeApplication.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSApplication_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QApplication>
#include <QString>

#include <vector>

namespace Controls
{

struct NativeApplication::Data
{
    // The toolkit keeps references to the argument count and vector for the application's life.
    int argument_count = 1;
    // Declared before the application, so that reverse destruction frees the text and the vector
    // after it.
    std::string program;
    std::vector<char*> arguments;
    std::unique_ptr<QApplication> application;
    // Made after the application object and gone before it.
    std::unique_ptr<Zelk::ZelkApplicationDelegate> delegate;
};

NativeApplication::NativeApplication(const std::string& program_name, const std::wstring& display_name,
                                     const std::string& desktop_file_name)
    : m_data(std::make_unique<Data>())
{
    m_data->program = program_name;
    // The first entry points into m_data->program, which must not change from here on; the closing
    // null is not part of the count of 1.
    m_data->arguments = {m_data->program.data(), nullptr};
    m_data->application = std::make_unique<QApplication>(m_data->argument_count, m_data->arguments.data());
    QApplication::setApplicationName(QString::fromStdString(Zelk::Strings::to_utf8(display_name)));
    QGuiApplication::setDesktopFileName(QString::fromStdString(desktop_file_name));
    Zelk::QtPlatform::apply_application_look(*m_data->application);
    m_data->delegate = std::make_unique<Zelk::ZelkApplicationDelegate>();
}

NativeApplication::~NativeApplication()
{
    m_data->delegate.reset();
}

void NativeApplication::finish_launching()
{
    if (!m_data->delegate->is_application_initialized())
        m_data->delegate->application_did_finish_launching();
}

void NativeApplication::terminate()
{
    Zelk::NSApplication_Wrapper::instance().terminate();
}

bool NativeApplication::exists()
{
    return QCoreApplication::instance() != nullptr;
}

} // namespace Controls
