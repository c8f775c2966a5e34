// The artboards menu's items and enabling, its Delete question, what counts as a changed image setting, and which
// gamma flag a saved picture follows.
#include "Application/Browser/Logic/ArtboardsMenu.h"
#include "Application/Browser/Logic/OutputGamma.h"

#include "Application/Documents/DocumentTestServices.h"
#include "Application/Documents/Model/Document.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

namespace M = PVN::ArtboardsMenu;

// The menu as one line: a disabled item in brackets, a separator as '-'.
std::wstring line(std::size_t selected, bool from_button)
{
    std::wstring text;
    for (const M::Item& item : M::items(selected, from_button))
    {
        // The bar goes between items, so an empty menu gives an empty string.
        if (!text.empty())
            text += L'|';
        // The identifier 0 marks a separator and is tested first, so the enabled flag of a
        // separator never shows.
        text += item.id == 0 ? L"-" : item.enabled ? item.text : L"[" + item.text + L"]";
    }
    return text;
}

TEST(BrowserArtboardsMenuTest, ItemsFollowTheSelectionAndWhereTheMenuOpened)
{
    struct Case
    {
        std::size_t selected;
        bool from_button;
        const wchar_t* menu;
    };
    // Duplicate and Properties need exactly one selected artboard, Delete at least one. New
    // Artboard is offered when nothing is selected or when the menu came from the button: with one
    // selected it is disabled in the second row and enabled in the third.
    const Case cases[] = {
        {0, false, L"New Artboard...|-|[Duplicate...]|[Delete]|-|[Properties...]"},
        {1, false, L"[New Artboard...]|-|Duplicate...|Delete|-|Properties..."},
        {1, true, L"New Artboard...|-|Duplicate...|Delete|-|Properties..."},
        {3, false, L"[New Artboard...]|-|[Duplicate...]|Delete|-|[Properties...]"},
        {3, true, L"New Artboard...|-|[Duplicate...]|Delete|-|[Properties...]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(line(c.selected, c.from_button), c.menu) << c.selected << " " << c.from_button;
}

TEST(BrowserArtboardsMenuTest, OnlyTheMenusIdentifiersAreCommands)
{
    // The identifiers have a gap: 2 lies between valid ones and must still be refused, so a plain
    // range check from 1 to 5 would not do.
    for (const std::int32_t id : {1, 3, 4, 5})
        EXPECT_EQ(static_cast<std::int32_t>(M::command_of(id)), id);
    for (const std::int32_t id : {0, 2, 6, -1})
    {
        try
        {
            M::command_of(id);
            // Reached only if nothing was thrown. It records the failure and lets the remaining
            // identifiers be tried.
            ADD_FAILURE() << id;
        }
        catch (const Zelk::StateError& error)
        {
            EXPECT_EQ(error.get_message(), L"Invalid artboards popup menu item (" + std::to_wstring(id) + L").");
        }
    }
}

TEST(BrowserArtboardsMenuTest, DeleteAsksByName)
{
    // The name is used for a single artboard; with two the same name is passed and must not
    // appear.
    EXPECT_EQ(M::delete_question(1, L"Sky"), L"Delete Sky?");
    EXPECT_EQ(M::delete_question(2, L"Sky"), L"Delete the selected artboards?");
}

TEST(BrowserArtboardsMenuTest, AGammaThatIsNotANumberCountsAsChanged)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        // The three values are the dithering flag, the gamma flag and the gamma number. A change
        // in either of the last two counts as a gamma change.
        PVN::ArtboardSettings before, after;
        bool dithering, gamma;
    };
    // NaN compares unequal even to itself, so the row with NaN on both sides reports a gamma
    // change though nothing was edited, while dithering stays unchanged.
    const Case cases[] = {
        {{true, true, 2.2}, {true, true, 2.2}, false, false}, {{true, true, 2.2}, {false, true, 2.2}, true, false},
        {{true, true, 2.2}, {true, false, 2.2}, false, true}, {{true, true, 2.2}, {true, true, 1.8}, false, true},
        {{true, true, nan}, {true, true, nan}, false, true},  {{true, true, 2.2}, {true, true, nan}, false, true},
        {{true, true, nan}, {true, true, 2.2}, false, true},
    };
    for (const Case& c : cases)
    {
        const M::SettingsChanges changes = M::compare(c.before, c.after);
        EXPECT_EQ(changes.dithering, c.dithering) << c.before.Gamma << " " << c.after.Gamma;
        EXPECT_EQ(changes.gamma, c.gamma) << c.before.Gamma << " " << c.after.Gamma;
    }
}

TEST(BrowserArtboardsMenuTest, APlainTabFollowsTheOption)
{
    // Declared before the document that uses it, so it is destroyed after it.
    ParvaneTest::DocumentTestServices services;
    PVN::Document plain(services, L"Image");
    // Both values are tried, since a result stuck at one of them would pass with a single value.
    // No document at all must give the same answer as a plain one.
    for (const bool option : {false, true})
    {
        EXPECT_EQ(PVN::OutputGamma::is_corrected(&plain, option), option);
        EXPECT_EQ(PVN::OutputGamma::is_corrected(nullptr, option), option);
    }
    plain.release();
}

} // namespace
