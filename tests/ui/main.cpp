// Runs the widget-layer test classes one after another in one application.
#include "UiTests.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrevin"));
    int failures = 0;
    failures += runSpinEditTests(argc, argv);
    failures += runTrackBarTests(argc, argv);
    failures += runErrorHandlerTests(argc, argv);
    return failures;
}
