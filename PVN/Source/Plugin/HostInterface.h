// The interface between a host image editor and a filter plug-in, as both sides of this project use it: the
// entry that the host calls with a selector, the filter record through which the two exchange the document, and
// the services of the host (handles, properties, descriptors, colour conversion). Plain C layout; every pointer
// and procedure is the host's and may be null where the host lacks the service.
#pragma once

#include <cstdint>

namespace FilterHost
{

using Fixed = std::int32_t; // 16.16 fixed point
using OSErr = std::int16_t;
using Boolean = std::uint8_t;
using FourCharCode = std::uint32_t;

// A 16-bit point: v vertical, h horizontal.
struct Point
{
    std::int16_t v = 0;
    std::int16_t h = 0;
};

// A 16-bit rectangle; right and bottom exclusive. Empty when right <= left or bottom <= top.
struct Rect
{
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
};

constexpr FourCharCode four_char_code(char a, char b, char c, char d)
{
    return (static_cast<FourCharCode>(static_cast<std::uint8_t>(a)) << 24) |
           (static_cast<FourCharCode>(static_cast<std::uint8_t>(b)) << 16) |
           (static_cast<FourCharCode>(static_cast<std::uint8_t>(c)) << 8) |
           static_cast<FourCharCode>(static_cast<std::uint8_t>(d));
}

// Selectors of the entry.
enum Selector : std::int16_t
{
    selector_about = 0,
    selector_parameters = 1,
    selector_prepare = 2,
    selector_start = 3,
    selector_continue = 4,
    selector_finish = 5,
};

// Results the plug-in returns to the host.
constexpr std::int16_t result_success = 0;
constexpr std::int16_t result_exception = -1;             // an error left the plug-in (see its log)
constexpr std::int16_t result_cancelled = -128;           // the user cancelled; also the host's answer to a cancel
constexpr std::int16_t result_bad_parameters = -30100;    // a bad call, or the application ended without results
constexpr std::int16_t result_bad_mode = -30101;          // image mode, depth or plane layout not supported
constexpr std::int16_t result_host_insufficient = -30900; // the host lacks a service the plug-in needs

// Image modes of the document.
enum ImageMode : std::int16_t
{
    mode_grayscale = 1,
    mode_rgb = 3,
    mode_cmyk = 4,
    mode_lab = 9,
    mode_rgb48 = 11,
    mode_lab48 = 12,
    mode_cmyk64 = 13,
    mode_rgb96 = 16,
};

// Colour spaces of the conversion services.
enum ColorSpace : std::int16_t
{
    space_rgb = 0,
    space_cmyk = 2,
    space_lab = 3,
};

// A block of memory of the host, sized and locked through the handle procedures.
struct OpaqueHandle;
using Handle = OpaqueHandle*;

struct HandleProcs
{
    std::int16_t handleProcsVersion = 0; // 1
    std::int16_t numHandleProcs = 0;     // 6
    Handle (*newProc)(std::int32_t size) = nullptr;
    void (*disposeProc)(Handle handle) = nullptr;
    std::int32_t (*getSizeProc)(Handle handle) = nullptr;
    OSErr (*setSizeProc)(Handle handle, std::int32_t size) = nullptr;
    // The first byte of the block, or null; the block stays where it is until unlocked.
    void* (*lockProc)(Handle handle, Boolean moveHigh) = nullptr;
    void (*unlockProc)(Handle handle) = nullptr;
};

// Properties of the host by signature, key and index: a simple (integer) or complex (handle) value.
struct PropertyProcs
{
    std::int16_t propertyProcsVersion = 0; // 1
    std::int16_t numPropertyProcs = 0;     // 2
    OSErr (*getPropertyProc)(FourCharCode signature, FourCharCode key, std::int32_t index,
                             std::intptr_t* simpleProperty, Handle* complexProperty) = nullptr;
    OSErr (*setPropertyProc)(FourCharCode signature, FourCharCode key, std::int32_t index, std::intptr_t simpleProperty,
                             Handle complexProperty) = nullptr;
};

constexpr FourCharCode property_signature = four_char_code('8', 'B', 'I', 'M');
constexpr FourCharCode property_ruler_units = four_char_code('r', 'u', 'l', 'r');

// Descriptors: the host's scripting record of a filter's settings, a list of typed values by key, kept as a
// handle (disposed with the handle procedures).
using DescriptorHandle = Handle;
struct OpaqueReadDescriptor;
using ReadDescriptorRef = OpaqueReadDescriptor*;
struct OpaqueWriteDescriptor;
using WriteDescriptorRef = OpaqueWriteDescriptor*;

// Types of descriptor values.
constexpr FourCharCode type_integer = four_char_code('l', 'o', 'n', 'g');
constexpr FourCharCode type_float = four_char_code('d', 'o', 'u', 'b');
constexpr FourCharCode type_boolean = four_char_code('b', 'o', 'o', 'l');
constexpr FourCharCode type_raw_data = four_char_code('t', 'd', 't', 'a'); // a text put, read back as raw data
constexpr FourCharCode type_string = four_char_code('T', 'E', 'X', 'T');
constexpr FourCharCode type_enumerated = four_char_code('e', 'n', 'u', 'm');

struct ReadDescriptorProcs
{
    std::int16_t readDescriptorProcsVersion = 0; // 0
    std::int16_t numReadDescriptorProcs = 0;     // 9
    // Opens the descriptor for reading; `keys` lists the keys the plug-in expects, ending with 0.
    ReadDescriptorRef (*openReadDescriptorProc)(DescriptorHandle descriptor, const FourCharCode* keys) = nullptr;
    OSErr (*closeReadDescriptorProc)(ReadDescriptorRef reader) = nullptr;
    // The next key with its type and flags; false after the last.
    Boolean (*getKeyProc)(ReadDescriptorRef reader, FourCharCode* key, FourCharCode* type,
                          std::int32_t* flags) = nullptr;
    OSErr (*getIntegerProc)(ReadDescriptorRef reader, std::int32_t* value) = nullptr;
    OSErr (*getFloatProc)(ReadDescriptorRef reader, double* value) = nullptr;
    OSErr (*getBooleanProc)(ReadDescriptorRef reader, Boolean* value) = nullptr;
    // A new handle with the bytes of the value; the caller disposes it.
    OSErr (*getTextProc)(ReadDescriptorRef reader, Handle* value) = nullptr;
    // At most `size` - 1 bytes and a zero.
    OSErr (*getStringProc)(ReadDescriptorRef reader, char* value, std::int32_t size) = nullptr;
    OSErr (*getEnumeratedProc)(ReadDescriptorRef reader, FourCharCode* value) = nullptr;
};

struct WriteDescriptorProcs
{
    std::int16_t writeDescriptorProcsVersion = 0; // 0
    std::int16_t numWriteDescriptorProcs = 0;     // 8
    WriteDescriptorRef (*openWriteDescriptorProc)() = nullptr;
    // Ends the writing and hands out the new descriptor, which the caller then owns.
    OSErr (*closeWriteDescriptorProc)(WriteDescriptorRef writer, DescriptorHandle* descriptor) = nullptr;
    OSErr (*putIntegerProc)(WriteDescriptorRef writer, FourCharCode key, std::int32_t value) = nullptr;
    OSErr (*putFloatProc)(WriteDescriptorRef writer, FourCharCode key, double value) = nullptr;
    OSErr (*putBooleanProc)(WriteDescriptorRef writer, FourCharCode key, Boolean value) = nullptr;
    // Stores a copy of the handle's bytes.
    OSErr (*putTextProc)(WriteDescriptorRef writer, FourCharCode key, Handle value) = nullptr;
    OSErr (*putStringProc)(WriteDescriptorRef writer, FourCharCode key, const char* value) = nullptr;
    OSErr (*putEnumeratedProc)(WriteDescriptorRef writer, FourCharCode key, FourCharCode value) = nullptr;
};

struct DescriptorParameters
{
    std::int16_t descriptorParametersVersion = 0; // 0
    // Play: 1 the host asks for the plug-in's dialog; record: 0 the dialog is optional on a later play.
    std::int16_t playInfo = 0;
    std::int16_t recordInfo = 0;
    DescriptorHandle descriptor = nullptr;
    WriteDescriptorProcs* writeDescriptorProcs = nullptr;
    ReadDescriptorProcs* readDescriptorProcs = nullptr;
};

constexpr std::int16_t play_display_dialog = 1;
constexpr std::int16_t record_dialog_optional = 0;

// One colour converted by the host's colour services.
struct ColorServicesInfo
{
    std::int32_t infoSize = 0; // sizeof(ColorServicesInfo)
    std::int16_t selector = 0; // color_services_convert
    std::int16_t sourceSpace = 0;
    std::int16_t resultSpace = 0;
    Boolean resultGamutInfoValid = 0;
    Boolean resultInGamut = 0;
    // Three components for RGB and Lab, four for CMYK; 8-bit samples widened to 16 bits.
    std::int16_t colorComponents[4] = {};
    void* reserved[4] = {};
};
static_assert(sizeof(ColorServicesInfo) == 56, "the record's size is part of the interface");

constexpr std::int16_t color_services_convert = 1;

// The basic suite: acquires and releases further suites by name and version.
struct BasicSuite
{
    std::int32_t (*AcquireSuite)(const char* name, std::int32_t version, const void** suite) = nullptr;
    std::int32_t (*ReleaseSuite)(const char* name, std::int32_t version) = nullptr;
};

// Colours of the colour-space suite: four components; RGB and Lab in components 1 to 3, CMYK in 0 to 3.
using Color8 = std::uint8_t[4];
using Color16 = std::uint16_t[4];

constexpr const char* color_space_suite_name = "Photoshop ColorSpace Suite for Plug-ins";
constexpr std::int32_t color_space_suite_version = 1;

struct ColorSpaceSuite
{
    std::int32_t (*Convert8)(ColorSpace from, ColorSpace to, Color8* colors, std::int16_t count) = nullptr;
    std::int32_t (*Convert16)(ColorSpace from, ColorSpace to, Color16* colors, std::int16_t count) = nullptr;
};

// The monitor the host shows the document on.
struct Monitor
{
    Fixed gamma = 0;
};

// Answers true when the user asked to stop.
using TestAbortProc = Boolean (*)();
using ProgressProc = void (*)(std::int32_t done, std::int32_t total);
// Makes the host fill the requested rectangles (and take the written ones); 0, or the user-cancel result.
using AdvanceStateProc = OSErr (*)();
using ColorServicesProc = OSErr (*)(ColorServicesInfo* info);

// The record the host hands to every call of a filter run.
struct FilterRecord
{
    // The document.
    Point imageSize;
    Point wholeSize; // the whole layer's size when it differs from the image (0 when not given)
    Rect filterRect; // the selection's bounds
    std::int16_t imageMode = 0;
    std::int16_t depth = 0; // bits per sample; 0 when the mode says it
    std::int16_t planes = 0;
    Boolean haveMask = 0;
    Boolean autoMask = 0; // the host blends written pixels by the mask itself
    Fixed imageHRes = 0;  // pixels per inch
    Monitor monitor;
    std::int16_t inTileWidth = 0;
    std::int16_t inTileHeight = 0;

    // The plane layout: 0 a background of a document with layers, 1 and 2 a flat image without and with a
    // selection, 3 a floating selection, 4 and 5 a layer with editable transparency, without and with a selection.
    std::int16_t filterCase = 0;
    std::int16_t inTransparencyMask = 0;
    std::int16_t outTransparencyMask = 0;
    std::int16_t inLayerPlanes = 0;
    std::int16_t outLayerPlanes = 0;
    std::int16_t inNonLayerPlanes = 0;
    std::int16_t outNonLayerPlanes = 0;
    // The layout of the whole document, when the host supports it and the plug-in wants it.
    Boolean supportsAbsolute = 0;
    Boolean wantsAbsolute = 0;
    std::int16_t absTransparencyMask = 0;
    std::int16_t absLayerPlanes = 0;
    std::int16_t absNonLayerPlanes = 0;

    // Memory: what the host can spare, and what the plug-in keeps for itself.
    std::int32_t maxSpace = 0;
    std::int32_t bufferSpace = 0;

    // The exchange: the plug-in sets rectangles and planes, calls advanceState, and the host fills the buffers:
    // interleaved samples of planes lo..hi, rows `rowBytes` apart (0: as wide as the image).
    Rect inRect;
    std::int16_t inLoPlane = 0;
    std::int16_t inHiPlane = 0;
    Rect outRect;
    std::int16_t outLoPlane = 0;
    std::int16_t outHiPlane = 0;
    Rect maskRect;
    void* inData = nullptr;
    std::int32_t inRowBytes = 0;
    void* outData = nullptr;
    std::int32_t outRowBytes = 0;
    void* maskData = nullptr;
    std::int32_t maskRowBytes = 0;
    AdvanceStateProc advanceState = nullptr;
    TestAbortProc abortProc = nullptr;
    ProgressProc progressProc = nullptr;

    // Services.
    HandleProcs* handleProcs = nullptr;
    PropertyProcs* propertyProcs = nullptr;
    DescriptorParameters* descriptorParameters = nullptr;
    ColorServicesProc colorServices = nullptr;
    BasicSuite* sSPBasic = nullptr;

    // The plug-in's settings of the last run, kept by the host between runs.
    Handle parameters = nullptr;
};

// The entry of the plug-in. `data` is the plug-in's own word, kept by the host between calls.
using PluginEntry = void (*)(std::int16_t selector, FilterRecord* record, std::intptr_t* data, std::int16_t* result);

} // namespace FilterHost
