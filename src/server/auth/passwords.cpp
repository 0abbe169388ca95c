/*
 * Wraps libsodium for password hashing and random tokens, and uses Qt's SHA-256 for the stored
 * token digest. libsodium is initialised once, on first use.
 */
#include "server/auth/passwords.h"

#include <QCryptographicHash>
#include <sodium.h>
#include <stdexcept>

namespace orvel::server {

namespace {
void sodiumHazir()
{
    // The static is set once, so if initialisation failed, every later call throws again.
    static const bool hazir = sodium_init() >= 0;
    if (!hazir)
        throw std::runtime_error("libsodium could not be initialised");
}
}  // namespace

QString hashPassword(const QString &sifre)
{
    sodiumHazir();
    // The text is upper-cased before hashing, so the hash matches only the upper-case form of what
    // was typed.
    const QByteArray duz = sifre.toUpper().toUtf8();
    char ozet[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(ozet, duz.constData(), std::size_t(duz.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("not enough memory to hash a password");
    return QString::fromLatin1(ozet);
}

bool passwordMatches(const QString &ozet, const QString &sifre)
{
    // Without a hash (an unknown name) one is checked all the same, so that
    // the time of the answer does not tell which names exist.
    static const QString kimseninki = hashPassword(QStringLiteral("-"));
    const bool ozetVar = isPasswordHash(ozet);
    const QByteArray o = (ozetVar ? ozet : kimseninki).toLatin1(), duz = sifre.toUtf8();
    // The verify runs before ozetVar is tested, so a missing hash takes the same time and still
    // answers false.
    return crypto_pwhash_str_verify(o.constData(), duz.constData(), std::size_t(duz.size())) == 0 && ozetVar;
}

bool isPasswordHash(const QString &deger)
{
    return deger.startsWith(QLatin1String("$argon2id$")) && deger.size() < int(crypto_pwhash_STRBYTES);
}

std::string randomToken()
{
    sodiumHazir();
    unsigned char b[32];
    randombytes_buf(b, sizeof b);
    // 32 bytes give 43 URL-safe characters without padding.
    char metin[sodium_base64_ENCODED_LEN(sizeof b, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(metin, sizeof metin, b, sizeof b, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return metin;
}

QString tokenDigest(const std::string &belirtec)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(belirtec), QCryptographicHash::Sha256).toHex());
}

}  // namespace orvel::server
