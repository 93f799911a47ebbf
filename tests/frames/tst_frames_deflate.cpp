// The PNG encoder's zlib stream and its prefix codes: every stream inflates (zlib
// itself checks the header, the blocks and the Adler-32) to exactly the bytes given,
// however they are cut into blocks; runs are coded as runs and incompressible bytes
// are stored; the codes are complete, prefix-free, within their length limit, and
// optimal where the limit does not bind.
#include "picture/HuffmanCode.h"
#include "picture/RunLengthDeflate.h"

#include <zlib.h>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

Bytes Random(size_t n, uint32_t seed)
{
    Bytes bytes(n);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(Next(seed));
    return bytes;
}

// Runs of random lengths (1 to 600) of random values, some of them small values as
// filtered picture rows mostly are.
Bytes Runs(size_t n, uint32_t seed)
{
    Bytes bytes;
    while (bytes.size() < n) {
        const size_t length = 1 + Next(seed) % 600;
        const uint8_t value = static_cast<uint8_t>(Next(seed) % 4 == 0 ? Next(seed) : Next(seed) % 5);
        bytes.insert(bytes.end(), std::min(length, n - bytes.size()), value);
    }
    return bytes;
}

// Symbol i (a byte value) occurring Fibonacci(i) times: an unlimited prefix code
// for them is longer than 15 bits.
Bytes Fibonacci(int symbols)
{
    Bytes bytes;
    uint32_t a = 1;
    uint32_t b = 1;
    for (int s = 0; s < symbols; ++s) {
        for (uint32_t k = 0; k < a; ++k)
            bytes.push_back(static_cast<uint8_t>(s * 7 + 1));  // never two alike in a row
        const uint32_t c = a + b;
        a = b;
        b = c;
    }
    // Spread the symbols so that equal ones seldom touch (no runs).
    uint32_t state = 5;
    for (size_t i = bytes.size(); i > 1; --i)
        std::swap(bytes[i - 1], bytes[Next(state) % i]);
    return bytes;
}

QByteArray Deflate(const Bytes& data, const std::vector<size_t>& cuts)
{
    QByteArray out("prefix");  // the stream is appended after what `out` holds
    picture::RunLengthDeflate deflate(&out);
    size_t from = 0;
    for (const size_t cut : cuts) {
        deflate.Add(data.data() + from, cut - from, false);
        from = cut;
    }
    deflate.Add(data.data() + from, data.size() - from, true);
    return out;
}

std::optional<Bytes> Inflate(const QByteArray& stream, size_t expected)
{
    Bytes out(expected + 1);
    uLongf size = static_cast<uLongf>(out.size());
    const int result = uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(stream.constData()),
                                  static_cast<uLong>(stream.size()));
    if (result != Z_OK)
        return std::nullopt;
    out.resize(size);
    return out;
}

}  // namespace

using Generator = std::function<Bytes()>;
Q_DECLARE_METATYPE(Generator)
Q_DECLARE_METATYPE(std::vector<size_t>)

class TestDeflate : public QObject {
    Q_OBJECT
private slots:
    void inflatesToTheSameBytes_data();
    void inflatesToTheSameBytes();
    void codesAreCompleteAndLimited_data();
    void codesAreCompleteAndLimited();
};

void TestDeflate::inflatesToTheSameBytes_data()
{
    QTest::addColumn<Generator>("make");
    QTest::addColumn<std::vector<size_t>>("cuts");  // where one Add ends and the next begins
    QTest::addColumn<double>("largestRatio");       // stream bytes at most this times the input, + 32 (0: no bound)

    const auto same = [](size_t n, uint8_t v) { return Generator([n, v] { return Bytes(n, v); }); };
    QTest::newRow("nothing") << Generator([] { return Bytes(); }) << std::vector<size_t>{} << 0.0;
    QTest::newRow("one byte") << same(1, 7) << std::vector<size_t>{} << 0.0;
    QTest::newRow("3 alike: no run yet") << same(3, 9) << std::vector<size_t>{} << 0.0;
    QTest::newRow("4 alike: a byte and a run of 3") << same(4, 9) << std::vector<size_t>{} << 0.0;
    QTest::newRow("259 alike: the longest run") << same(259, 0) << std::vector<size_t>{} << 0.0;
    QTest::newRow("260 alike: a byte left over") << same(260, 0) << std::vector<size_t>{} << 0.0;
    QTest::newRow("100000 alike") << same(100000, 0) << std::vector<size_t>{} << 0.01;
    QTest::newRow("no two alike in a row") << Generator([] {
        Bytes b(5000);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<uint8_t>(i % 2 ? 1 : 2);
        return b;
    }) << std::vector<size_t>{} << 0.25;
    QTest::newRow("every value, runs of each") << Generator([] {
        Bytes b;
        for (int v = 0; v < 256; ++v)
            b.insert(b.end(), static_cast<size_t>(1 + v % 13), static_cast<uint8_t>(v));
        return b;
    }) << std::vector<size_t>{} << 0.0;
    QTest::newRow("runs of small values") << Generator([] { return Runs(300000, 1); }) << std::vector<size_t>{} << 0.1;
    QTest::newRow("runs cut into many blocks, runs across the cuts")
        << Generator([] { return Runs(20000, 2); }) << std::vector<size_t>{1, 2, 3, 5, 600, 601, 4096, 9999, 10000}
        << 0.0;
    // The next block's run refers to the byte before it, not to the block's first.
    QTest::newRow("a block's first byte begins the next block's run") << Generator([] {
        Bytes b(5002, 9);
        b[1] = 7;
        return b;
    }) << std::vector<size_t>{2} << 0.0;
    QTest::newRow("empty blocks between")
        << Generator([] { return Runs(2000, 3); }) << std::vector<size_t>{0, 0, 1000, 1000, 2000} << 0.0;
    // Random bytes do not code smaller: stored, in pieces of at most 65535 bytes.
    QTest::newRow("random: stored") << Generator([] { return Random(200000, 4); }) << std::vector<size_t>{} << 1.0;
    QTest::newRow("random then runs, one block each") << Generator([] {
        Bytes b = Random(70000, 5);
        const Bytes r = Runs(70000, 6);
        b.insert(b.end(), r.begin(), r.end());
        return b;
    }) << std::vector<size_t>{70000} << 0.6;
    QTest::newRow("Fibonacci counts: codes cut to 15 bits")
        << Generator([] { return Fibonacci(27); }) << std::vector<size_t>{} << 0.0;
}

void TestDeflate::inflatesToTheSameBytes()
{
    QFETCH(Generator, make);
    QFETCH(std::vector<size_t>, cuts);
    QFETCH(double, largestRatio);
    const Bytes data = make();

    const QByteArray out = Deflate(data, cuts);
    QVERIFY(out.startsWith("prefix"));
    const QByteArray stream = out.mid(6);
    const std::optional<Bytes> inflated = Inflate(stream, data.size());
    QVERIFY2(inflated, "zlib refused the stream");
    QCOMPARE(inflated->size(), data.size());
    QVERIFY(*inflated == data);
    if (largestRatio > 0)
        QVERIFY2(static_cast<double>(stream.size()) <= largestRatio * static_cast<double>(data.size()) + 32,
                 qPrintable(QStringLiteral("%1 bytes for %2").arg(stream.size()).arg(data.size())));
}

void TestDeflate::codesAreCompleteAndLimited_data()
{
    QTest::addColumn<std::vector<uint32_t>>("counts");
    QTest::addColumn<int>("maxBits");
    QTest::addColumn<std::vector<uint8_t>>("optimal");  // the lengths expected, when the limit does not bind

    QTest::newRow("1, 1, 2, 4") << std::vector<uint32_t>{1, 1, 2, 4} << 15 << std::vector<uint8_t>{3, 3, 2, 1};
    QTest::newRow("uncounted symbols get no code")
        << std::vector<uint32_t>{0, 3, 0, 3, 0, 6} << 15 << std::vector<uint8_t>{0, 2, 0, 2, 0, 1};
    QTest::newRow("one symbol counted: a partner")
        << std::vector<uint32_t>{0, 0, 9, 0} << 15 << std::vector<uint8_t>{1, 0, 1, 0};
    QTest::newRow("286 alike") << std::vector<uint32_t>(286, 10) << 15 << std::vector<uint8_t>();
    std::vector<uint32_t> fibonacci;
    for (uint32_t a = 1, b = 1; fibonacci.size() < 30; std::swap(a, b), b += a)
        fibonacci.push_back(a);
    QTest::newRow("Fibonacci, 30 symbols, 15 bits") << fibonacci << 15 << std::vector<uint8_t>();
    fibonacci.resize(19);
    QTest::newRow("Fibonacci, 19 symbols, 7 bits") << fibonacci << 7 << std::vector<uint8_t>();
    std::vector<uint32_t> skewed(286, 1);
    skewed[0] = 4000000000u;
    QTest::newRow("one symbol nearly everything") << skewed << 15 << std::vector<uint8_t>();
}

void TestDeflate::codesAreCompleteAndLimited()
{
    QFETCH(std::vector<uint32_t>, counts);
    QFETCH(int, maxBits);
    QFETCH(std::vector<uint8_t>, optimal);
    std::vector<uint8_t> lengths(counts.size(), 99);
    std::vector<uint16_t> codes(counts.size());
    picture::BuildHuffmanCode(counts, maxBits, lengths, codes);

    if (!optimal.empty())
        QCOMPARE(lengths, optimal);
    // Complete: the code space used is exactly all of it.
    double kraft = 0;
    for (size_t s = 0; s < counts.size(); ++s) {
        QVERIFY2(lengths[s] <= maxBits, qPrintable(QStringLiteral("symbol %1: %2 bits").arg(s).arg(lengths[s])));
        if (counts[s] != 0)
            QVERIFY(lengths[s] > 0);
        if (lengths[s] > 0)
            kraft += 1.0 / static_cast<double>(1u << lengths[s]);
    }
    QCOMPARE(kraft, 1.0);
    // Prefix-free: no code (sent least significant bit first) begins another.
    for (size_t a = 0; a < counts.size(); ++a) {
        for (size_t b = 0; b < counts.size() && lengths[a] > 0; ++b) {
            if (a == b || lengths[b] < lengths[a])
                continue;
            const uint32_t mask = (1u << lengths[a]) - 1;
            QVERIFY2((codes[b] & mask) != codes[a], qPrintable(QStringLiteral("%1 begins %2").arg(a).arg(b)));
        }
    }
    // More frequent symbols never get longer codes.
    for (size_t a = 0; a < counts.size(); ++a) {
        for (size_t b = 0; b < counts.size(); ++b) {
            if (counts[a] > counts[b] && counts[b] > 0)
                QVERIFY(lengths[a] <= lengths[b]);
        }
    }
}

QTEST_GUILESS_MAIN(TestDeflate)
#include "tst_frames_deflate.moc"
