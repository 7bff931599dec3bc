// A look-alike name is refused because of what it reads as. That reading
// is ICU's, not ours: each row is checked against ICU's own skeleton, NFKC
// and character names, called here directly, so that a row claims nothing
// ICU does not show, and a character refused by hand is one ICU's
// confusables really leave out.

#include "FileNameCases.h"
#include "PortableFileName.h"

#include <QString>
#include <QStringList>
#include <QtTest>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

namespace {

class Icu
{
public:
    Icu()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_spoof.adoptInstead(uspoof_open(&status));
        m_nfkc = icu::Normalizer2::getNFKCInstance(status);
        m_valid = U_SUCCESS(status);
    }

    bool isValid() const { return m_valid; }

    QString skeleton(const QString& text) const { return fromIcu(skeleton(toIcu(text))); }
    QString nfkc(const QString& text) const { return fromIcu(nfkc(toIcu(text))); }
    // S(N(S(text))): the name as shown.
    QString shownReading(const QString& text) const { return fromIcu(skeleton(nfkc(skeleton(toIcu(text))))); }
    // S(N(text)).
    QString nfkcReading(const QString& text) const { return fromIcu(skeleton(nfkc(toIcu(text)))); }

    static QString name(uint c)
    {
        char buffer[128];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_charName(UChar32(c), U_UNICODE_CHAR_NAME, buffer, int32_t(sizeof buffer), &status);
        return U_SUCCESS(status) ? QString::fromLatin1(buffer, length) : QString();
    }

private:
    static icu::UnicodeString toIcu(const QString& text)
    {
        return icu::UnicodeString(text.utf16(), int32_t(text.size()));
    }
    static QString fromIcu(const icu::UnicodeString& text)
    {
        return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
    }
    icu::UnicodeString skeleton(const icu::UnicodeString& text) const
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString result;
        uspoof_getSkeletonUnicodeString(m_spoof.getAlias(), 0, text, result, &status);
        return result;
    }
    icu::UnicodeString nfkc(const icu::UnicodeString& text) const
    {
        UErrorCode status = U_ZERO_ERROR;
        return m_nfkc->normalize(text, status);
    }

    icu::LocalUSpoofCheckerPointer m_spoof;
    const icu::Normalizer2* m_nfkc = nullptr;
    bool m_valid = false;
};

bool holdsSeparator(const QString& text)
{
    return text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char(':'));
}

// The digit or Latin letter ICU's name of a character ends in: "DINGBAT
// NEGATIVE CIRCLED DIGIT ONE" holds "1", "REGIONAL INDICATOR SYMBOL LETTER
// P" holds "P".
QString heldByName(const QString& name)
{
    static const QStringList digits{"ZERO", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"};
    const QStringList words = name.split(QLatin1Char(' '));
    if (words.size() < 2)
        return QString();
    const QString& last = words.last();
    const QString& before = words.at(words.size() - 2);
    if (before == QLatin1String("DIGIT") && digits.contains(last))
        return QString::number(digits.indexOf(last));
    if (before == QLatin1String("LETTER") && last.size() == 1)
        return name.contains(QLatin1String("SMALL LETTER")) ? last.toLower() : last;
    return QString();
}

} // namespace

class TestLookAlikeNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_icu.isValid()); }

    void readsAsWhatICUReads_data() { addLookAlikeCases(); }

    void readsAsWhatICUReads()
    {
        QFETCH(QString, path);
        QFETCH(QString, readsAs);
        QFETCH(IcuReading, reading);
        // Refused, as what it reads as is no name a file may keep.
        QCOMPARE(PortableFileName::nameOf(path), QString());
        QVERIFY(PortableFileName::nameOf(readsAs) != readsAs);

        const QString wanted = m_icu.skeleton(readsAs);
        const QString shown = m_icu.shownReading(path);
        const QString normal = m_icu.nfkcReading(path);
        const QByteArray said = "as shown: " + shown.toUtf8() + ", NFKC " + m_icu.nfkc(path).toUtf8() + " then "
            + normal.toUtf8() + ", wanted " + wanted.toUtf8();
        switch (reading) {
        case IcuReading::Shown:
            QVERIFY2(shown == wanted, said.constData());
            break;
        case IcuReading::Nfkc:
            QVERIFY2(normal == wanted, said.constData());
            // Mapped first, the name reads as something else.
            QVERIFY2(shown != wanted, said.constData());
            break;
        case IcuReading::EnclosedName: {
            QVERIFY2(shown != wanted && normal != wanted, said.constData());
            const QVector<uint> enclosed = path.toUcs4();
            const QVector<uint> plain = readsAs.toUcs4();
            QCOMPARE(enclosed.size(), plain.size());
            for (int i = 0; i < enclosed.size(); ++i) {
                if (enclosed.at(i) != plain.at(i))
                    QCOMPARE(heldByName(Icu::name(enclosed.at(i))), QString::fromUcs4(&plain.at(i), 1));
            }
            break;
        }
        case IcuReading::ByHand:
            // Were ICU to read it as a separator one day, the hand list
            // could let it go.
            QVERIFY2(!holdsSeparator(shown) && !holdsSeparator(normal), said.constData());
            break;
        }
    }

private:
    const Icu m_icu;
};

QTEST_GUILESS_MAIN(TestLookAlikeNames)
#include "tst_lookalikenames.moc"
