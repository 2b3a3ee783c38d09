#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <optional>

// The communication of a CODA movement as its records write it: one text over record 2.1
// (positions 63-115), 2.2 (11-63) and 2.3 (83-125), continued at the same character, so
// its parts are joined without a separator. A structured one opens with its three-digit
// type and puts its fields at fixed places of that text. Pure; any thread.
namespace CODACommunication {

// The three parts, 53, 53 and 43 characters.
constexpr qsizetype zoneLength = 149;
using Zone = QVarLengthArray<char16_t, zoneLength>;

// The parts joined into `zone`, each padded to its width, as a shorter line leaves it;
// the view of it.
QStringView joinedZone(Zone &zone, QStringView first, QStringView second, QStringView third);

// The zone as text: control characters out, trimmed at both ends of the whole (never
// between parts).
QString writtenText(QStringView zone);

// A structured communication (`zone`: the joined parts untrimmed, its type first) as a user
// knows it: the payment reference of 101 and 102 as "+++123/4567/89012+++", a card
// payment's merchant and place, a direct debit's communication, creditor and mandate, a
// fee's calculation, and so on for the types of the layout. None for a type not read, or
// for fields that do not hold what their type says (the text is then kept as written).
std::optional<QString> readStructured(QStringView zone);

// The communication as the reader before this one gave it: the parts of 2.1 and 2.2
// trimmed each and joined by a space, the third part not read, a structured one reduced
// to its payment reference or kept. For matching rows stored from that reading.
QString formerReading(QStringView first, QStringView second, bool structured);

} // namespace CODACommunication
