// The picture naming rule: folder, separator, prefix, padded number, extension.
#include "main/PictureFileName.h"
#include "picture/PictureFormat.h"
#include "public/AppError.h"

#include <QTest>

#include <climits>

// Drives the picture naming rule from tables and compares whole paths. One table covers separators
// and number padding with the default extension. Another takes a stored format key through
// PictureFormatFromKey to an extension, and back to a key through PictureFormatKey. The last
// expects a negative digit count to raise an AppError with an exact message. The tests call plain
// functions and need no application object, so the main function creates none.
class TestPictureFileName : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void extensions_data();
    void extensions();
    void negativeDigitsFail_data();
    void negativeDigitsFail();
};

void TestPictureFileName::names_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("path");

    const QString star = QStringLiteral("星际II-");
    QTest::newRow("root, start 1") << "/" << star << 2 << 1 << QStringLiteral("/星际II-01.bmp");
    QTest::newRow("root, start 0") << "/" << star << 2 << 0 << QStringLiteral("/星际II-00.bmp");
    QTest::newRow("no trailing slash") << "/d/frames"
                                       << "clip-" << 3 << 7 << "/d/frames/clip-007.bmp";
    QTest::newRow("trailing slash, empty prefix") << "/d/frames/"
                                                  << "" << 4 << 0 << "/d/frames/0000.bmp";
    // The digit count is a minimum: 123 with two digits keeps all three.
    QTest::newRow("wider than digits") << "/d/frames"
                                       << "a" << 2 << 123 << "/d/frames/a123.bmp";
    // The minus sign is not counted as a digit: -5 with two digits is padded to 05 first and then
    // gets its sign, three characters in all.
    QTest::newRow("negative") << "/d/frames"
                              << "a" << 2 << -5 << "/d/frames/a-05.bmp";
    // A slash is added even though the folder ends in a backslash, which is treated as an ordinary
    // character of the name.
    QTest::newRow("backslash is no separator") << "D:\\frames\\"
                                               << "a" << 1 << 3 << "D:\\frames\\/a3.bmp";
    QTest::newRow("double slash keeps both") << "/d//"
                                             << "a" << 1 << 3 << "/d//a3.bmp";
    QTest::newRow("relative") << "frames"
                              << "a" << 2 << 4 << "frames/a04.bmp";
    QTest::newRow("digits 0 gives bare number") << "/d"
                                                << "a" << 0 << 7 << "/d/a7.bmp";
    QTest::newRow("digits 0, negative") << "/d"
                                        << "a" << 0 << -7 << "/d/a-7.bmp";
    // The largest digit count that still fills with zeros: fourteen zeros and 42.
    QTest::newRow("digits 16 zero-pads") << "/d"
                                         << "" << 16 << 42 << "/d/0000000000000042.bmp";
    // Above 16 the count becomes a field width filled with blanks: 15 blanks and 42 make 17
    // characters.
    QTest::newRow("digits 17 pads with blanks") << "/d"
                                                << "" << 17 << 42 << "/d/               42.bmp";
    // In this blank-filled form the sign does count towards the width: 17 blanks and the three
    // characters of -42 make 20.
    QTest::newRow("digits 20, negative") << "/d"
                                         << "" << 20 << -42 << "/d/                 -42.bmp";
    QTest::newRow("digits 6, negative, wide") << "/d"
                                              << "" << 6 << -1234567 << "/d/-1234567.bmp";
    // The magnitude of INT_MIN does not fit in an int, so code that negates the number before
    // formatting it would overflow here.
    QTest::newRow("int min") << "/d"
                             << "" << 2 << INT_MIN << "/d/-2147483648.bmp";
    QTest::newRow("int max") << "/d"
                             << "" << 12 << INT_MAX << "/d/002147483647.bmp";
    QTest::newRow("empty folder counts as not ending in slash") << ""
                                                                << "p" << 2 << 1 << "/p01.bmp";
}

void TestPictureFileName::names()
{
    QFETCH(QString, folder);
    QFETCH(QString, prefix);
    QFETCH(int, digits);
    QFETCH(int, number);
    QFETCH(QString, path);
    QCOMPARE(BuildPictureFileName(folder, prefix, digits, number), path);
}

void TestPictureFileName::extensions_data()
{
    // The stored format text, the name it gives, and the text it is stored back as.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("stored");
    QTest::newRow("bmp") << "bmp"
                         << "/d/p007.bmp"
                         << "bmp";
    QTest::newRow("png") << "png"
                         << "/d/p007.png"
                         << "png";
    QTest::newRow("jpg") << "jpg"
                         << "/d/p007.jpg"
                         << "jpg";
    // A key that is not known falls back to BMP and is stored back as bmp, so the unknown text
    // does not survive the round trip.
    QTest::newRow("jpeg is no key") << "jpeg"
                                    << "/d/p007.bmp"
                                    << "bmp";
    // Keys are matched exactly, with no folding of case and, as the next row shows, no trimming of
    // blanks.
    QTest::newRow("upper case is no key") << "PNG"
                                          << "/d/p007.bmp"
                                          << "bmp";
    QTest::newRow("blank around") << " png"
                                  << "/d/p007.bmp"
                                  << "bmp";
    QTest::newRow("missing") << ""
                             << "/d/p007.bmp"
                             << "bmp";
}

void TestPictureFileName::extensions()
{
    QFETCH(QString, key);
    QFETCH(QString, path);
    QFETCH(QString, stored);
    const picture::PictureFormat format = picture::PictureFormatFromKey(key);
    QCOMPARE(BuildPictureFileName(QStringLiteral("/d/"), QStringLiteral("p"), 3, 7, picture::PictureExtension(format)),
             path);
    QCOMPARE(picture::PictureFormatKey(format), stored);
}

void TestPictureFileName::negativeDigitsFail_data()
{
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("message");
    // The digit count appears twice in the message, as width and as precision, each with its own
    // minus sign.
    QTest::newRow("-1") << -1 << "Format '%-1.-1d' invalid or incompatible with argument";
    QTest::newRow("-12") << -12 << "Format '%-12.-12d' invalid or incompatible with argument";
}

void TestPictureFileName::negativeDigitsFail()
{
    QFETCH(int, digits);
    QFETCH(QString, message);
    try {
        BuildPictureFileName(QStringLiteral("/d"), QStringLiteral("a"), digits, 1);
        // Reached only if the call returns normally; without it a negative count that was quietly
        // accepted would pass the test.
        QFAIL("no error raised");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), message);
    }
}

QTEST_APPLESS_MAIN(TestPictureFileName)
#include "tst_main_picture_name.moc"
