#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Zelk_Core/CFStringHolder.h"
#include "Zelk_Core/CallErrors.h"
#include "Zelk_Core/EventDescriptions.h"

using namespace Zelk;
using Platform::fourcc;

TEST(CallErrorTest, MessagesNameTheCallAndTheStatus)
{
    EXPECT_EQ(CarbonCallError(L"::CFStringCreateCopy").get_message(), L"::CFStringCreateCopy failed.");
    EXPECT_EQ(CarbonCallError(L"::FSPathMakeRef", -43).get_message(),
              L"::FSPathMakeRef failed with os status fnfErr(-43): File not found.");
    EXPECT_EQ(CarbonCallError(L"::Call", 12345).get_message(),
              L"::Call failed with os status <unknown>(12345): Unknown status.");
    EXPECT_EQ(AppleCallError(L"::AESend", -43).get_message(), L"::AESend failed with os status -43.");
    EXPECT_EQ(AppleCallError(L"::AESend").get_message(), L"::AESend failed.");

    const AppleCallError original(L"::AESend", -1708);
    std::unique_ptr<Exception> copy(original.clone());
    auto* typed = dynamic_cast<AppleCallError*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->get_call(), L"::AESend");
    EXPECT_EQ(typed->get_status(), -1708);
    EXPECT_THROW(CarbonCallError(L"::X", -50).raise(), CarbonCallError);
}

TEST(CFStringHolderTest, BorrowedAndCopiedReferences)
{
    const char16_t units[] = u"text";
    Platform::NativeStringRef original = Platform::NativeString::create_with_characters(units, 4);
    {
        CFStringHolder borrowed(original, false);
        EXPECT_EQ(borrowed.get(), original);
        CFStringHolder copied(original, true);
        EXPECT_NE(copied.get(), original);
        EXPECT_EQ(copied.to_wstring(), L"text");
        CFStringHolder copy_of_copy(copied);
        EXPECT_EQ(copy_of_copy.to_string(), "text");
    }
    EXPECT_EQ(original->get_retain_count(), 1u); // neither holder released the original
    original->release();

    CFStringHolder filled(true);
    *filled.get_reference_address() = Platform::NativeString::create_with_c_string("out");
    EXPECT_EQ(filled.to_string(), "out");
}

TEST(CFStringHolderTest, TextConversions)
{
    const std::wstring wide = L"a\u00e9\U0001F600z";
    CFStringHolder holder(wide);
    EXPECT_EQ(holder.get()->get_length(), 5u); // a surrogate pair for the emoji
    EXPECT_EQ(holder.to_wstring(), wide);

    const char16_t with_zero[] = {u'a', u'b', 0, u'c'};
    CFStringHolder cut(Platform::NativeString::create_with_characters(with_zero, 4), false);
    EXPECT_EQ(cut.to_wstring(), L"ab");
    cut.get()->release();

    const unsigned char pascal[] = {3, 'a', 'b', 'c', 'd'};
    EXPECT_EQ(CFStringHolder(pascal).to_string(), "abc");
    EXPECT_EQ(CFStringHolder(std::string("plain")).to_wstring(), L"plain");

    try
    {
        CFStringHolder("caf\xc3\xa9");
        FAIL();
    }
    catch (const CarbonCallError& error)
    {
        EXPECT_EQ(error.get_message(), L"::CFStringCreateWithCString failed.");
    }
    try
    {
        CFStringHolder(L"caf\u00e9").to_string();
        FAIL();
    }
    catch (const CarbonCallError& error)
    {
        EXPECT_EQ(error.get_call(), L"::CFStringGetCString");
    }
}

TEST(EventDescriptionTest, CarbonEvents)
{
    struct Case
    {
        Platform::CarbonEvent event;
        const wchar_t* text;
    };
    const Case cases[] = {
        {{fourcc("wind"), 210}, L"(kEventClassWindow, kEventWindowSheetOpening,)"},
        {{fourcc("wind"), 9999}, L"(kEventClassWindow, 9999)"},
        {{fourcc("appl"), 111}, L"(kEventClassApplication, kEventAppActiveWindowChanged)"},
        {{fourcc("cntl"), 1003}, L"(kEventClassControl, kEventControlGetOptimalBounds)"},
        {{fourcc("mous"), 10}, L"(kEventClassMouse, kEventMouseWheelMoved)"},
        {{fourcc("keyb"), 4}, L"(kEventClassKeyboard, 4)"},
        {{fourcc("hiob"), 6}, L"(kEventClassHIObject, kEventHIObjectEncode)"},
        {{fourcc("eppc"), 1}, L"(kEventClassAppleEvent, kEventAppleEvent)"},
        {{fourcc("abcd"), 3}, L"('abcd', 3)"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(describe_carbon_event(item.event), item.text);
}

namespace
{

std::vector<std::uint8_t> type_value(std::uint32_t code)
{
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &code, 4);
    return bytes;
}

} // namespace

TEST(EventDescriptionTest, AppleEvents)
{
    Platform::AppleEvent event;
    event.attributes[fourcc("evcl")] = type_value(fourcc("aevt"));
    event.attributes[fourcc("evid")] = type_value(fourcc("odoc"));
    EXPECT_EQ(describe_apple_event(event), L"(kCoreEventClass, kAEOpenDocuments)");
    event.attributes[fourcc("evid")] = std::vector<std::uint8_t>{1, 2}; // wrong size: 0
    EXPECT_EQ(describe_apple_event(event), L"(kCoreEventClass, <unknown>)");
    event.attributes[fourcc("evid")] = type_value(7);
    EXPECT_EQ(describe_apple_event(event), L"(kCoreEventClass, 7)");
    event.attributes[fourcc("evcl")] = type_value(fourcc("GURL"));
    EXPECT_EQ(describe_apple_event(event), L"(4755524c, 7)");
    event.attributes[fourcc("evcl")] = type_value(0);
    EXPECT_EQ(describe_apple_event(event), L"");

    event.attributes.erase(fourcc("evid"));
    try
    {
        describe_apple_event(event);
        FAIL();
    }
    catch (const AppleCallError& error)
    {
        EXPECT_EQ(error.get_message(), L"::AEGetAttributePtr failed with os status -1701.");
    }
}
