#pragma once

#include "model/Transaction.h"

#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

// Whether a transaction's merchant is a company from the United States, by a
// fixed keyword test on its merchant key. Stateless; safe from any thread.
class USInstitutionDetector
{
public:
    USInstitutionDetector();

    const QSet<QString> &usCompanyKeywords() const { return *m_keywords; }

    bool isUSInstitution(const Transaction &transaction) const;
    // The merchant key is that of the trimmed counterparty when it is not
    // empty, else that of the description; an empty key is never a US company.
    bool isUSInstitution(const std::optional<QString> &counterparty, QStringView description) const;

private:
    const QSet<QString> *m_keywords;
};
