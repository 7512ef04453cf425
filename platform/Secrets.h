// Salted PBKDF2 hashes of passwords and recovery answers, and random bytes.
#pragma once

#include <QByteArray>
#include <QString>

// Salted PBKDF2 hashes of passwords and recovery answers, and random bytes.
namespace secrets {
// The PBKDF2-HMAC-SHA256 rounds of new hashes.
constexpr int kDefaultIterations = 600000;
// Tests only: new hashes get count rounds instead of kDefaultIterations (a low count keeps tests that create many
// users fast). Returns the count in force before.
int setIterations(int count);

// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>"
QString hash(const QString& plain);
// True when plain matches a stored hash. A stored value that is not a hash never matches.
bool verify(const QString& plain, const QString& stored);
bool isHash(const QString& stored);
// True when stored is a hash of fewer rounds than new hashes get: it is to be made anew from the plain text at the
// next chance.
bool needsRehash(const QString& stored);
QByteArray randomBytes(int count);
// A key of keyLength bytes from a password and salt (PBKDF2-HMAC-SHA256).
QByteArray deriveKey(const QString& password, const QByteArray& salt, int iterations, int keyLength);
} // namespace secrets
