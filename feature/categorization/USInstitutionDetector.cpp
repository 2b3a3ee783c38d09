/*
 * Reduces a transaction to one merchant key and looks in it for the keywords of a shared set,
 * stopping at the first hit.
 */
#include "categorization/USInstitutionDetector.h"

#include "categorization/KeywordMatcher.h"
#include "categorization/KeywordTables.h"
#include "core/Trim.h"
#include "model/LearnedCategoryRule.h"

namespace {

const QSet<QString> &keywordSet()
{
    // Built on first use and shared by every detector, which holds only a pointer to it.
    static const QSet<QString> keywords = [] {
        QSet<QString> set;
        for (const char16_t *keyword : usCompanyKeywordTexts)
            set.insert(QString::fromUtf16(keyword));
        return set;
    }();
    return keywords;
}

} // namespace

USInstitutionDetector::USInstitutionDetector()
    : m_keywords(&keywordSet())
{
}

bool USInstitutionDetector::isUSInstitution(const Transaction &transaction) const
{
    return isUSInstitution(transaction.counterparty(), transaction.description());
}

bool USInstitutionDetector::isUSInstitution(const std::optional<QString> &counterparty, QStringView description) const
{
    const QString trimmed = counterparty ? trimmedPlatform(*counterparty) : QString();
    // A counterparty that trims to nothing counts as absent, so the description supplies the key.
    QString key = LearnedCategoryRule::normalizedMerchantKey(trimmed.isEmpty() ? description : QStringView(trimmed));
    if (key.isEmpty())
        return false;
    // Already lower-case; only composed, as every searched text is.
    key = key.normalized(QString::NormalizationForm_C);
    // The set has no fixed order, which is harmless because only whether some keyword occurs
    // matters.
    for (const QString &keyword : *m_keywords) {
        if (KeywordMatcher::occursIn(key, keyword))
            return true;
    }
    return false;
}
