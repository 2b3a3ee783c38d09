#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The app-lock PIN's verifier: PBKDF2-HMAC-SHA256 over the PIN's UTF-8 bytes as typed (no
// normalisation), a random salt, in one text "pbkdf2-sha256$<iterations>$<salt b64>$<hash
// b64>" so that salt and hash are always written together. A short PIN only deters
// casual access: anyone who can read the user's unlocked keyring can still try every
// 4-digit PIN, only slowly (a derivation takes a good fraction of a second). Derivation is
// slow on purpose: never call it on the GUI thread. Any thread.
namespace PinVerifier {

inline constexpr int iterations = 600000;
inline constexpr int saltBytes = 16;
inline constexpr int hashBytes = 32;
// Verifiers from elsewhere may not ask for more work than this.
inline constexpr int maximumIterations = 10000000;

struct Verifier
{
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

QByteArray derive(const QString &pin, const QByteArray &salt, int iterations);
// A new verifier with a fresh salt from the system's secure generator.
QByteArray make(const QString &pin);
std::optional<Verifier> parse(const QByteArray &stored);
// Whether `pin` derives the stored hash; compared in constant time.
bool matches(const QString &pin, const Verifier &verifier);

} // namespace PinVerifier
