// The error box's text rule and the guard around every handler.
#include "UiTestMain.h"

#include "ErrorRecorder.h"
#include "public/AppError.h"
#include "ui/ErrorHandler.h"

#include <QApplication>
#include <QTest>

// Qt Test runs errorBoxText() once for each row that errorBoxText_data() adds.
class ErrorHandlerTest : public QObject {
    Q_OBJECT

private slots:
    void errorBoxText_data();
    void errorBoxText();
    void guardedReportsAndCarriesOn();
};

void ErrorHandlerTest::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("letter gets a full stop") << "abc" << "abc.";
    QTest::newRow("full stop kept single") << "x." << "x.";
    // ")" is 0x29 and "," is 0x2C, below "." at 0x2E, so they get no full stop; "/" is 0x2F and
    // "5" is 0x35, so they do.
    QTest::newRow("bracket sorts before the full stop") << "(1)" << "(1)";
    QTest::newRow("comma sorts before the full stop") << "a," << "a,";
    QTest::newRow("slash sorts after the full stop") << "C:/" << "C:/.";
    QTest::newRow("digit sorts after the full stop") << "Unable to write to /x/5" << "Unable to write to /x/5.";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("Chinese last character") << "无法写入" << "无法写入.";
    // clang-format on
}

void ErrorHandlerTest::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ui::ErrorBoxText(message), shown);
}

void ErrorHandlerTest::guardedReportsAndCarriesOn()
{
    ErrorRecorder recorder;
    bool before = false;
    bool after = false;
    // Guarded() has to return normally after the throw, or the checks below would not be reached.
    ui::Guarded([&] {
        before = true;
        throw AppError(QStringLiteral("'abc' is not a valid integer value"));
        after = true;
    });
    QVERIFY(before);
    QVERIFY(!after);
    // The thrown text has no full stop; the recorded one has it, as in the "letter gets a full
    // stop" row.
    QCOMPARE(recorder.texts(), QStringList({"'abc' is not a valid integer value."}));
    QCOMPARE(recorder.captions(), QStringList({QApplication::applicationName()}));

    bool ranOn = false;
    ui::Guarded([&] { ranOn = true; });
    QVERIFY(ranOn);
    // Still the one report from the first call: a handler that does not throw adds none.
    QCOMPARE(recorder.texts().size(), 1);
}

// Defines main(), so this class needs an executable of its own.
OSTREVIN_UI_TEST_MAIN(ErrorHandlerTest)

#include "tst_ui_error_handler.moc"
