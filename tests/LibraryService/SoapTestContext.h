// A gSOAP context for tests of the library web service bindings: elements are written to and read
// from strings, with the namespace declarations that a message would carry.
#pragma once

#include "LibraryService/LibraryService.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace LibraryServiceTest
{

class SoapContext
{
public:
    explicit SoapContext(soap_mode mode = SOAP_IO_DEFAULT) : m_soap(soap_new1(mode))
    {
        LibraryService::apply_message_limits(m_soap);
    }
    ~SoapContext()
    {
        soap_destroy(m_soap);
        soap_end(m_soap);
        soap_free(m_soap);
    }
    SoapContext(const SoapContext&) = delete;
    SoapContext& operator=(const SoapContext&) = delete;

    struct soap* get() const { return m_soap; }
    operator struct soap *() const { return m_soap; }

private:
    struct soap* m_soap;
};

// The text without the XML declaration and without namespace declarations.
inline std::string without_declarations(std::string text)
{
    if (text.rfind("<?xml", 0) == 0)
    {
        std::size_t end = text.find("?>");
        end = end == std::string::npos ? text.size() : end + 2;
        while (end < text.size() && (text[end] == '\n' || text[end] == '\r' || text[end] == ' '))
            ++end;
        text.erase(0, end);
    }
    for (std::size_t at; (at = text.find(" xmlns:")) != std::string::npos;)
    {
        const std::size_t open = text.find('"', at);
        const std::size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        if (close == std::string::npos)
            break;
        text.erase(at, close + 1 - at);
    }
    return text;
}

// The element's text as written by its put operation, without the XML declaration and the
// namespace declarations on the root.
template <class T>
std::string write_element(struct soap* soap, const T& object, const char* tag = nullptr)
{
    std::ostringstream out;
    soap->os = &out;
    soap_begin_send(soap);
    object.soap_serialize(soap);
    const int put = object.soap_put(soap, tag, nullptr);
    const int end = soap_end_send(soap);
    soap->os = nullptr;
    EXPECT_EQ(put, SOAP_OK);
    EXPECT_EQ(end, SOAP_OK);
    return without_declarations(out.str());
}

// Gives the root element of a fragment the declarations of the service's namespaces.
inline std::string with_namespaces(const std::string& fragment)
{
    const auto end_of_name = fragment.find_first_of(" />", 1);
    std::string declarations = std::string(" xmlns:ns1=\"") + LibraryService::service_namespace() +
                               "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                               " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                               " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"";
    return fragment.substr(0, end_of_name) + declarations + fragment.substr(end_of_name);
}

// Reads the object from a fragment (namespaces added); returns the reader's result, null on failure
// with the error left in the context.
template <class T>
T* read_element(struct soap* soap, T& object, const std::string& fragment, const char* tag)
{
    std::istringstream in(with_namespaces(fragment));
    soap->is = &in;
    object.soap_default(soap);
    T* result = nullptr;
    if (soap_begin_recv(soap) == SOAP_OK)
    {
        result = static_cast<T*>(object.soap_get(soap, tag, nullptr));
        if (result && soap_end_recv(soap) != SOAP_OK)
            result = nullptr;
    }
    soap->is = nullptr;
    return result;
}

} // namespace LibraryServiceTest
