// The integer conversion of the settings file and the spin edits.

#include "public/AppError.h"
#include "public/StrToInt.h"

#include <QTest>
#include <limits>

// Makes the type known to Qt's meta-type system, through which addColumn and QFETCH hand over the
// expected values.
Q_DECLARE_METATYPE(std::optional<int32_t>)

class StrToIntTest : public QObject {
    Q_OBJECT

private slots:
    void convert_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int32_t>>("expected");
        // An empty optional stands for refused text, which keeps it apart from a valid 0.
        const std::optional<int32_t> none;
        const auto is = [](int32_t v) { return std::optional<int32_t>(v); };
        constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
        constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

        QTest::newRow("zero") << "0" << is(0);
        QTest::newRow("decimal") << "1234" << is(1234);
        QTest::newRow("leading zeros") << "007" << is(7);
        QTest::newRow("minus") << "-15" << is(-15);
        QTest::newRow("plus") << "+15" << is(15);
        QTest::newRow("leading blanks") << "  \t 12" << is(12);
        QTest::newRow("blanks before the sign") << "  -3" << is(-3);
        QTest::newRow("largest") << "2147483647" << is(kMax);
        // The digits alone, 2147483648, are one more than kMax, so the sign has to take part in
        // the range check; a check before negating would refuse this valid value.
        QTest::newRow("smallest") << "-2147483648" << is(kMin);
        QTest::newRow("one above largest") << "2147483648" << none;
        QTest::newRow("one below smallest") << "-2147483649" << none;
        // Too big even for 64 bits, so a sum that is range-checked after the last digit could
        // already have wrapped around to something that looks valid.
        QTest::newRow("far too long") << "99999999999999999999999" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("blanks only") << "   " << none;
        QTest::newRow("sign only") << "-" << none;
        QTest::newRow("two signs") << "+-1" << none;
        // Blanks may stand before the sign but not after it, nor between or behind the digits.
        QTest::newRow("blank after the sign") << "- 1" << none;
        QTest::newRow("trailing blank") << "12 " << none;
        QTest::newRow("blank inside") << "1 2" << none;
        QTest::newRow("letters") << "abc" << none;
        QTest::newRow("digits then letters") << "12abc" << none;
        // "a" and "A" are the first letters past the decimal digits: hexadecimal only.
        QTest::newRow("digit then a") << "9a" << none;
        QTest::newRow("digits then a") << "12a" << none;
        QTest::newRow("digits then A") << "12A" << none;
        QTest::newRow("decimal point") << "1.5" << none;
        QTest::newRow("exponent") << "1e3" << none;
        // Unicode classes these characters as decimal digits and QChar::isDigit accepts them, so
        // the conversion has to compare with '0' to '9' itself.
        QTest::newRow("full-width digits") << "１２" << none;
        QTest::newRow("dollar") << "$ff" << is(255);
        QTest::newRow("dollar, upper case") << "$FF" << is(255);
        QTest::newRow("x") << "xA" << is(10);
        QTest::newRow("X") << "XA" << is(10);
        QTest::newRow("0x") << "0x1f" << is(31);
        QTest::newRow("0X") << "0X1F" << is(31);
        // The order is blanks, sign, prefix, digits: $10 is 16, and the minus makes it -16.
        QTest::newRow("hex with blanks and sign") << " -$10" << is(-16);
        QTest::newRow("hex with plus") << "+0x10" << is(16);
        // The limit is on the value, not on the number of digits: these twelve digits give 255,
        // while the nine of $100000000 are refused.
        QTest::newRow("hex leading zeros") << "$0000000000ff" << is(255);
        QTest::newRow("hex largest positive") << "$7FFFFFFF" << is(kMax);
        // Hexadecimal text fills the 32 bits as a pattern: 0x80000000 read as signed is
        // -2147483648, although the same number in decimal is out of range.
        QTest::newRow("hex wraps to smallest") << "$80000000" << is(kMin);
        QTest::newRow("hex all ones is -1") << "$FFFFFFFF" << is(-1);
        // The pattern is read as -1 first and the minus then turns it into 1.
        QTest::newRow("minus hex all ones is 1") << "-$FFFFFFFF" << is(1);
        // +2147483648 does not fit in int32_t; negating within 32 bits gives the same pattern
        // again, hence kMin.
        QTest::newRow("minus hex smallest wraps") << "-$80000000" << is(kMin);
        QTest::newRow("hex beyond 32 bits") << "$100000000" << none;
        QTest::newRow("dollar only") << "$" << none;
        QTest::newRow("0x only") << "0x" << none;
        QTest::newRow("x only") << "x" << none;
        QTest::newRow("sign after the prefix") << "$-1" << none;
        QTest::newRow("blank after the prefix") << "$ 1" << none;
        QTest::newRow("not a hex digit") << "$1g" << none;
        QTest::newRow("hex digits without prefix") << "ff" << none;
        QTest::newRow("binary prefix") << "0b1" << none;
        // A leading 0 is no prefix without x, so the f is a stray letter after a decimal 0.
        QTest::newRow("0 then hex digit") << "0f" << none;
    }

    void convert()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<int32_t>, expected);
        QCOMPARE(TryStrToInt(text), expected);
        // Each row checks both functions: where TryStrToInt gives a value StrToInt must return the
        // same, and where it gives none StrToInt must throw.
        if (expected) {
            QCOMPARE(StrToInt(text), *expected);
            return;
        }
        try {
            StrToInt(text);
            // QFAIL records the failure and returns from the test, so reaching this line cannot be
            // mistaken for the expected error.
            QFAIL("no error raised");
        } catch (const AppError& error) {
            // The text is quoted as it was given, blanks included: "12 " appears as '12 ' in the
            // message.
            QCOMPARE(error.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }

    void errorText_data()
    {
        QTest::addColumn<QString>("text");
        // The messages are written out in full here, so this test does not rely on QString::arg to
        // build what it expects, as convert does.
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("abc") << "abc" << "'abc' is not a valid integer value";
        QTest::newRow("empty") << "" << "'' is not a valid integer value";
        // The text itself contains a placeholder. It has to come through as typed, which a second
        // arg call on the finished message would spoil.
        QTest::newRow("percent sign") << "%1x" << "'%1x' is not a valid integer value";
        // clang-format on
    }

    void errorText()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            StrToInt(text);
            QFAIL("no error raised");
        } catch (const AppError& error) {
            QCOMPARE(error.message(), message);
        }
    }
};

QTEST_GUILESS_MAIN(StrToIntTest)
#include "tst_public_strtoint.moc"
