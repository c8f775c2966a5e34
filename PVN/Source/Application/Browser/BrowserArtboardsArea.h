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
class Document;

struct BrowserArtboardsArea
{
    Controls::PushButton* menu_button = nullptr;
    Controls::LinkLabel* create_link = nullptr;
    // "This project has no artboards yet.", over the link, while the open project has none.
    Controls::Label* empty_label = nullptr;
    // Paints the list's rows: each artboard's thumbnail, name and size.
    std::unique_ptr<ArtboardRowPainter> rows;
    // Artboards still to be opened in tabs, first one next. They open one after another: the next when the
    // picture of the last one opened has loaded.
    std::vector<std::uint32_t> to_open;
    // While they open: the project file's tabs are being restored (the project stays unmodified until the
    // last has opened), the artboard whose tab is active at the end, that tab once open and the last tab opened.
    bool opening = false;
    bool restoring = false;
    std::uint32_t activate = 0;
    Document* activated = nullptr;
    Document* last_opened = nullptr;
    // Runs the artboard dialog (create: a new artboard) and answers true on OK; the dialog when unset.
    std::function<bool(Artboard& artboard, bool create)> properties_runner;
    // The list is being filled: its selection changes open nothing.
    bool filling = false;
};

} // namespace PVN
