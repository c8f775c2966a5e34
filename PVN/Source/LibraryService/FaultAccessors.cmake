# Run with -DFILE=<generated soapC.cpp> after the code generator. Two of the generated fault accessors are
# rewritten:
# - soap_fault_subcode reads the subcode through soap_faultsubcode, so that it makes the fault record and, for
#   SOAP 1.2, a missing subcode record as the other accessors do (the generator reads the members directly);
# - soap_faultdetail answers null when the detail record cannot be made, where the generator's version goes on
#   with the null record.
# Every creation operation (soap_instantiate_<T>) also sets the out-of-memory error only when it has a context:
# the generator's version writes to the context also when it was called without one.
# A generator whose output differs from the texts below stops the build here.
file(READ "${FILE}" text)

set(tab "\t")
set(subcode_generated
"SOAP_FMAC3 const char * SOAP_FMAC4 soap_fault_subcode(struct soap *soap)
{
${tab}if (!soap->fault)
${tab}${tab}return NULL;
${tab}if (soap->version == 2)
${tab}${tab}return soap->fault->SOAP_ENV__Code && soap->fault->SOAP_ENV__Code->SOAP_ENV__Subcode ? soap->fault->SOAP_ENV__Code->SOAP_ENV__Subcode->SOAP_ENV__Value : NULL;
${tab}return soap->fault->faultcode;
}")
set(subcode_rewritten
"SOAP_FMAC3 const char * SOAP_FMAC4 soap_fault_subcode(struct soap *soap)
{
${tab}const char **s = soap_faultsubcode(soap);
${tab}return s ? *s : NULL;
}")

set(detail_generated
"${tab}if (soap->version == 2)
${tab}{${tab}if (soap->fault->SOAP_ENV__Detail == NULL)
${tab}${tab}${tab}soap->fault->SOAP_ENV__Detail = soap_new_SOAP_ENV__Detail(soap, -1);
${tab}${tab}return (const char**)(void*)&soap->fault->SOAP_ENV__Detail->__any;
${tab}}
${tab}if (soap->fault->detail == NULL)
${tab}${tab}soap->fault->detail = soap_new_SOAP_ENV__Detail(soap, -1);
${tab}return (const char**)(void*)&soap->fault->detail->__any;")
set(detail_rewritten
"${tab}if (soap->version == 2)
${tab}{${tab}if (soap->fault->SOAP_ENV__Detail == NULL)
${tab}${tab}${tab}soap->fault->SOAP_ENV__Detail = soap_new_SOAP_ENV__Detail(soap, -1);
${tab}${tab}if (soap->fault->SOAP_ENV__Detail == NULL)
${tab}${tab}${tab}return NULL;
${tab}${tab}return (const char**)(void*)&soap->fault->SOAP_ENV__Detail->__any;
${tab}}
${tab}if (soap->fault->detail == NULL)
${tab}${tab}soap->fault->detail = soap_new_SOAP_ENV__Detail(soap, -1);
${tab}if (soap->fault->detail == NULL)
${tab}${tab}return NULL;
${tab}return (const char**)(void*)&soap->fault->detail->__any;")

foreach(part subcode detail)
  string(FIND "${text}" "${${part}_generated}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${FILE}: the generated ${part} accessor is not the expected one; check it against the "
                        "fault accessors this build needs and update FaultAccessors.cmake.")
  endif()
  string(REPLACE "${${part}_generated}" "${${part}_rewritten}" text "${text}")
endforeach()
set(creation_generated "${tab}if (!p)\n${tab}${tab}soap->error = SOAP_EOM;")
set(creation_rewritten "${tab}if (!p && soap)\n${tab}${tab}soap->error = SOAP_EOM;")
string(FIND "${text}" "${creation_generated}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "${FILE}: the generated creation operations are not the expected ones; check them against the "
                      "out-of-memory handling this build needs and update FaultAccessors.cmake.")
endif()
string(REPLACE "${creation_generated}" "${creation_rewritten}" text "${text}")
file(WRITE "${FILE}" "${text}")
