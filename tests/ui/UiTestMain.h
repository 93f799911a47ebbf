#pragma once

#include <QApplication>
#include <QTest>

// The widget tests' main: the window's 96-dpi metrics and application name, as the
// program sets them, then one test class.
#define OSTREVIN_UI_TEST_MAIN(TestClass)                              \
    int main(int argc, char** argv)                                   \
    {                                                                 \
        QApplication::setAttribute(Qt::AA_Use96Dpi, true);            \
        QApplication app(argc, argv);                                 \
        QApplication::setApplicationName(QStringLiteral("Ostrevin")); \
        TestClass test;                                               \
        return QTest::qExec(&test, argc, argv);                       \
    }
