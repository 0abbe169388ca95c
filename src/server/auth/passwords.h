#pragma once
// Password hashes and secret tokens. Passwords are kept only as Argon2id hashes
// (libsodium's crypto_pwhash_str: salt and cost inside the text) and checked in
// constant time; session ids are random and stored only as their SHA-256.
#include <QString>
#include <string>

namespace orvel::server {

// The stored form of a password: as users type it (upper case, the way the
// client's login fields enter it), hashed.
QString hashPassword(const QString &sifre);
// Whether `sifre`, exactly as given, is the password behind `ozet`, in
// constant time and as slowly for a missing hash (false) as for a wrong one.
bool passwordMatches(const QString &ozet, const QString &sifre);
// Whether a stored value is already a hash (an old store keeps plain text).
bool isPasswordHash(const QString &deger);

// 256 random bits, URL-safe (a session id or a form token).
std::string randomToken();
// What the store keeps of a token: its SHA-256 in hexadecimal.
QString tokenDigest(const std::string &belirtec);

}  // namespace orvel::server
