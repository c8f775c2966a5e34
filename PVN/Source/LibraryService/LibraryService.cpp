#include "LibraryService/LibraryService.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <signal.h>

#include <atomic>
#include <mutex>

// The namespace table that the gSOAP runtime looks up by name; defined once, here.
#include "FilterLibService.nsmap"

namespace LibraryService
{

const char* service_namespace()
{
    return PARVANE_LIBRARY_NAMESPACE;
}

const char* default_library_url()
{
    return PARVANE_LIBRARY_URL;
}

std::string soap_action(const char* operation)
{
    return std::string(PARVANE_LIBRARY_NAMESPACE) + operation;
}

void apply_message_limits(struct soap* soap)
{
    soap->recv_maxlength = MAX_MESSAGE_BYTES;
    soap->maxlength = 0;
    soap->maxoccurs = MAX_ARRAY_ITEMS;
}

namespace
{

using ConnectFunction = SOAP_SOCKET (*)(struct soap*, const char*, const char*, int);

// The runtime's own connect function, which the host-checking wrapper below calls.
std::atomic<ConnectFunction> g_runtime_connect{nullptr};

// Binds the TLS context's verification to the host of this connection, then connects.
SOAP_SOCKET connect_checking_host(struct soap* soap, const char* endpoint, const char* host, int port)
{
    if (check_host_of_connection(soap, host) != SOAP_OK)
        return SOAP_INVALID_SOCKET;
    return g_runtime_connect.load()(soap, endpoint, host, port);
}

} // namespace

int check_host_of_connection(struct soap* soap, const char* host)
{
    if (soap->ctx && host && *host)
    {
        X509_VERIFY_PARAM* param = SSL_CTX_get0_param(soap->ctx);
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        const bool set =
            is_ip_address(host)
                ? X509_VERIFY_PARAM_set1_host(param, nullptr, 0) == 1 && X509_VERIFY_PARAM_set1_ip_asc(param, host) == 1
                : X509_VERIFY_PARAM_set1_ip(param, nullptr, 0) == 1 && X509_VERIFY_PARAM_set1_host(param, host, 0) == 1;
        if (!set)
            return soap_set_sender_error(soap, "TLS host check", "The host name cannot be checked.", SOAP_SSL_ERROR);
    }
    return SOAP_OK;
}

bool is_ip_address(const char* host)
{
    unsigned char address[16];
    return inet_pton(AF_INET, host, address) == 1 || inet_pton(AF_INET6, host, address) == 1;
}

void ignore_broken_pipe_signal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current
        {
        };
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        {
            struct sigaction ignore
            {
            };
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGPIPE, &ignore, nullptr);
        }
    });
}

int set_up_tls_client(struct soap* soap, const char* ca_file)
{
    ignore_broken_pipe_signal();
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        soap_ssl_init();
        struct soap fresh;
        soap_init(&fresh);
        g_runtime_connect = fresh.fopen;
        soap_done(&fresh);
    });

    unsigned short flags = SOAP_SSL_REQUIRE_SERVER_AUTHENTICATION | SOAP_TLSv1_2 | SOAP_TLSv1_3;
    if (ca_file)
        flags |= SOAP_SSL_NO_DEFAULT_CA_PATH;
    if (soap_ssl_client_context(soap, flags, nullptr, nullptr, ca_file, nullptr, nullptr))
        return soap->error;
    if (!soap->ctx || SSL_CTX_set_min_proto_version(soap->ctx, TLS1_2_VERSION) != 1)
        return soap_set_sender_error(soap, "TLS set-up", "TLS 1.2 cannot be required.", SOAP_SSL_ERROR);

    soap->fopen = &connect_checking_host;
    return SOAP_OK;
}

} // namespace LibraryService
