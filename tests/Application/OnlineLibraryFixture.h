// The application object without interface whose filter library talks to the TLS test service of the online
// library on this machine: the service's address reaches the library through the preferences, as a debug
// library address does, and the client trusts the test's certificate authority. Nothing leaves the machine.
#pragma once

#include "Application/Services/FilterStorageVisual.h"

#include "Application/DialogTestSupport.h"
#include "support/LibraryService/TestLibraryService.h"

#include "PVNLib/Online/DownloadStorage.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace ParvaneApplicationTest
{

class OnlineLibraryFixture : public ApplicationFixture
{
protected:
    static void SetUpTestSuite() { s_certificates = std::make_unique<LibraryServiceTest::TestCertificates>(); }
    static void TearDownTestSuite() { s_certificates.reset(); }

    void SetUp() override
    {
        service = std::make_unique<LibraryServiceTest::TestLibraryService>(*s_certificates);
        std::filesystem::create_directories(home.data_folder());
        std::ofstream(home.data_folder() / "Preferences.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Preferences>\r\n\t<Debug>\r\n"
            << "\t\t<UseDebugLibrary value=\"" << service->url() << "\"/>\r\n\t</Debug>\r\n</Preferences>\r\n";
        ApplicationFixture::SetUp();
    }
    void TearDown() override
    {
        watchdog.reset();
        ApplicationFixture::TearDown();
        service.reset();
    }

    // The application's library, made now, trusting the test service.
    PVN::FilterStorageVisual& open_library()
    {
        PVN::FilterStorageVisual& visual = application->open_filter_library();
        visual.get_download_storage().get_client().set_certificate_authorities(s_certificates->ca_file());
        return visual;
    }

    // Closes the modal window running after the time, so that a window waiting for an answer that never comes
    // fails its test instead of stopping the run.
    void close_running_window_after(int milliseconds)
    {
        Zelk::OS::Environment* environment = &application->get_environment();
        watchdog = std::make_unique<QTimer>();
        watchdog->setSingleShot(true);
        QObject::connect(watchdog.get(), &QTimer::timeout, [environment] {
            ADD_FAILURE() << "a window waited too long";
            if (Controls::Form* form = Controls::Form::get_running_form(*environment))
                close_box(*form);
        });
        watchdog->start(milliseconds);
    }

    inline static std::unique_ptr<LibraryServiceTest::TestCertificates> s_certificates;
    std::unique_ptr<LibraryServiceTest::TestLibraryService> service;
    std::unique_ptr<QTimer> watchdog;
};

} // namespace ParvaneApplicationTest
