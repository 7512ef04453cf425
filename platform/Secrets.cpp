/*
 * Hashes a password or recovery answer with PBKDF2-HMAC-SHA256 under a fresh random salt and
 * stores the prefix, rounds, salt and hash as four '$'-separated fields. verify splits such a
 * value back, derives again with its own salt and rounds, and compares the two in constant time.
 * The round count for new hashes is process-wide state that setIterations changes and both hash
 * and needsRehash read.
 */
#include "platform/Secrets.h"

#include <QStringList>
#include <atomic>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace secrets {

namespace {
std::atomic<int> g_iterations = kDefaultIterations;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
const char* kPrefix = "pbkdf2-sha256";
} // namespace

QByteArray randomBytes(int count) {
    QByteArray b(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), count) != 1)
        throw std::runtime_error("no random bytes");
    return b;
}

QByteArray deriveKey(const QString& password, const QByteArray& salt, int iterations, int keyLength) {
    QByteArray pw = password.toUtf8();
    QByteArray out(keyLength, '\0');
    if (PKCS5_PBKDF2_HMAC(pw.constData(), pw.size(), reinterpret_cast<const unsigned char*>(salt.constData()),
                          salt.size(), iterations, EVP_sha256(), keyLength,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("key derivation failed");
    return out;
}

int setIterations(int count) {
    // Counts below 1 become 1; the old count is handed back so a test can restore it.
    return g_iterations.exchange(qMax(1, count));
}

QString hash(const QString& plain) {
    // Read once, so the rounds written into the value are those that derived it.
    const int iterations = g_iterations;
    QByteArray salt = randomBytes(kSaltBytes);
    QByteArray h = deriveKey(plain, salt, iterations, kHashBytes);
    return QString("%1$%2$%3$%4")
        .arg(kPrefix)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(h.toBase64()));
}

namespace {
// The four parts of a stored hash (prefix, iterations, salt, hash), or none when the value is no hash.
QStringList hashParts(const QString& stored) {
    QStringList parts = stored.split('$');
    // Anything but exactly four fields under this prefix, such as a plain-text password, yields an
    // empty list.
    return parts.size() == 4 && parts[0] == kPrefix ? parts : QStringList();
}

// The rounds of a stored hash (its parts); 0 when the value is no hash.
int iterationsOf(const QStringList& parts) {
    bool ok = false;
    // A field that is no number leaves ok false, so the value counts as no hash.
    const int iterations = parts.isEmpty() ? 0 : parts[1].toInt(&ok);
    return ok && iterations >= 1 ? iterations : 0;
}
} // namespace

bool isHash(const QString& stored) {
    return !hashParts(stored).isEmpty();
}

bool needsRehash(const QString& stored) {
    const int iterations = iterationsOf(hashParts(stored));
    return iterations > 0 && iterations < g_iterations;
}

bool verify(const QString& plain, const QString& stored) {
    const QStringList parts = hashParts(stored);
    const int iterations = iterationsOf(parts);
    if (iterations == 0)
        return false;
    QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // Without this, a zero-length comparison would match any password.
    if (expected.isEmpty())
        return false;
    // Deriving as many bytes as were stored lets a hash of another length still compare.
    QByteArray actual = deriveKey(plain, salt, iterations, expected.size());
    // The time taken does not depend on where the bytes first differ.
    return CRYPTO_memcmp(actual.constData(), expected.constData(), expected.size()) == 0;
}

} // namespace secrets
