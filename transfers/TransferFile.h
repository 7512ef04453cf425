// Student transfer files: their tables, their password and the recognition of a file.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <stdexcept>

// Student transfer files: the nine student tables of some classes or of one school, in a database protected by the
// transfer password, exchanged between installations.
namespace transfers {

// A transfer step that failed; what() is the program's message (UTF-8).
class TransferError : public std::runtime_error {
public:
    explicit TransferError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

// The value every installation uses unless its settings say otherwise, so each reads every other's files.
inline constexpr char kDefaultTransferPassword[] = "plomvirtuskadenhowle";

// The transfer password: "System.Ini" in systemDir, section "Transfer", key "Password"; the default value when the
// setting is absent.
QString transferPassword(const QString& systemDir);

// The recognition of a transfer file: it opens with password (an unprotected file, or one protected with another
// password, does not), holds tables only (no trigger, no view), and every table either begins with "C" or "Z"
// (either case) or has the name of a table of the local data database (localTables, letter case ignored); an
// empty file is none.
bool isTransferFile(const QString& path, const QString& password, const QStringList& localTables);

// The longest file name, in UTF-8 bytes, that the usual Linux file systems take.
constexpr int kMaxFileNameBytes = 255;

// A school's name made fit to be one file name in a folder: no character that a file name may not hold
// (data_files::isFileNameCharacter) and no leading dots, and no more than maxBytes in UTF-8 (a longer name is cut at a
// character boundary); an empty result becomes "_".
QString safeFileName(const QString& name, int maxBytes = kMaxFileNameBytes);

// True when the two paths name one file (the second may not exist yet).
bool sameFile(const QString& a, const QString& b);

} // namespace transfers
