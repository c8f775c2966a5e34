// Runs the TLS test service of the online filter library on its own, so that a session can start it beside
// `parvane`: it prints the service's address and the file of its certificate authority (for SSL_CERT_FILE),
// answers the handshake with the program's version (or a newer one), knows one user account, and serves its
// in-memory library until standard input closes or it is asked to stop.
//   pvn-library-service [--newer-program] [--account LOGIN:PASSWORD]
#include "support/LibraryService/TestLibraryService.h"

#include "PVNLib/Core/Version.h"

#include "Zelk_Core/Strings.h"

#include <csignal>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

namespace
{

volatile std::sig_atomic_t g_stop = 0;

void on_signal(int)
{
    g_stop = 1;
}

int usage()
{
    std::cerr << "usage: pvn-library-service [--newer-program] [--account LOGIN:PASSWORD]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool newer_program = false;
    std::wstring login = L"tester";
    std::wstring password = L"secret";
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--newer-program")
            newer_program = true;
        else if (argument == "--account" && i + 1 < argc)
        {
            const std::string account = argv[++i];
            const std::size_t colon = account.find(':');
            if (colon == std::string::npos || colon == 0)
                return usage();
            login = Zelk::Strings::from_utf8(account.substr(0, colon));
            password = Zelk::Strings::from_utf8(account.substr(colon + 1));
        }
        else
            return usage();
    }

    LibraryServiceTest::TestCertificates certificates;
    LibraryServiceTest::TestLibraryService service(certificates);
    const PVNLib::Version& program = PVNLib::get_application_version();
    const int major = program.get_major() + (newer_program ? 1 : 0);
    const int minor = newer_program ? 0 : program.get_minor();
    service.answer<_ns1__GetServiceVersionEx, _ns1__GetServiceVersionExResponse>(
        "GetServiceVersionEx", [major, minor](struct soap*, const auto&, auto& response) {
            response.GetServiceVersionExResult = true;
            response.major = major;
            response.minor = minor;
        });
    // Only the one account is known; it has no earlier submissions.
    service.answer<_ns1__GetUserFilters, _ns1__GetUserFiltersResponse>(
        "GetUserFilters", [login, password](struct soap* soap, const auto& request, auto& response) {
            if (request.login != login || request.passwd != password)
            {
                response.GetUserFiltersResult = ns1__UserFiltersResult__UnknownUser;
                return;
            }
            response.GetUserFiltersResult = ns1__UserFiltersResult__Ok;
            response.filters = soap_new_ns1__ArrayOfUserFilterInfo(soap);
        });

    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    std::cout << "URL " << service.url() << "\nCA " << certificates.ca_file() << std::endl;

    // Standard input closing (the session's end) stops the service too.
    char buffer[256];
    while (g_stop == 0)
    {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count == 0 || (count < 0 && errno != EINTR))
            break;
    }
    return 0;
}
