/*
 * Turns a PIN into a storable text and checks a typed PIN against it. make salts and derives,
 * parse takes the stored text apart and bounds what it finds, and matches derives again with the
 * parsed salt and round count. Since the count travels in the text, verifiers written under
 * another iterations value keep matching.
 */
#include "system/PinVerifier.h"

#include <QList>
#include <QRandomGenerator>

#include <openssl/crypto.h>
#include <openssl/evp.h>

QByteArray PinVerifier::derive(const QString &pin, const QByteArray &salt, int rounds)
{
    const QByteArray bytes = pin.toUtf8();
    QByteArray out(hashBytes, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(bytes.constData(), int(bytes.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), rounds,
                                     EVP_sha256(), int(out.size()), reinterpret_cast<unsigned char *>(out.data()));
    // An empty array is the failure signal that both make and matches test for; the uninitialised
    // buffer must not get out.
    return ok == 1 ? out : QByteArray();
}

QByteArray PinVerifier::make(const QString &pin)
{
    QByteArray salt(saltBytes, Qt::Uninitialized);
    for (char &byte : salt)
        byte = char(QRandomGenerator::system()->bounded(256));
    const QByteArray hash = derive(pin, salt, iterations);
    if (hash.isEmpty())
        return {};
    return "pbkdf2-sha256$" + QByteArray::number(iterations) + '$' + salt.toBase64() + '$' + hash.toBase64();
}

std::optional<PinVerifier::Verifier> PinVerifier::parse(const QByteArray &stored)
{
    const QList<QByteArray> parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256")
        return std::nullopt;
    bool ok = false;
    const int rounds = parts[1].toInt(&ok);
    // Bounds the rounds before any derivation, because the time a derivation takes grows with
    // them.
    if (!ok || rounds < 1 || rounds > maximumIterations)
        return std::nullopt;
    const auto salt = QByteArray::fromBase64Encoding(parts[2], QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3], QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.size() < 16 || salt.decoded.size() > 64 || hash.decoded.size() != hashBytes)
        return std::nullopt;
    return Verifier{rounds, salt.decoded, hash.decoded};
}

bool PinVerifier::matches(const QString &pin, const Verifier &verifier)
{
    const QByteArray derived = derive(pin, verifier.salt, verifier.iterations);
    // The size test goes first: a failed derivation is empty and would otherwise compare zero
    // bytes, which counts as equal.
    return derived.size() == verifier.hash.size()
           && CRYPTO_memcmp(derived.constData(), verifier.hash.constData(), size_t(derived.size())) == 0;
}
