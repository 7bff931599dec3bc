#include "ConfusableSkeleton.h"

#include <QtGlobal>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>
#include <unicode/utypes.h>

#include <string_view>

namespace ConfusableSkeleton {
namespace {

// Mapping and normalising again settles every single character within two
// rounds; the bound keeps a hostile text from costing more than a few.
constexpr int MaxRounds = 4;

QString toQString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The letter or digit an enclosed form holds, read from its name
// ("NEGATIVE CIRCLED LATIN CAPITAL LETTER C", "DINGBAT NEGATIVE CIRCLED
// DIGIT ONE", "REGIONAL INDICATOR SYMBOL LETTER C"); -1 for any other
// character. Only the blocks of enclosed forms are read: elsewhere a name
// ending in a digit's name is a digit of another script, drawn otherwise.
UChar32 enclosedCharacter(UChar32 c)
{
    const UBlockCode block = ublock_getCode(c);
    if (block != UBLOCK_ENCLOSED_ALPHANUMERICS && block != UBLOCK_ENCLOSED_ALPHANUMERIC_SUPPLEMENT
        && block != UBLOCK_DINGBATS)
        return -1;
    char buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_charName(c, U_UNICODE_CHAR_NAME, buffer, int32_t(sizeof buffer), &status);
    if (U_FAILURE(status) || length <= 0 || length >= int32_t(sizeof buffer))
        return -1;
    const std::string_view name(buffer, size_t(length));
    const size_t space = name.rfind(' ');
    if (space == std::string_view::npos)
        return -1;
    const std::string_view before = name.substr(0, space);
    const std::string_view last = name.substr(space + 1);
    if (last.size() == 1 && last.front() >= 'A' && last.front() <= 'Z' && endsWith(before, " LETTER"))
        return endsWith(before, "SMALL LETTER") ? UChar32(last.front() - 'A' + 'a') : UChar32(last.front());
    if (!endsWith(before, " DIGIT"))
        return -1;
    static const std::string_view digits[] = {"ZERO", "ONE", "TWO",   "THREE", "FOUR",
                                              "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"};
    for (int digit = 0; digit < 10; ++digit) {
        if (last == digits[digit])
            return UChar32('0' + digit);
    }
    return -1;
}

// The text with its enclosed letters and digits read as what they hold.
icu::UnicodeString withEnclosedRead(const icu::UnicodeString& text)
{
    icu::UnicodeString read;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        const UChar32 held = c >= 0x80 ? enclosedCharacter(c) : -1;
        read.append(held >= 0 ? held : c);
    }
    return read;
}

class Checker
{
public:
    Checker()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_spoof.adoptInstead(uspoof_open(&status));
        m_nfkc = icu::Normalizer2::getNFKCInstance(status);
        if (U_FAILURE(status)) {
            qWarning("Unicode confusables data unavailable: %s", u_errorName(status));
            m_spoof.adoptInstead(nullptr);
            m_nfkc = nullptr;
        }
    }

    bool isValid() const { return m_spoof.isValid() && m_nfkc; }

    // Mapped, then brought to NFKC and mapped again until that changes
    // nothing (or MaxRounds did not settle it).
    QString settledSkeleton(const icu::UnicodeString& text) const
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString current;
        uspoof_getSkeletonUnicodeString(m_spoof.getAlias(), 0, text, current, &status);
        for (int round = 0; round < MaxRounds && U_SUCCESS(status); ++round) {
            icu::UnicodeString next;
            uspoof_getSkeletonUnicodeString(m_spoof.getAlias(), 0, m_nfkc->normalize(current, status), next,
                                            &status);
            if (next == current)
                break;
            current = next;
        }
        return U_SUCCESS(status) ? toQString(current) : QString();
    }

    QString nfkcSkeleton(const icu::UnicodeString& text) const
    {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString normal = m_nfkc->normalize(text, status);
        return U_SUCCESS(status) ? settledSkeleton(normal) : QString();
    }

private:
    icu::LocalUSpoofCheckerPointer m_spoof;
    const icu::Normalizer2* m_nfkc = nullptr;
};

const Checker& checker()
{
    static const Checker checker;
    return checker;
}

icu::UnicodeString toUnicodeString(QStringView text)
{
    return icu::UnicodeString(false, text.utf16(), int32_t(text.size()));
}

} // namespace

QString of(QStringView text)
{
    if (!checker().isValid() || text.isEmpty())
        return QString();
    return checker().settledSkeleton(toUnicodeString(text));
}

QStringList readings(QStringView text)
{
    const QString shown = of(text);
    if (shown.isEmpty())
        return QStringList();
    QStringList all{shown};
    const icu::UnicodeString source = toUnicodeString(text);
    all << checker().nfkcSkeleton(source);
    const icu::UnicodeString enclosedRead = withEnclosedRead(source);
    if (enclosedRead != source)
        all << checker().nfkcSkeleton(enclosedRead);
    all.removeAll(QString());
    all.removeDuplicates();
    return all;
}

} // namespace ConfusableSkeleton
