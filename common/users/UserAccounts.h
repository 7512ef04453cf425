// The users of the system database: login, registration, recovery, user manager and password change.
#pragma once

#include "platform/IniFile.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class TLDmlBase;

// The users of the system database: login, registration, recovery, the user manager's commands and the password
// change, as plain functions over the shared data module. Passwords and recovery answers are kept as salted
// hashes and compared through secrets::verify; every value reaches SQL as a bound parameter.
namespace users {

// One LUsers row, without its password and answers (only whether answers are stored).
struct UserRecord {
    int id = -1;
    QString userName;
    int canLogin = 0;
    int superUser = 0;
    int sysUser = 0;
    int online = 0;
    int autoFindPassWord = 0;
    QString certificateName;
    QString certificateNo;
    QString question1;
    QString question2;
    bool hasAnswer1 = false;
    bool hasAnswer2 = false;
};

QVector<UserRecord> allUsers(TLDmlBase& dml);
std::optional<UserRecord> userById(TLDmlBase& dml, int id);
// The row whose UserName is exactly this name (letter case counts).
std::optional<UserRecord> userByExactName(TLDmlBase& dml, const QString& name);

// ---- Login ----

enum class LoginCheck { Ok, NoSuchUser, Disabled, WrongPassword };
// Finds the user ignoring letter case, refuses a disabled one and compares the password exactly.
LoginCheck checkLogin(TLDmlBase& dml, const QString& name, const QString& password, UserRecord* found = nullptr);
// checkLogin, and on success marks the user online under the typed name and sets IsSuperUser; a password hash of
// fewer rounds than new hashes get is stored anew.
LoginCheck logIn(TLDmlBase& dml, const QString& name, const QString& password);
QString loginRefusalText(LoginCheck result);

// The remembered user names of "System.Ini" (section "UserNames", keys "User" + number).
struct NameHistory {
    QStringList names;   // the names kept, in file order
    QString currentName; // the last user's name when it is among them, else empty
};
QString systemIniPath(const TLDmlBase& dml);
// Reads the history; a name that is no longer exactly a user's name is removed from the file.
NameHistory loadUserNameHistory(TLDmlBase& dml);
// Remembers a typed name after a login; names holds the names loaded. How the save of the file ended: false, with its
// kind and cause, when it did not (another program's save held its lock past the wait, or it cannot be written).
IniFile::SaveResult saveUserNameHistory(const TLDmlBase& dml, const QString& typedName, const QStringList& names);

// ---- The fields of the registration window and the user editor ----

struct UserFields {
    QString userName;
    QString password;
    QString confirmation;
    int kind = -1; // 0 operator, 1 administrator, -1 none chosen
    QString certificateName;
    QString certificateNo;
    QString question1;
    QString answer1;
    QString question2;
    QString answer2;
};

// Password and confirmation, each trimmed, are equal.
bool passwordsMatch(const UserFields& fields);
// Document kind and number, both questions and both answers, trimmed, are all filled. When editing an existing
// user, an answer left empty stands for the stored one.
bool protectionComplete(const UserFields& fields, const UserRecord* existing = nullptr);
// Appends a user, name and password as typed. enabled writes CanLogin 1; otherwise CanLogin is left at its
// default 0 (self-registration). Returns the new UserID, or -1 when a user of this name exists (letter case
// ignored).
int addUser(TLDmlBase& dml, const UserFields& fields, bool enabled);
// The user editor's fields as they are to be stored: a field the user left as the editor read it (read) takes the
// value stored now, so that another administrator's change of it since is kept.
UserFields mergedUserFields(const UserFields& fields, const UserRecord& read, const UserRecord& stored);
// The user editor's save of an existing user: kind, password protection and CanLogin 1; name and password stay.
// Only what the user changed since the editor read the row (read) is written over what is stored now, and an
// answer left empty keeps the stored answer. False, writing nothing, when the user is no longer there.
bool saveUser(TLDmlBase& dml, int id, const UserFields& fields, const UserRecord& read);

// ---- Password recovery ----

enum class RecoveryStart { Ok, EmptyName, NoSuchUser, NotProtected };
RecoveryStart checkRecoveryUser(TLDmlBase& dml, const QString& name);
enum class RecoveryAnswers { Ok, NoSuchUser, WrongCertificate, WrongAnswer1, WrongAnswer2 };
// Compares the document number and both answers exactly with those of the user of exactly this name.
RecoveryAnswers checkRecoveryAnswers(TLDmlBase& dml, const QString& name, const QString& certificateNo,
                                     const QString& answer1, const QString& answer2);
// Sets a new password for a user who has proved the identity: the answers are checked again before anything is
// written. False when they do not hold.
bool setRecoveredPassword(TLDmlBase& dml, const QString& name, const QString& certificateNo, const QString& answer1,
                          const QString& answer2, const QString& newPassword);

// ---- User manager ----

// Why the user manager leaves a user alone; Gone: another program deleted the user meanwhile.
enum class Protection { None, LoggedIn, BuiltIn, Gone };
// Deletes the user unless logged in, built in or gone.
Protection deleteUser(TLDmlBase& dml, int id);
// Sets CanLogin (1 enable, 0 disable) unless the user is built in or gone.
Protection setCanLogin(TLDmlBase& dml, int id, int value);
// What the user windows say of a user another program deleted meanwhile: "用户 [name] 已被其他程序删除！", or with
// what cannot be done after the comma ("用户 [name] 已被其他程序删除，不能保存！").
QString deletedElsewhereText(const QString& userName, const QString& consequence = {});

// ---- Password change ----

enum class PasswordChange { Ok, WrongOldPassword, Mismatch };
// Changes the password of the user named like currentUserName (letter case ignored); comparisons are exact.
PasswordChange changePassword(TLDmlBase& dml, const QString& currentUserName, const QString& oldPassword,
                              const QString& newPassword, const QString& confirmation);

} // namespace users
