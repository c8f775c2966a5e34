// Certificates made when a test fixture starts: a test CA and server certificates signed by it
// (or, on demand, by a stranger CA, expired, or for another host), written as PEM files in a
// scratch folder that is removed with the object.
#pragma once

#include <string>

namespace LibraryServiceTest
{

enum class ServerCertificate
{
    Good,           // signed by the test CA for localhost and 127.0.0.1, valid now
    Expired,        // as Good, but expired yesterday
    OtherHost,      // signed by the test CA for "other.invalid" only
    UnknownIssuer,  // for localhost and 127.0.0.1, signed by a CA the client does not trust
    PartialWildcard // signed by the test CA for "l*host" only, a name that a strict check never matches
};

class TestCertificates
{
public:
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // The test CA's certificate, the only one that the client trusts.
    const std::string& ca_file() const { return m_ca_file; }
    // A PEM file with the server's private key followed by its certificate.
    const std::string& server_key_file(ServerCertificate kind) const;

private:
    std::string m_folder;
    std::string m_ca_file;
    std::string m_server_files[5];
};

} // namespace LibraryServiceTest
