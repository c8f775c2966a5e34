/*
 * Makes fresh EC keys and X.509 certificates with OpenSSL and stores them as PEM files in a new
 * temporary folder, which the destructor deletes. The constructor does all the work in a fixed
 * order: each CA comes before the certificates it signs, because its name and key go into them.
 * Five server certificates then follow from a table whose row order is also the index used by
 * server_key_file(). A failed check throws, so a constructed object has its full set of files.
 */
#include "TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace LibraryServiceTest
{
namespace
{

struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

Key make_key()
{
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    return key;
}

// The value uses OpenSSL's configuration text syntax, so "critical," in front marks the extension
// as critical. The context names subject and issuer for values computed from a certificate, such
// as "hash".
void add_extension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(extension);
}

// A certificate for the key, signed by the issuer (itself when issuer is null).
Certificate make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key,
                             const char* alt_names, long not_before_days, long not_after_days)
{
    // Shared by all calls, so no two certificates made in one process have the same serial number.
    static long serial = 1;
    Certificate certificate(X509_new());
    check(certificate != nullptr, "certificate");
    X509* c = certificate.get();
    // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial++);
    // Both ends are offsets from now, in days: -3 and -1 give a certificate that ran out 86400
    // seconds ago.
    X509_gmtime_adj(X509_getm_notBefore(c), not_before_days * 86400);
    X509_gmtime_adj(X509_getm_notAfter(c), not_after_days * 86400);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                               0);
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : c;
    // Alternative names mark a server certificate; null makes a CA that may sign others.
    if (alt_names)
    {
        add_extension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(c, signer, NID_subject_alt_name, alt_names);
        add_extension(c, signer, NID_ext_key_usage, "serverAuth");
    }
    else
    {
        add_extension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Hashes the public key, which must therefore be set by now.
    add_extension(c, signer, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers every field and extension above.
    check(X509_sign(c, issuer_key ? issuer_key : key, EVP_sha256()) > 0, "signature");
    return certificate;
}

void write_pem(const std::string& path, EVP_PKEY* key, X509* certificate)
{
    FILE* file = std::fopen(path.c_str(), "w");
    check(file != nullptr, "file");
    bool ok = true;
    if (key)
        ok = PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    ok = ok && PEM_write_X509(file, certificate) == 1;
    // Closing comes first in the expression so that it happens even after a failed write; it also
    // flushes, so its result counts.
    ok = std::fclose(file) == 0 && ok;
    check(ok, "PEM file");
}

} // namespace

TestCertificates::TestCertificates()
{
    // mkdtemp overwrites the X's in place, hence the writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "pvn-tls-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr, "folder");
    m_folder = pattern;

    Key ca_key = make_key();
    Certificate ca = make_certificate(ca_key.get(), "Parvane Test CA", nullptr, nullptr, nullptr, -1, 2);
    m_ca_file = m_folder + "/ca.pem";
    write_pem(m_ca_file, nullptr, ca.get());

    // This CA is never written to a file, so a client given only ca_file() cannot know it.
    Key stranger_key = make_key();
    Certificate stranger = make_certificate(stranger_key.get(), "Stranger CA", nullptr, nullptr, nullptr, -1, 2);

    const char* local = "DNS:localhost,IP:127.0.0.1";
    struct Kind
    {
        const char* file;
        X509* issuer;
        EVP_PKEY* issuer_key;
        const char* alt_names;
        long not_before_days;
        long not_after_days;
    };
    // Rows must keep the order of ServerCertificate: Expired has the value 1 and so selects
    // expired.pem.
    const Kind kinds[5] = {{"good.pem", ca.get(), ca_key.get(), local, -1, 2},
                           {"expired.pem", ca.get(), ca_key.get(), local, -3, -1},
                           {"other-host.pem", ca.get(), ca_key.get(), "DNS:other.invalid", -1, 2},
                           {"unknown-issuer.pem", stranger.get(), stranger_key.get(), local, -1, 2},
                           {"partial-wildcard.pem", ca.get(), ca_key.get(), "DNS:l*host", -1, 2}};
    for (int i = 0; i < 5; ++i)
    {
        Key key = make_key();
        // The common name is localhost in all five; only the alternative names make a host
        // mismatch.
        Certificate certificate =
            make_certificate(key.get(), "localhost", kinds[i].issuer, kinds[i].issuer_key, kinds[i].alt_names,
                             kinds[i].not_before_days, kinds[i].not_after_days);
        m_server_files[i] = m_folder + "/" + kinds[i].file;
        write_pem(m_server_files[i], key.get(), certificate.get());
    }
}

TestCertificates::~TestCertificates()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

const std::string& TestCertificates::server_key_file(ServerCertificate kind) const
{
    return m_server_files[static_cast<int>(kind)];
}

} // namespace LibraryServiceTest
