// The Qt headers that the Qt test programs' sources include, parsed once per program.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>
