#pragma once

#include <QString>
#include <QStringView>

// What the classifier is shown of a transaction's text: its words, without the
// numbers (card numbers, dates, account numbers, references) and without the words of
// the banks' line shapes ("Betaling Bancontact … met KBC-debetkaart", "VIREMENT
// EUROPEEN … REFERENCE BANQUE"). Those stand in almost every line whatever was paid
// for, and in a hashed sentence vector they would crowd out the few words that say
// what the money was for. Stateless; safe from any thread.
class ClassifierText
{
public:
    // Diacritics folded, lower case, the remaining words of two letters or more joined
    // by one blank, each once, in the order they first stand; the empty text when
    // nothing is left.
    static QString of(QStringView text);
    // Tells models made for this text apart from models made for the raw text.
    static const QString identifierSuffix;
};
