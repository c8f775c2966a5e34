// What the paste tests put in place: a plain picture on the system clipboard as PNG, and a document that works on
// the test host's picture (a host editor over the host exchange, the host in a process of its own).
#pragma once

#include "Application/Documents/Model/Document.h"
#include "Application/Startup/LocalApplication.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/HostExchange/TestHostProcess.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <memory>
#include <string>
#include <vector>

namespace ParvaneApplicationTest
{

// A picture of the size in one colour on the clipboard as image/png; false when it could not be encoded.
inline bool put_png_on_clipboard(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGBA8888);
    picture.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return false;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), bytes);
    QApplication::clipboard()->setMimeData(data);
    return true;
}

// The active document takes its picture from a test host of the size; the host lives as long as the result.
inline std::unique_ptr<PVNLibTest::HostProcess> attach_test_host(PVN::LocalApplication& application, int width,
                                                                 int height)
{
    auto host = std::make_unique<PVNLibTest::HostProcess>(
        std::vector<std::string>{"--size", std::to_string(width), std::to_string(height)}, false);
    PVNCommon::Options& options = application.get_options();
    application.get_active_document()->set_data_exchange(
        std::make_unique<PVNLib::DataExchange>(L"42/42", host->location(), &application.get_cache_storage(),
                                               options.get_gamma_correction(), options.get_gamma()));
    return host;
}

} // namespace ParvaneApplicationTest
