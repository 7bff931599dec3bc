#include "ConfusableSkeleton.h"

#include <QtGlobal>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>
#include <unicode/utypes.h>

namespace ConfusableSkeleton {
namespace {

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

    QString skeleton(QStringView text) const
    {
        if (!m_spoof.isValid() || !m_nfkc || text.isEmpty())
            return QString();
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString source(false, text.utf16(), int32_t(text.size()));
        icu::UnicodeString first;
        uspoof_getSkeletonUnicodeString(m_spoof.getAlias(), 0, source, first, &status);
        const icu::UnicodeString normal = m_nfkc->normalize(first, status);
        icu::UnicodeString result;
        uspoof_getSkeletonUnicodeString(m_spoof.getAlias(), 0, normal, result, &status);
        if (U_FAILURE(status))
            return QString();
        return QString(reinterpret_cast<const QChar*>(result.getBuffer()), result.length());
    }

private:
    icu::LocalUSpoofCheckerPointer m_spoof;
    const icu::Normalizer2* m_nfkc = nullptr;
};

} // namespace

QString of(QStringView text)
{
    static const Checker checker;
    return checker.skeleton(text);
}

} // namespace ConfusableSkeleton
