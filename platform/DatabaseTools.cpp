#include "platform/DatabaseTools.h"

#include "platform/DataFiles.h"
#include "platform/Database.h"
#include "platform/Leftovers.h"
#include "platform/NewFiles.h"
#include "platform/Secrets.h"
#include "platform/SideFiles.h"
#include "platform/WriteTurn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

int g_lockWaitMs = 5000;

// The beginning of the name of every private folder in the system's temporary folder.
const char kPrivateFolderPrefix[] = "~SM";

// ---------------------------------------------------------------------------------------------------------------
// Protected file format: header (magic, version, PBKDF2 iteration count, salt, nonce), the AES-256-GCM
// ciphertext of the plain database, the 16-byte tag. The header is authenticated with the content.

const QByteArray kMagic("QMPROTDB", 8);
constexpr quint8 kVersion = 1;
constexpr quint32 kIterations = 200000;
// A header asking for far more rounds than this writer uses is no file of ours: deriving its key would hold up
// every opening for seconds.
constexpr quint32 kMaxIterations = 5 * kIterations;
constexpr int kSaltBytes = 16;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kHeaderBytes = 8 + 1 + 4 + kSaltBytes + kNonceBytes;
constexpr qint64 kChunkBytes = 1 << 20;

struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

struct Key {
    QByteArray bytes;
    Key(const QString& password, const QByteArray& salt, quint32 iterations)
        : bytes(secrets::deriveKey(password, salt, int(iterations), kKeyBytes)) {}
    ~Key() { OPENSSL_cleanse(bytes.data(), size_t(bytes.size())); }
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(bytes.constData()); }
};

const unsigned char* bytesOf(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// Encrypts everything readable from in into out.
bool encryptStream(QIODevice& in, QIODevice& out, const QString& password, QString* error) {
    const QByteArray salt = secrets::randomBytes(kSaltBytes);
    const QByteArray nonce = secrets::randomBytes(kNonceBytes);
    QByteArray header = kMagic;
    header.append(char(kVersion));
    char iterations[4];
    qToBigEndian(kIterations, iterations);
    header.append(iterations, 4);
    header.append(salt);
    header.append(nonce);

    const Key key(password, salt, kIterations);
    CipherContext c;
    int n = 0;
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.data(), bytesOf(nonce)) != 1 ||
        EVP_EncryptUpdate(c.ctx, nullptr, &n, bytesOf(header), int(header.size())) != 1) {
        setError(error, "cipher setup failed");
        return false;
    }
    if (out.write(header) != header.size()) {
        setError(error, out.errorString());
        return false;
    }
    QByteArray sealed(int(kChunkBytes) + 32, '\0');
    while (!in.atEnd()) {
        const QByteArray plain = in.read(kChunkBytes);
        if (plain.isEmpty() && !in.atEnd()) {
            setError(error, in.errorString());
            return false;
        }
        if (EVP_EncryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(sealed.data()), &n, bytesOf(plain),
                              int(plain.size())) != 1 ||
            out.write(sealed.constData(), n) != n) {
            setError(error, "encryption failed");
            return false;
        }
    }
    QByteArray tag(kTagBytes, '\0');
    if (EVP_EncryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(sealed.data()), &n) != 1 ||
        out.write(sealed.constData(), n) != n ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) != 1 || out.write(tag) != kTagBytes) {
        setError(error, "encryption failed");
        return false;
    }
    return true;
}

// Decrypts a protected file into plainPath (an existing private file, overwritten). Nothing of the content
// is kept when the tag does not match (wrong password, damaged file).
bool decryptFile(const QString& path, const QString& password, const QString& plainPath, QString* error) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error, in.errorString());
        return false;
    }
    const QByteArray header = in.read(kHeaderBytes);
    const qint64 cipherBytes = in.size() - kHeaderBytes - kTagBytes;
    if (header.size() != kHeaderBytes || !header.startsWith(kMagic) || quint8(header[8]) != kVersion ||
        cipherBytes < 0) {
        setError(error, "not a protected database");
        return false;
    }
    const quint32 iterations = qFromBigEndian<quint32>(header.constData() + 9);
    if (iterations < 1 || iterations > kMaxIterations) {
        setError(error, "not a protected database");
        return false;
    }
    const QByteArray salt = header.mid(13, kSaltBytes);
    const QByteArray nonce = header.mid(13 + kSaltBytes, kNonceBytes);

    QFile out(plainPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setError(error, out.errorString());
        return false;
    }
    const Key key(password, salt, iterations);
    CipherContext c;
    int n = 0;
    bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.data(), bytesOf(nonce)) == 1 &&
              EVP_DecryptUpdate(c.ctx, nullptr, &n, bytesOf(header), int(header.size())) == 1;
    QByteArray plain(int(kChunkBytes) + 32, '\0');
    for (qint64 left = cipherBytes; ok && left > 0;) {
        const QByteArray sealed = in.read(qMin(left, kChunkBytes));
        ok = !sealed.isEmpty() &&
             EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &n, bytesOf(sealed),
                               int(sealed.size())) == 1 &&
             out.write(plain.constData(), n) == n;
        left -= sealed.size();
    }
    QByteArray tag = ok ? in.read(kTagBytes) : QByteArray();
    ok = ok && tag.size() == kTagBytes &&
         EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
         EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &n) == 1 &&
         out.write(plain.constData(), n) == n && out.flush();
    if (!ok) {
        out.resize(0);
        setError(error, "wrong password or damaged file");
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------------------------
// Files.

// The journal and log SQLite keeps beside a database file, and the line of its waiting writers (db::beginWrite).
void removeSideFiles(const QString& path) {
    for (const QString& suffix : db::writeSideSuffixes())
        QFile::remove(path + suffix);
}

} // namespace

void removeDatabaseFiles(const QString& path) {
    QFile::remove(path);
    removeSideFiles(path);
}

namespace {

// Writes target anew through write(), in a file beside it that replaces it only when complete. What remains of
// an older database's journal or log beside the target no longer belongs to it and is removed. The new file is for
// its owner and group, or for its owner only when the file it replaces was (a private working copy stays private).
bool replaceFile(const QString& target, const std::function<bool(QIODevice&)>& write) {
    const QFileDevice::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QFileInfo old(target);
    const bool ownerOnly = old.exists() && !(old.permissions() & others);
    QSaveFile out(target);
    if (!openForOwnerAndGroup(out, QIODevice::WriteOnly,
                              ownerOnly ? QFile::ReadOwner | QFile::WriteOwner : ownerAndGroupFileMode()))
        return false;
    if (!write(out)) {
        out.cancelWriting();
        out.commit();
        return false;
    }
    if (!out.commit())
        return false;
    removeSideFiles(target);
    return true;
}

bool writeProtected(const QString& plainPath, const QString& target, const QString& password) {
    QFile in(plainPath);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return replaceFile(target, [&](QIODevice& out) { return encryptStream(in, out, password, nullptr); });
}

// Copies what is left of in to out; false when a read or a write fails.
bool copyStream(QIODevice& in, QIODevice& out) {
    while (!in.atEnd()) {
        const QByteArray b = in.read(kChunkBytes);
        if (b.isEmpty() || out.write(b) != b.size())
            return false;
    }
    return true;
}

bool writePlain(const QString& plainPath, const QString& target) {
    QFile in(plainPath);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return replaceFile(target, [&](QIODevice& out) { return copyStream(in, out); });
}

// A private folder for plain copies of protected databases and for temporary names: mode 0700, removed with
// everything in it. Its name carries the run's mark, so that what a killed run left in it is removed at a later
// start (RemoveDeadRunsPrivateFolders).
class PrivateFolder {
public:
    PrivateFolder() : dir_(leftovers::markedTemplate(QDir::tempPath() + "/" + kPrivateFolderPrefix)) {
        if (dir_.isValid())
            QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool isValid() const { return dir_.isValid(); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Leaves the folder in place when this goes; its path.
    QString keep() {
        dir_.setAutoRemove(false);
        return dir_.path();
    }
    // An empty file of mode 0600 in the folder (SQLite gives its journal and log the same mode); empty when there
    // is no folder or the file cannot be made.
    QString newFile(const QString& name) const {
        if (!dir_.isValid())
            return QString();
        const QString path = this->path(name);
        QFile f(path);
        return openForOwnerAndGroup(f, QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner)
                   ? path
                   : QString();
    }

private:
    QTemporaryDir dir_;
};

// Paths of protected databases open through ProtectedDatabase in this program.
QMutex g_openMutex;
QSet<QString> g_openProtected;

QString canonicalPath(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

bool isOpenProtected(const QString& path) {
    QMutexLocker lock(&g_openMutex);
    return g_openProtected.contains(canonicalPath(path));
}

// ---------------------------------------------------------------------------------------------------------------
// SQLite connections of the tools' own.

class RawDb {
public:
    ~RawDb() {
        if (h_)
            sqlite3_close_v2(h_);
    }
    bool open(const QString& path, int flags) {
        db::takeInstallRightsInSqlite();
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h_, flags, nullptr) != SQLITE_OK)
            return false;
        sqlite3_busy_timeout(h_, g_lockWaitMs);
        db::registerFunctions(h_);
        return true;
    }
    sqlite3* handle() const { return h_; }
    bool exec(const char* sql) { return sqlite3_exec(h_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // The first column of the first row as text; empty when the statement fails or yields no row.
    QString text(const char* sql) {
        QString value;
        return step(sql, QString(), &value) ? value : QString();
    }
    // Writes a compacted copy of the database to target, which must not exist or be empty.
    bool vacuumInto(const QString& target) { return step("VACUUM INTO ?1", target); }

private:
    // Runs one statement, with arg (when given) as its parameter ?1; *firstValue gets the first column of the first
    // row. False when the statement fails.
    bool step(const char* sql, const QString& arg, QString* firstValue = nullptr) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h_, sql, -1, &st, nullptr) != SQLITE_OK)
            return false;
        const QByteArray a = arg.toUtf8();
        if (!arg.isNull())
            sqlite3_bind_text(st, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        if (firstValue && rc == SQLITE_ROW && sqlite3_column_text(st, 0))
            *firstValue = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }

    sqlite3* h_ = nullptr;
};

// True when the database file passes SQLite's own check of its structure.
bool checkComplete(const QString& path) {
    RawDb d;
    return d.open(path, SQLITE_OPEN_READONLY) && d.text("PRAGMA quick_check") == "ok";
}

// Writes a compacted copy of source's database to target (which must not exist or be empty) and checks it.
bool compactInto(RawDb& source, const QString& target) {
    return source.vacuumInto(target) && checkComplete(target);
}

// Copies the whole content of source into destination in one write transaction of destination's.
bool copyContent(sqlite3* source, sqlite3* destination) {
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup)
        return false;
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    return step == SQLITE_DONE && finish == SQLITE_OK;
}

// How many copies a compaction makes, one after the other, while other connections save between a copy and its write.
constexpr int kCompactionCopies = 3;

enum class Replaced { Yes, Changed, Failed };

// Makes the compacted copy the content of target's database in one write. The write waits its turn in the line of the
// database's writers (other programs may be saving into it); its first step takes the database's lock and copies
// nothing. The copy holds what reader saw when its data_version was seen: when another connection has committed since
// then, writing the copy would undo that, and the write stops before it has written anything (Changed).
Replaced replaceWithCopy(RawDb& target, RawDb& reader, const QString& seen, const QString& copy) {
    RawDb compacted;
    if (!compacted.open(copy, SQLITE_OPEN_READONLY))
        return Replaced::Failed;
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", compacted.handle(), "main");
    if (!backup)
        return Replaced::Failed;
    int step = db::writeInTurn(
        target.handle(), [backup] { return sqlite3_backup_step(backup, 0); }, g_lockWaitMs);
    const bool locked = step == SQLITE_OK;
    const bool unchanged = locked && reader.text("PRAGMA data_version") == seen;
    if (unchanged)
        step = sqlite3_backup_step(backup, -1);
    // Finishing before the last step rolls the write back.
    const int finish = sqlite3_backup_finish(backup);
    if (locked && !unchanged)
        return Replaced::Changed;
    return step == SQLITE_DONE && finish == SQLITE_OK ? Replaced::Yes : Replaced::Failed;
}

// Compacts a plain database through scratch (which must not exist or be empty): a compacted copy is made and checked,
// and then becomes the database's content in one write, unless another connection saved in the meantime; then a new
// copy is made, a few times at most.
bool compactPlain(const QString& database, const QString& scratch) {
    if (!db::isSqliteFile(database))
        return false;
    RawDb target;
    RawDb reader;
    if (!target.open(database, SQLITE_OPEN_READWRITE) || !reader.open(database, SQLITE_OPEN_READWRITE))
        return false;
    for (int copy = 0; copy < kCompactionCopies; ++copy) {
        removeDatabaseFiles(scratch);
        const QString seen = reader.text("PRAGMA data_version");
        if (seen.isEmpty() || !compactInto(reader, scratch))
            return false;
        const Replaced replaced = replaceWithCopy(target, reader, seen, scratch);
        if (replaced == Replaced::Failed)
            return false;
        if (replaced == Replaced::Yes) {
            // Gives the freed pages back to the file system where no reader still needs the log.
            sqlite3_busy_timeout(target.handle(), g_lockWaitMs);
            target.exec("PRAGMA wal_checkpoint(TRUNCATE)");
            return true;
        }
    }
    return false;
}

// Holds a plain database exclusively (no other connection may have it open), so its file can be read as it
// is and replaced. False when another connection has the database open.
bool holdExclusively(RawDb& d, const QString& path) {
    return d.open(path, SQLITE_OPEN_READWRITE) && d.text("PRAGMA journal_mode=DELETE") == "delete" &&
           d.exec("BEGIN EXCLUSIVE");
}

// Writes the bytes of the database file that h holds into target (an existing private file, overwritten).
bool copyHeldFile(sqlite3* h, const QString& target) {
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (qint64 offset = 0;;) {
        bool ok = false;
        const QByteArray chunk = db::readDatabaseFile(h, offset, int(kChunkBytes), &ok);
        if (!ok || out.write(chunk) != chunk.size())
            return false;
        if (chunk.size() < kChunkBytes)
            return offset + chunk.size() > 0 && out.flush();
        offset += chunk.size();
    }
}

// Decrypts a protected database into a new file of the private folder; empty (with *error) when there is no
// private folder or the password does not open the database.
QString decryptToPrivate(const PrivateFolder& folder, const QString& path, const QString& password,
                         QString* error = nullptr) {
    const QString plain = folder.newFile("plain.db");
    if (plain.isEmpty()) {
        setError(error, "no private temporary folder");
        return QString();
    }
    return decryptFile(path, password, plain, error) ? plain : QString();
}

} // namespace

// -------------------------------------------------------------------------------------------------------------------

void setDatabaseToolsLockWait(int milliseconds) {
    g_lockWaitMs = qMax(0, milliseconds);
}

bool isProtectedDatabaseFile(const QString& path) {
    // Through SQLite: the file asked about may be a plain database that connections of this program have open.
    return db::fileStart(path, int(kMagic.size())) == kMagic;
}

QFileDevice::Permissions ownerAndGroupFileMode() {
    return QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
}

bool makeOwnerAndGroupOnly(const QString& path) {
    if (!QFileInfo(path).isDir())
        return QFile::setPermissions(path, ownerAndGroupFileMode());
    // Qt's rights have no set-group-id bit, and chmod without it would take it away.
    return ::chmod(QFile::encodeName(path).constData(), new_files::kInstallFolderMode) == 0;
}

bool makeOwnerAndGroupFolder(const QString& path) {
    return new_files::makeFolder(QFile::encodeName(path), new_files::kInstallFolderMode);
}

bool giveInstallFolderItsRights(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder);
    struct stat info = {};
    return ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::chmod(name.constData(), S_ISGID | S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH) == 0;
}

namespace {

// The process's umask, read without changing it (umask() sets it, which other threads making files at that moment
// would feel).
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Gives a file finished under a temporary name the rights of a file made at target: inside the install the install's,
// outside it those of the file it replaces, or what the clerk's umask gives a new file.
bool giveRightsOfPlace(const QString& finished, const QString& target) {
    if (data_files::isInsideInstall(target))
        return makeOwnerAndGroupOnly(finished);
    struct stat replaced = {};
    const QByteArray targetName = QFile::encodeName(target);
    const mode_t mode = ::stat(targetName.constData(), &replaced) == 0 && S_ISREG(replaced.st_mode)
                            ? replaced.st_mode & 0777
                            : 0666 & ~currentUmask();
    return ::chmod(QFile::encodeName(finished).constData(), mode) == 0;
}

} // namespace

bool makeFolderForOwnerAndGroup(const QString& path) {
    QStringList missing; // from the outermost in
    for (QFileInfo folder(QDir(path).absolutePath()); !folder.exists() && !folder.isRoot();
         folder = QFileInfo(folder.absolutePath()))
        missing.prepend(folder.absoluteFilePath());
    // Each folder is made on its own, so that only those made here are given the rights: one that another program
    // made in the meantime may be another user's of the group. One made inside the install has its rights from the
    // first moment, so that another clerk's program writing into it at once is not refused. None is made inside the
    // install's data or system folder, where a link in a working folder may lead. Outside the install a folder keeps
    // what the umask gives it.
    for (const QString& folder : missing) {
        if (data_files::isInsideDataOrSystemFolder(folder))
            return false;
        const bool made = data_files::isInsideInstall(folder) ? makeOwnerAndGroupFolder(folder) : QDir().mkdir(folder);
        if (!made && !QFileInfo(folder).isDir())
            return false;
    }
    return QFileInfo(path).isDir();
}

bool makeFolderForFile(const QString& filePath) {
    return makeFolderForOwnerAndGroup(QFileInfo(filePath).absolutePath());
}

bool openForOwnerAndGroup(QFileDevice& file, QIODevice::OpenMode mode, QFileDevice::Permissions rights) {
    const QFileDevice::Permissions others = QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    auto* plain = qobject_cast<QFile*>(&file);
    const bool isNew = plain && !QFileInfo::exists(plain->fileName());
    if (!file.open(mode))
        return false;
    if ((mode & QIODevice::Append) && !isNew)
        return true;
    if (rights == ownerAndGroupFileMode() && !data_files::isInsideInstall(file.fileName()))
        return true; // outside the install: what the system gave it
    if (file.setPermissions(rights & ~others))
        return true;
    // A QSaveFile or a QTemporaryFile drops what it wrote when it goes; a plain file made here is removed now.
    if (isNew && !qobject_cast<QTemporaryFile*>(&file)) {
        plain->close();
        plain->remove();
    }
    return false;
}

namespace {
bool cannotWrite(const QString& path, const QString& why, QString* cause) {
    if (cause)
        *cause = QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), why);
    return false;
}
} // namespace

bool writeFileForOwnerAndGroup(const QString& path, const QByteArray& bytes, QString* cause) {
    data_files::checkWriteTarget(path);
    makeFolderForFile(path); // when it cannot be made, opening the file says why
    QSaveFile file(path);
    if (openForOwnerAndGroup(file) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    return cannotWrite(path, file.errorString(), cause);
}

bool copyFileForOwnerAndGroup(const QString& source, const QString& target, QString* cause) {
    data_files::checkWriteTarget(target);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return cannotWrite(target, in.errorString(), cause);
    makeFolderForFile(target);
    QSaveFile out(target);
    if (!openForOwnerAndGroup(out))
        return cannotWrite(target, out.errorString(), cause);
    if (!copyStream(in, out)) {
        const QString why = in.error() != QFileDevice::NoError ? in.errorString() : out.errorString();
        out.cancelWriting();
        return cannotWrite(target, why, cause);
    }
    if (!out.commit())
        return cannotWrite(target, out.errorString(), cause);
    return true;
}

bool renameFinishedFile(const QString& finished, const QString& target, bool replaceExisting, QString* cause) {
    if (!giveRightsOfPlace(finished, target))
        return cannotWrite(target, QStringLiteral("the rights of %1 cannot be set").arg(finished), cause);
    if (replaceExisting) {
        if (std::rename(QFile::encodeName(finished).constData(), QFile::encodeName(target).constData()) == 0)
            return true;
        return cannotWrite(target, qt_error_string(errno), cause);
    }
    QFile file(finished);
    return file.rename(target) || cannotWrite(target, file.errorString(), cause);
}

bool placeFinishedFile(const QString& finished, const QString& target, bool replaceExisting, QString* cause) {
    data_files::checkWriteTarget(target);
    return renameFinishedFile(finished, target, replaceExisting, cause);
}

int RemoveDeadRunsPrivateFolders() {
    return leftovers::removeDeadRunsEntries(QDir::tempPath(), QString::fromLatin1(kPrivateFolderPrefix));
}

QString keptPrivateFolder() {
    static QMutex mutex;
    static QString made;
    const QMutexLocker lock(&mutex);
    if (!made.isEmpty() && QFileInfo(made).isDir() && !QFileInfo(made).isSymLink())
        return made;
    PrivateFolder folder;
    if (!folder.isValid())
        return QString();
    made = folder.keep();
    return made;
}

QString MakeTempFileName() {
    // One private folder for the whole run, so that no other user can see, take or plant a name handed out.
    static const PrivateFolder folder;
    if (!folder.isValid())
        return QString();
    for (;;) {
        const QString name =
            "~SM" + QString::number(QRandomGenerator::system()->generate64(), 16).toUpper().rightJustified(16, '0') +
            ".tmp";
        if (!QFileInfo::exists(folder.path(name)))
            return QDir::cleanPath(folder.path(name));
    }
}

bool CompactDatabase(const QString& database, const QString& scratch) {
    removeDatabaseFiles(scratch);
    const bool ok = compactPlain(database, scratch);
    removeDatabaseFiles(scratch);
    return ok;
}

bool CompactDatabaseWithPassword(const QString& database, const QString& password) {
    if (isOpenProtected(database))
        return false;
    PrivateFolder folder;
    if (!folder.isValid())
        return false;
    if (!isProtectedDatabaseFile(database))
        return password.isEmpty() && compactPlain(database, folder.newFile("compact.db"));
    if (password.isEmpty())
        return false;
    const QString plain = decryptToPrivate(folder, database, password);
    const QString compacted = folder.newFile("compact.db");
    if (plain.isEmpty() || compacted.isEmpty())
        return false;
    RawDb d;
    return d.open(plain, SQLITE_OPEN_READWRITE) && compactInto(d, compacted) &&
           writeProtected(compacted, database, password);
}

bool ChangeDatabasePassword(const QString& database, const QString& oldPassword, const QString& newPassword) {
    if (isOpenProtected(database))
        return false;
    if (isProtectedDatabaseFile(database)) {
        if (oldPassword.isEmpty())
            return false;
        PrivateFolder folder;
        const QString plain = decryptToPrivate(folder, database, oldPassword);
        if (plain.isEmpty())
            return false;
        return newPassword.isEmpty() ? writePlain(plain, database) : writeProtected(plain, database, newPassword);
    }
    if (!db::isSqliteFile(database) || !oldPassword.isEmpty())
        return false;
    if (newPassword.isEmpty())
        return true; // a plain database stays plain
    RawDb held;
    if (!holdExclusively(held, database))
        return false;
    // Nothing else has the file open and it has no log: its bytes are the whole database. They are read through the
    // held connection's own descriptor, since closing another one would drop the hold's lock.
    PrivateFolder folder;
    const QString plain = folder.newFile("plain.db");
    return !plain.isEmpty() && copyHeldFile(held.handle(), plain) && writeProtected(plain, database, newPassword);
}

bool CreateEmptyDatabase(const QString& target, const QString& password, quint8 overwrite) {
    if (QFileInfo::exists(target) && overwrite != 1)
        return false;
    PrivateFolder folder;
    const QString plain = folder.newFile("empty.db");
    if (plain.isEmpty())
        return false;
    {
        // Writing the schema once gives the file its database header.
        RawDb d;
        if (!d.open(plain, SQLITE_OPEN_READWRITE) || !d.exec("CREATE TABLE t(x); DROP TABLE t; VACUUM;"))
            return false;
    }
    return password.isEmpty() ? writePlain(plain, target) : writeProtected(plain, target, password);
}

// -------------------------------------------------------------------------------------------------------------------

struct ProtectedDatabase::Private {
    QString connection;
    QString path;
    QString password;
    std::unique_ptr<PrivateFolder> folder; // set for a protected database only
};

ProtectedDatabase::ProtectedDatabase() : d(std::make_unique<Private>()) {}

ProtectedDatabase::~ProtectedDatabase() {
    close();
}

bool ProtectedDatabase::open(const QString& connectionName, const QString& path, const QString& password,
                             QString* error) {
    close();
    if (!isProtectedDatabaseFile(path)) {
        if (!db::isSqliteFile(path)) {
            setError(error, QString("not a database: %1").arg(path));
            return false;
        }
        if (!password.isEmpty()) {
            setError(error, "the database has no password");
            return false;
        }
        if (!db::openDatabase(connectionName, path, error).isOpen())
            return false;
        d->connection = connectionName;
        d->path = path;
        return true;
    }
    if (password.isEmpty()) {
        setError(error, "wrong password or damaged file");
        return false;
    }
    auto folder = std::make_unique<PrivateFolder>();
    const QString plain = decryptToPrivate(*folder, path, password, error);
    if (plain.isEmpty() || !db::openDatabase(connectionName, plain, error).isOpen()) {
        db::closeDatabase(connectionName);
        return false;
    }
    d->connection = connectionName;
    d->path = path;
    d->password = password;
    d->folder = std::move(folder);
    QMutexLocker lock(&g_openMutex);
    g_openProtected.insert(canonicalPath(path));
    return true;
}

QSqlDatabase ProtectedDatabase::database() const {
    return QSqlDatabase::database(d->connection, false);
}

bool ProtectedDatabase::isOpen() const {
    return !d->connection.isEmpty() && database().isOpen();
}

bool ProtectedDatabase::save(QString* error) {
    if (!isOpen()) {
        setError(error, "not open");
        return false;
    }
    if (!d->folder)
        return true;
    // A snapshot through SQLite takes in what still lies in the log.
    const QString snapshot = d->folder->newFile("snapshot.db");
    bool ok = false;
    {
        RawDb copy;
        ok = !snapshot.isEmpty() && copy.open(snapshot, SQLITE_OPEN_READWRITE) &&
             copyContent(db::handle(database()), copy.handle());
    }
    ok = ok && writeProtected(snapshot, d->path, d->password);
    removeDatabaseFiles(snapshot);
    if (!ok)
        setError(error, QString("cannot write %1").arg(d->path));
    return ok;
}

void ProtectedDatabase::close() {
    if (d->connection.isEmpty())
        return;
    db::closeDatabase(d->connection);
    if (d->folder) {
        QMutexLocker lock(&g_openMutex);
        g_openProtected.remove(canonicalPath(d->path));
    }
    d->folder.reset();
    d->password.fill(QChar(0));
    d->password.clear();
    d->connection.clear();
    d->path.clear();
}
