/*
 * Reads and writes the LUsers table over the data module's system connection for login,
 * registration, the user editor, password recovery, the user manager and password change. Every
 * row read goes through one column list and recordFrom, which reduces the two answer columns to
 * has-answer flags, so a UserRecord never carries a hash. The password and answers are fetched on
 * their own through storedSecret, and only when they are compared. Checks return enum results. The
 * editor's and user manager's writes re-read the row inside a transaction, so a row that another
 * program deleted or changed meanwhile is seen before anything is written.
 */
#include "common/users/UserAccounts.h"

#include "common/core/LDmlBase.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/Secrets.h"

#include <QSqlQuery>

namespace users {

namespace {

// The order of these columns fixes the positions that recordFrom reads. A column added, dropped or
// moved here must be matched there.
const char* kUserColumns = "UserID, UserName, CanLogin, SuperUser, SysUser, OnLine, AutoFindPassWord, "
                           "CertificateName, CertificateNo, Question1, Question2, Answer1, Answer2";

// Reads by position a row selected with kUserColumns. The two answer hashes become only whether
// they are non-empty, which matches answerToStore: it stores a blank answer as empty.
UserRecord recordFrom(const QSqlQuery& q) {
    UserRecord r;
    r.id = q.value(0).toInt();
    r.userName = q.value(1).toString();
    r.canLogin = q.value(2).toInt();
    r.superUser = q.value(3).toInt();
    r.sysUser = q.value(4).toInt();
    r.online = q.value(5).toInt();
    r.autoFindPassWord = q.value(6).toInt();
    r.certificateName = q.value(7).toString();
    r.certificateNo = q.value(8).toString();
    r.question1 = q.value(9).toString();
    r.question2 = q.value(10).toString();
    r.hasAnswer1 = !q.value(11).toString().isEmpty();
    r.hasAnswer2 = !q.value(12).toString().isEmpty();
    return r;
}

// Pastes the caller's condition after WHERE and returns only the first row, or nullopt when no row
// matches. Because the condition becomes SQL text, callers pass fixed text and put the values in
// params. The condition may end in an ORDER BY, as it does in userByExactName.
std::optional<UserRecord> firstUser(TLDmlBase& dml, const QString& where, const QVariantMap& params) {
    QSqlQuery q = db::run(dml.ADOConnSys(), QString("SELECT %1 FROM LUsers WHERE %2").arg(kUserColumns, where), params);
    if (!q.next())
        return std::nullopt;
    return recordFrom(q);
}

// The stored hash of one of the secret columns.
QString storedSecret(TLDmlBase& dml, int id, const char* column) {
    // The column name is pasted into the SQL text, so callers pass only the fixed names PassWord,
    // Answer1 and Answer2. The id goes in as a bound value.
    return db::scalar(dml.ADOConnSys(), QString("SELECT %1 FROM LUsers WHERE UserID=:id").arg(column), {{"id", id}})
        .toString();
}

// An answer that is blank once trimmed is stored empty: it leaves the protection incomplete, so it is never
// asked for. Every other answer is stored as a hash of the text as typed.
QString answerToStore(const QString& typed) {
    // For example, "   " is stored empty and so counts as no answer. " red " is hashed with its
    // spaces, so the answer must later be typed with them.
    return typed.trimmed().isEmpty() ? QString() : secrets::hash(typed);
}

// Holds the parameters that addUser and saveUser share. Any kind other than 1, including -1 for
// none chosen, is stored as SuperUser 0. complete becomes AutoFindPassWord, the flag that
// checkRecoveryUser requires before recovery can start.
QVariantMap protectionParams(const UserFields& f, bool complete) {
    return {{"SuperUser", f.kind == 1 ? 1 : 0},
            {"AutoFindPassWord", complete ? 1 : 0},
            {"CertificateName", f.certificateName},
            {"CertificateNo", f.certificateNo},
            {"Question1", f.question1},
            {"Question2", f.question2}};
}

// Stores a fresh hash of the password exactly as given, untrimmed. The rehash, password recovery
// and password change all write through this.
void writePassword(TLDmlBase& dml, int id, const QString& password) {
    db::run(dml.ADOConnSys(), "UPDATE LUsers SET PassWord=:PassWord WHERE UserID=:id",
            {{"PassWord", secrets::hash(password)}, {"id", id}});
}

// A password hash of fewer rounds than new hashes get is made anew once the password has proved right.
void upgradePasswordHash(TLDmlBase& dml, int id, const QString& password) {
    // Runs only after verify accepted the password, so the text in hand is the right one to hash
    // again.
    if (secrets::needsRehash(storedSecret(dml, id, "PassWord")))
        writePassword(dml, id, password);
}

} // namespace

// Returns every row in UserID order, or an empty vector when the table has no rows.
QVector<UserRecord> allUsers(TLDmlBase& dml) {
    QVector<UserRecord> list;
    QSqlQuery q = db::run(dml.ADOConnSys(), QString("SELECT %1 FROM LUsers ORDER BY UserID").arg(kUserColumns));
    while (q.next())
        list << recordFrom(q);
    return list;
}

// Returns nullopt when no row has this id, for example after another program deleted it. The
// user-manager commands turn this into Gone.
std::optional<UserRecord> userById(TLDmlBase& dml, int id) {
    return firstUser(dml, "UserID=:id", {{"id", id}});
}

// If more than one row matches exactly, the ORDER BY in the condition makes the lowest UserID win.
std::optional<UserRecord> userByExactName(TLDmlBase& dml, const QString& name) {
    // The column compares without case; this lookup counts it.
    return firstUser(dml, "UserName=:name COLLATE BINARY ORDER BY UserID", {{"name", name}});
}

// ---- Login ----

LoginCheck checkLogin(TLDmlBase& dml, const QString& name, const QString& password, UserRecord* found) {
    // findUserId gives a negative id for an unknown name. A row deleted between that lookup and
    // userById is likewise reported as NoSuchUser.
    const int id = dml.findUserId(name);
    const std::optional<UserRecord> user = id < 0 ? std::nullopt : userById(dml, id);
    if (!user)
        return LoginCheck::NoSuchUser;
    // found is filled before any refusal, so a caller also gets the record of a disabled user or
    // of a wrong password. logIn reads it only on Ok.
    if (found)
        *found = *user;
    // The enable check comes before the password check, so a disabled user hears that even after
    // typing a wrong password. CanLogin 0 is also the state of a self-registered user that addUser
    // left unenabled.
    if (user->canLogin == 0)
        return LoginCheck::Disabled;
    if (!secrets::verify(password, storedSecret(dml, id, "PassWord")))
        return LoginCheck::WrongPassword;
    return LoginCheck::Ok;
}

LoginCheck logIn(TLDmlBase& dml, const QString& name, const QString& password) {
    UserRecord user;
    const LoginCheck result = checkLogin(dml, name, password, &user);
    if (result == LoginCheck::Ok) {
        upgradePasswordHash(dml, user.id, password);
        // The user is marked online under the name as typed, which may differ in letter case from
        // the stored name. IsSuperUser becomes true only for SuperUser 1.
        dml.SetCurrentUserOnline(name);
        dml.IsSuperUser = user.superUser == 1;
    }
    return result;
}

// Returns the message for each refusal. Ok, and any value outside the enum, give an empty string.
QString loginRefusalText(LoginCheck result) {
    switch (result) {
    case LoginCheck::NoSuchUser:
        return QStringLiteral("用户名不存在，请重新输入！");
    case LoginCheck::Disabled:
        return QStringLiteral("此用户被禁用(或是一个未启用的新用户)，请重新输入用户名称和密码进行登录！");
    case LoginCheck::WrongPassword:
        return QStringLiteral("登录密码不正确，确认您是否按了Caps Lock键，再重新输入密码进行登录！");
    case LoginCheck::Ok:
        break;
    }
    return QString();
}

// SystemDir is joined without a separator, so it must already end in one.
QString systemIniPath(const TLDmlBase& dml) {
    return dml.SystemDir + "System.Ini";
}

// Keeps names in section order. An empty value is skipped but stays in the file. A name with no
// exact-case row in LUsers has its key deleted.
NameHistory loadUserNameHistory(TLDmlBase& dml) {
    NameHistory history;
    IniFile ini(systemIniPath(dml));
    bool pruned = false;
    for (const QString& key : ini.readSection("UserNames")) {
        const QString name = ini.readString("UserNames", key);
        if (name.isEmpty())
            continue;
        if (userByExactName(dml, name)) {
            history.names << name;
        } else {
            ini.deleteKey("UserNames", key);
            pruned = true;
        }
    }
    // The file is written only when a key was deleted, so a plain read leaves it untouched.
    if (pruned)
        ini.save();
    const QString current = ini.readString("CurUserName", "UserName");
    // currentName is set only when the remembered last name matches a kept name ignoring letter
    // case. It is returned as written in CurUserName, not as listed in names.
    if (history.names.contains(current, Qt::CaseInsensitive))
        history.currentName = current;
    return history;
}

// typedName is added only when no loaded name equals it ignoring case, under the key User plus
// count + 1. For example, with three names loaded it is written as User4.
IniFile::SaveResult saveUserNameHistory(const TLDmlBase& dml, const QString& typedName, const QStringList& names) {
    IniFile ini(systemIniPath(dml));
    if (!names.contains(typedName, Qt::CaseInsensitive))
        ini.writeString("UserNames", "User" + QString::number(names.size() + 1), typedName);
    // The last user's name is written every time, even when it is already remembered.
    ini.writeString("CurUserName", "UserName", typedName);
    return ini.save();
}

// ---- Registration and the user editor ----

bool passwordsMatch(const UserFields& f) {
    // Spaces around either entry are ignored, so "abc " matches "abc". addUser and saveUser's
    // callers still get the password untrimmed.
    return f.password.trimmed() == f.confirmation.trimmed();
}

// An answer counts when it has text after trimming. When editing, it also counts when it is left
// exactly empty and the row already holds an answer. An answer of only spaces counts in neither
// case. For example, editing a user with both answers stored, both answer fields empty and the
// other four fields filled gives complete.
bool protectionComplete(const UserFields& f, const UserRecord* existing) {
    const auto filled = [](const QString& s) { return !s.trimmed().isEmpty(); };
    const bool answer1 = filled(f.answer1) || (existing && f.answer1.isEmpty() && existing->hasAnswer1);
    const bool answer2 = filled(f.answer2) || (existing && f.answer2.isEmpty() && existing->hasAnswer2);
    return filled(f.certificateName) && filled(f.certificateNo) && filled(f.question1) && filled(f.question2) &&
           answer1 && answer2;
}

int addUser(TLDmlBase& dml, const UserFields& f, bool enabled) {
    // A name already taken returns -1 before anything is written.
    if (dml.findUserId(f.userName) >= 0)
        return -1;
    // With no existing record, a blank answer always makes protection incomplete, so
    // AutoFindPassWord is 0.
    QVariantMap params = protectionParams(f, protectionComplete(f));
    params.insert("UserName", f.userName);
    params.insert("PassWord", secrets::hash(f.password));
    params.insert("Answer1", answerToStore(f.answer1));
    params.insert("Answer2", answerToStore(f.answer2));
    QString columns = "UserName, PassWord, SuperUser, AutoFindPassWord, CertificateName, CertificateNo, "
                      "Question1, Answer1, Question2, Answer2";
    QString values = ":UserName, :PassWord, :SuperUser, :AutoFindPassWord, :CertificateName, :CertificateNo, "
                     ":Question1, :Answer1, :Question2, :Answer2";
    // CanLogin joins the column list only when enabling. Otherwise the table's default applies.
    if (enabled) {
        columns += ", CanLogin";
        values += ", 1";
    }
    QSqlQuery q =
        db::run(dml.ADOConnSys(), QString("INSERT INTO LUsers (%1) VALUES (%2)").arg(columns, values), params);
    // Returns the new row's UserID as the driver reports it through lastInsertId.
    return q.lastInsertId().toInt();
}

// Each field is compared with what the editor read. If they are equal, the administrator left it
// alone, so the value stored now wins; if they differ, the typed value wins. For example,
// question1 read as A and stored now as B: typed A writes B, typed C writes C. Kind is compared as
// 0 or 1, derived from superUser. Answers are not merged, because saveUser handles them.
UserFields mergedUserFields(const UserFields& fields, const UserRecord& read, const UserRecord& stored) {
    UserFields merged = fields;
    const auto keep = [](QString& field, const QString& readValue, const QString& storedValue) {
        if (field == readValue)
            field = storedValue;
    };
    const auto kindOf = [](const UserRecord& r) { return r.superUser == 1 ? 1 : 0; };
    if (merged.kind == kindOf(read))
        merged.kind = kindOf(stored);
    keep(merged.certificateName, read.certificateName, stored.certificateName);
    keep(merged.certificateNo, read.certificateNo, stored.certificateNo);
    keep(merged.question1, read.question1, stored.question1);
    keep(merged.question2, read.question2, stored.question2);
    return merged;
}

bool saveUser(TLDmlBase& dml, int id, const UserFields& fields, const UserRecord& read) {
    // The transaction spans both the re-read and the update, so the merge works on the row as it
    // is stored when it is written. The early return skips the commit.
    db::Transaction transaction(dml.ADOConnSys());
    const std::optional<UserRecord> existing = userById(dml, id);
    if (!existing)
        return false;
    const UserFields f = mergedUserFields(fields, read, *existing);
    // Completeness is judged on the merged fields and the row stored now, so an empty answer field
    // counts the stored answer.
    QVariantMap params = protectionParams(f, protectionComplete(f, &*existing));
    params.insert("id", id);
    // CanLogin=1 is part of every save, so saving a disabled or unenabled user through the editor
    // enables it. Name and password are never in this statement.
    QString sql = "UPDATE LUsers SET SuperUser=:SuperUser, AutoFindPassWord=:AutoFindPassWord, "
                  "CertificateName=:CertificateName, CertificateNo=:CertificateNo, Question1=:Question1, "
                  "Question2=:Question2, CanLogin=1";
    // The stored answers are hashes and cannot be shown: an answer left empty keeps the stored one.
    if (!f.answer1.isEmpty()) {
        sql += ", Answer1=:Answer1";
        params.insert("Answer1", answerToStore(f.answer1));
    }
    if (!f.answer2.isEmpty()) {
        sql += ", Answer2=:Answer2";
        params.insert("Answer2", answerToStore(f.answer2));
    }
    db::run(dml.ADOConnSys(), sql + " WHERE UserID=:id", params);
    transaction.commit();
    return true;
}

// ---- Password recovery ----

RecoveryStart checkRecoveryUser(TLDmlBase& dml, const QString& name) {
    // A name of only spaces counts as empty.
    if (name.trimmed().isEmpty())
        return RecoveryStart::EmptyName;
    const std::optional<UserRecord> user = userByExactName(dml, name);
    if (!user)
        return RecoveryStart::NoSuchUser;
    // AutoFindPassWord is 1 only when protection was complete at the last registration or editor
    // save.
    if (user->autoFindPassWord == 0)
        return RecoveryStart::NotProtected;
    return RecoveryStart::Ok;
}

RecoveryAnswers checkRecoveryAnswers(TLDmlBase& dml, const QString& name, const QString& certificateNo,
                                     const QString& answer1, const QString& answer2) {
    const std::optional<UserRecord> user = userByExactName(dml, name);
    if (!user)
        return RecoveryAnswers::NoSuchUser;
    // The document number is compared as plain text, exactly, with no trimming. The answers go
    // through verify against their hashes. The first mismatch found is the one reported.
    if (certificateNo != user->certificateNo)
        return RecoveryAnswers::WrongCertificate;
    if (!secrets::verify(answer1, storedSecret(dml, user->id, "Answer1")))
        return RecoveryAnswers::WrongAnswer1;
    if (!secrets::verify(answer2, storedSecret(dml, user->id, "Answer2")))
        return RecoveryAnswers::WrongAnswer2;
    return RecoveryAnswers::Ok;
}

bool setRecoveredPassword(TLDmlBase& dml, const QString& name, const QString& certificateNo, const QString& answer1,
                          const QString& answer2, const QString& newPassword) {
    // Both checks run again here rather than relying on the earlier wizard steps. A user whose
    // protection or answers changed in the meantime gets false and nothing is written.
    if (checkRecoveryUser(dml, name) != RecoveryStart::Ok ||
        checkRecoveryAnswers(dml, name, certificateNo, answer1, answer2) != RecoveryAnswers::Ok)
        return false;
    writePassword(dml, userByExactName(dml, name)->id, newPassword);
    return true;
}

// ---- User manager ----

Protection deleteUser(TLDmlBase& dml, int id) {
    // The row is re-read inside the transaction. The checks run in the order Gone, LoggedIn,
    // BuiltIn, so a built-in user who is online is reported as LoggedIn.
    db::Transaction transaction(dml.ADOConnSys());
    const std::optional<UserRecord> user = userById(dml, id);
    if (!user)
        return Protection::Gone;
    if (user->online == 1)
        return Protection::LoggedIn;
    if (user->sysUser == 1)
        return Protection::BuiltIn;
    db::run(dml.ADOConnSys(), "DELETE FROM LUsers WHERE UserID=:id", {{"id", id}});
    transaction.commit();
    return Protection::None;
}

// Unlike deleteUser, this does not refuse an online user; only a built-in or gone user is left
// alone. value is written exactly as given.
Protection setCanLogin(TLDmlBase& dml, int id, int value) {
    db::Transaction transaction(dml.ADOConnSys());
    const std::optional<UserRecord> user = userById(dml, id);
    if (!user)
        return Protection::Gone;
    if (user->sysUser == 1)
        return Protection::BuiltIn;
    db::run(dml.ADOConnSys(), "UPDATE LUsers SET CanLogin=:value WHERE UserID=:id", {{"value", value}, {"id", id}});
    transaction.commit();
    return Protection::None;
}

// For example, name Tom with consequence 不能保存 gives "用户 [Tom] 已被其他程序删除，不能保存！". An empty
// consequence leaves out the comma and its text.
QString deletedElsewhereText(const QString& userName, const QString& consequence) {
    QString text = "用户 [" + userName + "] 已被其他程序删除";
    if (!consequence.isEmpty())
        text += "，" + consequence;
    return text + "！";
}

// ---- Password change ----

PasswordChange changePassword(TLDmlBase& dml, const QString& currentUserName, const QString& oldPassword,
                              const QString& newPassword, const QString& confirmation) {
    // An unknown name reports WrongOldPassword, the same result as a wrong password. The old
    // password is checked before the new pair. The pair is compared untrimmed, unlike in
    // passwordsMatch.
    const int id = dml.findUserId(currentUserName);
    if (id < 0 || !secrets::verify(oldPassword, storedSecret(dml, id, "PassWord")))
        return PasswordChange::WrongOldPassword;
    if (newPassword != confirmation)
        return PasswordChange::Mismatch;
    writePassword(dml, id, newPassword);
    return PasswordChange::Ok;
}

} // namespace users
