#pragma once

#include <QString>
#include <QStringView>

// What a bank writes around a merchant's name that changes from one payment to the
// next, or only says how the money moved: the payment wording at the start ("BEA",
// "Betaling Bancontact", "Achat", "Kartenzahlung", "Direct debit"), dates and times,
// card and terminal numbers, transaction and bank references. Without them two
// purchases at one shop read alike, so a learned rule's merchant key leaves them out.
// The wording is data (payment-wording.tsv). Pure and stateless; safe from any thread.
class PaymentDetails
{
public:
    // The text without those parts, any case kept, with the separators they leave
    // behind tidied away. A text holding none of them comes back unchanged.
    static QString removed(QStringView text);

    PaymentDetails() = delete;
};
