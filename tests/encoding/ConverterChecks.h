#pragma once
// What the converters' tests share: bytes as Qt and std strings, an
// encoding's label for a row, and the two checks of the forms a text was read
// in, each encoding's rows in the test file of the converter part that keeps
// them.

#include "encoding/core/TextEncoding.h"
#include "platform/core/Text.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QTest>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

Q_DECLARE_METATYPE(const tv::TextEncoding*)

namespace tv::test {

inline std::string_view sv(const QByteArray& b)
{
    return {b.constData(), size_t(b.size())};
}

inline QByteArray ba(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

inline QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

// The bytes of a literal, a zero byte among them.
template <size_t N> QByteArray raw(const char (&s)[N])
{
    return QByteArray(s, qsizetype(N - 1));
}

inline QByteArray utf8Of(uint32_t cp)
{
    std::string s;
    appendCodePoint(s, cp);
    return ba(s);
}

inline QString label(const TextEncoding* e)
{
    return QString::fromStdString(e->name()) + (e->hasByteOrderMark() ? "+mark" : "");
}

// What a text reads back as, written again with the forms noted on reading.
inline std::string throughForms(const TextEncoding* encoding, std::string_view bytes)
{
    TextForms forms;
    const std::string text = encoding->decode(bytes, &forms);
    encoding->noteForms(bytes, text, forms);
    return encoding->encode(text, &forms);
}

// Rows of bytes that come back as they were, with the forms noted on
// reading, line by line rather than kept whole.
inline void formsKeptColumns()
{
    QTest::addColumn<const TextEncoding*>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("written"); // with the forms noted on reading
}

inline void sameBytesRow(const char* name, const TextEncoding* e, const QByteArray& b)
{
    QTest::newRow(name) << e << b << b;
}

inline void checkFormsKept()
{
    QFETCH(const TextEncoding*, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, written);
    TextForms forms;
    const std::string text = encoding->decode(sv(bytes), &forms);
    encoding->noteForms(sv(bytes), text, forms);
    QCOMPARE(ba(encoding->encode(text, &forms)), written);
    QVERIFY2(!forms.keptWhole(), "kept whole, not line by line");
}

} // namespace tv::test
