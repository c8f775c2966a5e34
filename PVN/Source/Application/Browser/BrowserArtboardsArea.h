// The main window's artboards: the project column's menu button and "Create an artboard." link, the painter of
// the list's rows, the artboards still to be opened in tabs, and the stand-in tests give for the artboard dialog.
#pragma once

#include "Application/Browser/ArtboardRowPainter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Controls
{
class Label;
class LinkLabel;
class PushButton;
} // namespace Controls

namespace PVN
{

class Artboard;

struct BrowserArtboardsArea
{
    Controls::PushButton* menu_button = nullptr;
    Controls::LinkLabel* create_link = nullptr;
    // "This project has no artboards yet.", over the link, while the open project has none.
    Controls::Label* empty_label = nullptr;
    // Paints the list's rows: each artboard's thumbnail, name and size.
    std::unique_ptr<ArtboardRowPainter> rows;
    // Artboards still to be opened in tabs, first one next.
    std::vector<std::uint32_t> to_open;
    // Runs the artboard dialog (create: a new artboard) and answers true on OK; the dialog when unset.
    std::function<bool(Artboard& artboard, bool create)> properties_runner;
    // The list is being filled: its selection changes open nothing.
    bool filling = false;
};

} // namespace PVN
