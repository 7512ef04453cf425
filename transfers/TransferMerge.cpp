#include "transfers/TransferMerge.h"

#include "platform/Database.h"
#include "platform/Gb2312.h"

#include <QSqlError>
#include <QSqlQuery>
#include <map>
#include <memory>
#include <optional>

namespace transfers {

StudentKey studentKey(const QString& unitCode, const QString& studentNo) {
    return {unitCode.toLower(), studentNo};
}

namespace {

const char* const kCardTables[] = {"XResume", "XFamilial", "XRemark", "XKaoQing"};

bool isColumn(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The columns both sides have, without the automatic ID (and those named in leaveOut).
QStringList sharedColumns(const QSqlDatabase& file, const QSqlDatabase& local, const QString& table,
                          const QStringList& leaveOut = {}) {
    const QStringList localColumns = db::columnNames(local, table);
    QStringList out;
    for (const QString& c : db::columnNames(file, table))
        if (!isColumn(c, "ID") && localColumns.contains(c, Qt::CaseInsensitive) &&
            !leaveOut.contains(c, Qt::CaseInsensitive))
            out << c;
    return out;
}

QString quotedList(const QStringList& columns) {
    QStringList q;
    for (const QString& c : columns)
        q << db::quoteName(c);
    return q.join(',');
}

// A student's findings, the same for both modes; each mode words them its own way.
enum class Finding { Unchanged, Changed, New, NewWithHistory, Returning };

struct Journal {
    QList<QSqlRecord> rows; // in file (or local) order
    QString firstKind() const { return rows.isEmpty() ? QString() : rows.first().value("UnconvKind").toString(); }
    QString lastKind() const { return rows.isEmpty() ? QString() : rows.last().value("UnconvKind").toString(); }
};

struct LocalUnit {
    int id = -1;
    int kind = 0;
};

} // namespace

int CompareRootUnits(const QSqlDatabase& file, const QSqlDatabase& local, QString* rootCode) {
    const QString sql = "SELECT UnitCode, CodeLevel, CodeKind FROM XClassStru WHERE CodeLevel=1 ORDER BY ID LIMIT 1";
    QSqlQuery f = db::run(file, sql);
    QSqlQuery l = db::run(local, sql);
    if (!f.next() || !l.next()) {
        if (rootCode)
            rootCode->clear();
        return -1;
    }
    const QString fileRoot = f.value(0).toString();
    const QString r = l.value(0).toString();
    if (rootCode)
        *rootCode = r;
    if (fileRoot.compare(r, Qt::CaseInsensitive) == 0)
        return -1;
    if (f.value(2).toInt() < 0 && l.value(2).toInt() < 0) {
        // A code belongs under another when it begins with it.
        if (fileRoot.startsWith(r, Qt::CaseInsensitive))
            return 0;
        if (r.startsWith(fileRoot, Qt::CaseInsensitive))
            return 1;
    }
    return -1;
}

struct TransferMerge::Private {
    QSqlDatabase local;
    QSqlDatabase file;
    MergeOptions options;
    bool photos = false;
    int placement = -1;
    QString rootCode;
    QStringList unitColumns, ruleColumns, journalColumns, studentColumns;
    QHash<QString, QStringList> cardColumns; // per card or health table both sides have
    QHash<QString, LocalUnit> localUnits;    // UnitCode (case folded) -> the local unit
    std::map<QString, QSqlQuery> statements; // a map, so that a statement stays where it is as others are added
    // The transaction the merge's writes share: every unit and student is a savepoint of it, so that a merge costs
    // one commit (one sync of the database to disk) instead of one per unit and class. It is committed before a
    // question is put to the user, so that no write lock is held while he answers, and when the merge ends or fails
    // (what was merged before a failure stays, as each unit's and student's own commit kept it).
    std::unique_ptr<db::Transaction> batch;

    void openBatch() {
        if (!batch)
            batch = std::make_unique<db::Transaction>(local);
    }
    void commitBatch() {
        if (!batch)
            return;
        const std::unique_ptr<db::Transaction> done = std::move(batch);
        done->commit();
    }
    // Runs a merge inside the shared transaction.
    template <class Work> void batched(Work&& work) {
        // Each student's savepoint keeps the pages it may have to restore in a statement journal. Kept in memory
        // while the merge runs, that journal is emptied when the student's savepoint ends; in a temporary file it is
        // written page by page for every student. (The setting can change only outside a transaction.)
        struct MemoryJournals {
            QSqlDatabase connection;
            explicit MemoryJournals(const QSqlDatabase& c) : connection(c) {
                QSqlQuery(connection).exec("PRAGMA temp_store=MEMORY");
            }
            ~MemoryJournals() { QSqlQuery(connection).exec("PRAGMA temp_store=DEFAULT"); }
        } journals(local);
        try {
            work();
        } catch (...) {
            try {
                commitBatch();
            } catch (...) {
            }
            throw;
        }
        commitBatch();
    }

    QSqlQuery& prepared(const QSqlDatabase& database, const QString& sql) {
        const QString key = database.connectionName() + '\n' + sql;
        auto it = statements.find(key);
        if (it == statements.end()) {
            QSqlQuery q(database);
            q.setForwardOnly(true);
            if (!q.prepare(sql))
                throw DbError(db::errorText(q.lastError()));
            it = statements.emplace(key, std::move(q)).first;
        }
        return it->second;
    }
    QSqlQuery& exec(const QSqlDatabase& database, const QString& sql, const QVariantList& values) {
        QSqlQuery& q = prepared(database, sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            throw DbError(db::errorText(q.lastError()));
        return q;
    }
    QList<QSqlRecord> rows(const QSqlDatabase& database, const QString& sql, const QVariantList& values) {
        QSqlQuery& q = exec(database, sql, values);
        QList<QSqlRecord> out;
        while (q.next())
            out << q.record();
        q.finish();
        return out;
    }

    // Inserts values into the columns of a local table (then key into keyColumn, when one is named); returns the
    // new row's ID.
    int insertValues(const QString& table, const QStringList& columns, QVariantList values,
                     const QString& keyColumn = QString(), const QVariant& key = QVariant()) {
        QString names = quotedList(columns);
        if (!keyColumn.isEmpty()) {
            names += ',' + keyColumn;
            values << key;
        }
        return exec(local,
                    "INSERT INTO " + table + " (" + names + ") VALUES (" + QStringList(values.size(), "?").join(',') +
                        ")",
                    values)
            .lastInsertId()
            .toInt();
    }
    // An INSERT of file rows into a local table, prepared once, with where its columns lie in the rows copied.
    struct RowInsert {
        QSqlQuery* query = nullptr;
        QList<int> positions;
        int fields = -1; // the field count of the rows the positions were found in
    };
    QHash<QString, RowInsert> inserts; // per table and key column

    // Copies the columns of a file row into a local table, keyColumn set to key. The rows copied into a table all
    // come from one select, so the statement and the columns' positions are found once.
    int copyRow(const QString& table, const QStringList& columns, const QSqlRecord& row, const QString& keyColumn,
                const QVariant& key) {
        RowInsert& insert = inserts[table + '\n' + keyColumn];
        if (insert.fields != row.count()) {
            insert.query = &prepared(local, "INSERT INTO " + table + " (" + quotedList(columns) + ',' + keyColumn +
                                                ") VALUES (" + QStringList(columns.size() + 1, "?").join(',') + ")");
            insert.positions.clear();
            for (const QString& c : columns)
                insert.positions << row.indexOf(c);
            insert.fields = row.count();
        }
        QSqlQuery& q = *insert.query;
        for (int i = 0; i < insert.positions.size(); ++i)
            q.bindValue(i, row.value(insert.positions[i]));
        q.bindValue(int(insert.positions.size()), key);
        if (!q.exec())
            throw DbError(db::errorText(q.lastError()));
        return q.lastInsertId().toInt();
    }

    // A savepoint of the shared transaction (opened when none is) for one student's writes, its statements
    // prepared once: released by commit, rolled back when left without it.
    class Savepoint {
    public:
        explicit Savepoint(Private& merge) : merge_(merge) {
            merge_.openBatch();
            merge_.exec(merge_.local, "SAVEPOINT merge_student", {});
        }
        ~Savepoint() {
            if (done_)
                return;
            try {
                merge_.exec(merge_.local, "ROLLBACK TO merge_student", {});
                merge_.exec(merge_.local, "RELEASE merge_student", {});
            } catch (...) {
            }
        }
        void commit() {
            merge_.exec(merge_.local, "RELEASE merge_student", {});
            done_ = true;
        }

    private:
        Private& merge_;
        bool done_ = false;
    };

    void prepare() {
        unitColumns = sharedColumns(file, local, "XClassStru");
        ruleColumns = sharedColumns(file, local, "XStudentNoRole", {"UnitID"});
        journalColumns = sharedColumns(file, local, "XUnconvty", {"ClassID"});
        photos = options.photos && db::tableExists(file, "XStudents") &&
                 db::scalar(file, "SELECT 1 FROM XStudents WHERE Photo <> '' LIMIT 1").isValid();
        studentColumns =
            sharedColumns(file, local, "XStudents", photos ? QStringList{"ClassID"} : QStringList{"ClassID", "Photo"});
        QStringList cards;
        if (options.cards)
            for (const char* t : kCardTables)
                cards << t;
        if (options.health)
            cards << "XHealth";
        for (const QString& t : cards)
            if (db::tableExists(file, t) && db::tableExists(local, t))
                cardColumns.insert(t, sharedColumns(file, local, t, {"StudentID"}));
        placement = CompareRootUnits(file, local, &rootCode);
        QSqlQuery q = db::run(local, "SELECT UnitCode, ID, CodeKind FROM XClassStru ORDER BY ID");
        while (q.next()) {
            const QString code = q.value(0).toString().toLower();
            if (!localUnits.contains(code))
                localUnits.insert(code, {q.value(1).toInt(), q.value(2).toInt()});
        }
    }

    QList<QSqlRecord> fileUnits() { return rows(file, "SELECT * FROM XClassStru ORDER BY ID", {}); }

    // The local unit of a file unit: found by code, or added with its number rules when the code lies below the
    // local root. None when the unit does not belong here.
    std::optional<LocalUnit> unitStep(const QSqlRecord& unit) {
        const QString code = unit.value("UnitCode").toString();
        const auto found = localUnits.constFind(code.toLower());
        if (found != localUnits.constEnd())
            return *found;
        if (!code.startsWith(rootCode, Qt::CaseInsensitive))
            return std::nullopt;
        openBatch();
        db::Transaction transaction(local);
        QVariantList values;
        for (const QString& c : unitColumns) {
            QVariant v = unit.value(c);
            if (isColumn(c, "CodeLevel") && placement == 0)
                v = v.toInt() + 1;
            else if (isColumn(c, "CodeLevel") && placement == 1)
                v = v.toInt() - 1;
            else if (isColumn(c, "ParentCode") && placement == 0 && unit.value("CodeLevel").toInt() == 1)
                v = rootCode;
            values << v;
        }
        const int id = insertValues("XClassStru", unitColumns, values);
        for (const QSqlRecord& rule :
             rows(file, "SELECT * FROM XStudentNoRole WHERE UnitID=? ORDER BY ID", {unit.value("ID")}))
            copyRow("XStudentNoRole", ruleColumns, rule, "UnitID", id);
        transaction.commit();
        const LocalUnit added{id, unit.value("CodeKind").toInt()};
        localUnits.insert(code.toLower(), added);
        return added;
    }

    // The students of a class (bound to the one parameter), or with allClasses those of every class with their
    // ClassID after the columns.
    QString studentSelect(bool allClasses = false) const {
        return "SELECT ID," + quotedList(studentColumns) +
               (allClasses ? ",ClassID FROM XStudents" : " FROM XStudents WHERE ClassID=?") + " ORDER BY ID";
    }

    // The students and journal rows of a file class and of its local class (none when localClass is -1).
    struct ClassRows {
        QList<QSqlRecord> fileStudents;
        QList<QSqlRecord> localStudents;
        QHash<QString, QSqlRecord> localByNo; // the first local student of each number
        QHash<QString, Journal> fileJournal;
        QHash<QString, Journal> localJournal;
        QHash<QString, QHash<qint64, QList<QSqlRecord>>> cards; // per card table: the file student's rows
    };
    // The file's rows read whole, once: a transfer file has no indexes, so a select per class would read each of
    // its tables through again for every class. Its students are grouped by class (not with photos, which are
    // read a class at a time so that a school's pictures are not all held at once), its journal rows by class and
    // number, its card rows by table and student; each group keeps the file's order.
    bool fileRead = false;
    QHash<qint64, QList<QSqlRecord>> fileStudentsByClass;
    QHash<qint64, QHash<QString, Journal>> fileJournalByClass;
    QHash<QString, QHash<qint64, QList<QSqlRecord>>> fileCards;
    void readFile() {
        if (fileRead)
            return;
        if (!photos)
            for (const QSqlRecord& s : rows(file, studentSelect(true), {}))
                fileStudentsByClass[s.value("ClassID").toLongLong()] << s;
        for (const QSqlRecord& r : rows(file, "SELECT * FROM XUnconvty ORDER BY ID", {}))
            fileJournalByClass[r.value("ClassID").toLongLong()][r.value("StudentNo").toString()].rows << r;
        for (auto it = cardColumns.constBegin(); it != cardColumns.constEnd(); ++it) {
            QHash<qint64, QList<QSqlRecord>>& byStudent = fileCards[it.key()];
            for (const QSqlRecord& r : rows(file, "SELECT * FROM " + it.key() + " ORDER BY ID", {}))
                byStudent[r.value("StudentID").toLongLong()] << r;
        }
        fileRead = true;
    }

    ClassRows classRows(int fileClass, int localClass) {
        readFile();
        ClassRows c;
        c.fileStudents = photos ? rows(file, studentSelect(), {fileClass}) : fileStudentsByClass.value(fileClass);
        c.fileJournal = fileJournalByClass.value(fileClass);
        c.cards = fileCards;
        if (localClass < 0)
            return c;
        c.localStudents = rows(local, studentSelect(), {localClass});
        for (const QSqlRecord& s : c.localStudents)
            if (!c.localByNo.contains(s.value("StudentNo").toString()))
                c.localByNo.insert(s.value("StudentNo").toString(), s);
        c.localJournal = journals(local, localClass);
        return c;
    }

    QHash<QString, Journal> journals(const QSqlDatabase& database, int classId) {
        QHash<QString, Journal> out;
        for (const QSqlRecord& r : rows(database, "SELECT * FROM XUnconvty WHERE ClassID=? ORDER BY ID", {classId}))
            out[r.value("StudentNo").toString()].rows << r;
        return out;
    }

    // Appends the file's journal rows of the student that the local class lacks (same number and date).
    void copyMissingJournal(const Journal& fileRows, int localClass, QHash<QString, Journal>& localJournal) {
        for (const QSqlRecord& row : fileRows.rows) {
            const QString no = row.value("StudentNo").toString();
            const QString date = row.value("UnconvDate").toString().left(10);
            bool present = false;
            for (const QSqlRecord& l : localJournal.value(no).rows)
                present = present || l.value("UnconvDate").toString().left(10) == date;
            if (present)
                continue;
            copyRow("XUnconvty", journalColumns, row, "ClassID", localClass);
            QSqlRecord added = row;
            added.setValue("ClassID", localClass);
            localJournal[no].rows << added;
        }
    }

    // Writes the file student into the local row localId (-1: a new row) of class localClass, then his card rows.
    void writeStudent(const QSqlRecord& student, int localId, int localClass, const ClassRows& rowsOfClass) {
        const bool added = localId < 0;
        if (added) {
            localId = copyRow("XStudents", studentColumns, student, "ClassID", localClass);
        } else {
            QVariantList values;
            for (const QString& c : studentColumns)
                values << student.value(c);
            values << localClass;
            QStringList sets;
            for (const QString& c : studentColumns)
                sets << db::quoteName(c) + "=?";
            values << localId;
            exec(local, "UPDATE XStudents SET " + sets.join(',') + ",ClassID=? WHERE ID=?", values);
        }
        for (auto it = cardColumns.constBegin(); it != cardColumns.constEnd(); ++it) {
            const QString& table = it.key();
            if (!added)
                exec(local, "DELETE FROM " + table + " WHERE StudentID=?", {localId});
            for (const QSqlRecord& r : rowsOfClass.cards.value(table).value(student.value("ID").toLongLong()))
                copyRow(table, *it, r, "StudentID", localId);
        }
    }

    // Runs the students of a class that needs no questions in the shared transaction, each student in a savepoint
    // of his own: a failure undoes only the student it met, and those before it stay. No savepoint spans the class:
    // SQLite keeps the pages a savepoint may have to restore until the outermost one is released, so one around
    // the class would hold every page each of its students touched.
    template <class Work> void classTransaction(Work&& work) {
        openBatch();
        work();
    }

    // Removes a local student with his card and health rows.
    void deleteStudent(int localId) {
        for (const char* t : {"XResume", "XFamilial", "XRemark", "XKaoQing", "XHealth"})
            if (db::tableExists(local, t))
                exec(local, QString("DELETE FROM %1 WHERE StudentID=?").arg(t), {localId});
        exec(local, "DELETE FROM XStudents WHERE ID=?", {localId});
    }
};

namespace {

// The field changes of a student, each "名改变[old→new]," without the final comma.
QString fieldChanges(const QSqlRecord& local, const QSqlRecord& file) {
    static const std::pair<const char*, const char*> fields[] = {
        {"Name", "姓名改变["}, {"Sex", "性别改变["}, {"BornDate", "出生日期改变["}, {"Folk", "民族改变["}};
    QString out;
    for (const auto& [column, label] : fields) {
        const QString a = local.value(column).toString();
        const QString b = file.value(column).toString();
        if (a != b)
            out += QString::fromUtf8(label) + a + "→" + b + "],";
    }
    out.chop(out.endsWith(',') ? 1 : 0);
    return out;
}

bool stateDiffers(const QSqlRecord& local, const QSqlRecord& file) {
    return local.value("State").toInt() != file.value("State").toInt();
}

// A name padded with blanks to 8 bytes of GB2312 text, as the change list aligns names.
QString paddedName(const QString& name) {
    const int bytes = gb2312::byteLength(name);
    return bytes >= 8 ? name : name + QString(8 - bytes, ' ');
}

int sexImage(const QString& sex) {
    return sex == QStringLiteral("男") ? 0 : sex == QStringLiteral("女") ? 2 : 1;
}

} // namespace

TransferMerge::TransferMerge(const QSqlDatabase& local, const QSqlDatabase& file, const MergeOptions& options)
    : d(new Private) {
    d->local = local;
    d->file = file;
    d->options = options;
    d->prepare();
}

TransferMerge::~TransferMerge() {
    delete d;
}

void TransferMerge::mergeDirect(const MergeHooks& hooks) {
    d->batched([&] { mergeDirectBatched(hooks); });
}

void TransferMerge::mergeDirectBatched(const MergeHooks& hooks) {
    auto ask = [&](const QString& text) {
        if (!hooks.ask)
            return true;
        d->commitBatch();
        return hooks.ask(text);
    };
    auto log = [&](const QString& text, int image) {
        if (hooks.log)
            hooks.log(text, image);
    };
    for (const QSqlRecord& unit : d->fileUnits()) {
        const std::optional<LocalUnit> localUnit = d->unitStep(unit);
        if (!localUnit || unit.value("CodeKind").toInt() != 1)
            continue;
        const int fc = unit.value("ID").toInt();
        const int lc = localUnit->id;
        const QString n = unit.value("UnitCode_c").toString();
        Private::ClassRows c = d->classRows(fc, localUnit->kind == 2 ? -1 : lc);
        const QList<QSqlRecord>& fileStudents = c.fileStudents;
        if (localUnit->kind == 2) {
            // A class that graduated here takes no students.
            for (const QSqlRecord& s : fileStudents)
                log("学生   【" + s.value("Name").toString() + "】 所在班级 【" + n + "】 已毕业，未转入！", 2);
            continue;
        }
        const QList<QSqlRecord>& localStudents = c.localStudents;
        const QHash<QString, QSqlRecord>& localByNo = c.localByNo;
        const QHash<QString, Journal>& fileJournal = c.fileJournal;
        QHash<QString, Journal>& localJournal = c.localJournal;
        const bool newClass = localStudents.isEmpty();
        log(newClass ? "开始对 【" + n + " 】 的学生新数据进行数据转入……"
                     : "开始对 【" + n + " 】 的学生进行数据更新转入,异动情况如下……",
            0);
        log(" ", -1);
        int position = 0;
        if (newClass) {
            d->classTransaction([&] {
                for (const QSqlRecord& s : fileStudents) {
                    if (hooks.progress)
                        hooks.progress(n, ++position, int(fileStudents.size()));
                    Private::Savepoint t(*d);
                    d->writeStudent(s, -1, lc, c);
                    t.commit();
                }
            });
            continue;
        }
        QSet<QString> seen;
        for (const QSqlRecord& s : fileStudents) {
            if (hooks.progress)
                hooks.progress(n, ++position, int(fileStudents.size()));
            const QString no = s.value("StudentNo").toString();
            const QString nm = s.value("Name").toString();
            seen.insert(no);
            const Journal fj = fileJournal.value(no);
            const auto found = localByNo.constFind(no);
            if (found != localByNo.constEnd()) {
                const QString fields = fieldChanges(*found, s);
                const bool state = stateDiffers(*found, s);
                QString stateText;
                if (state)
                    stateText = fj.rows.isEmpty() ? "学生   【" + nm + "】 状态已改变!"
                                                  : "学生   【" + nm + "】 因 〖" + fj.lastKind() + "〗 状态改变!";
                const QString message = (fields.isEmpty() ? QString() : "学生:" + nm + fields) + stateText;
                if (!message.isEmpty() && !ask(message + "，是否确认其改变?")) {
                    log(message + "未确认更新！", 2);
                    continue;
                }
                Private::Savepoint t(*d);
                if (state) {
                    log(message, 2);
                    d->copyMissingJournal(fj, lc, localJournal);
                }
                d->writeStudent(s, found->value("ID").toInt(), lc, c);
                t.commit();
                continue;
            }
            const Journal lj = localJournal.value(no);
            QString text;
            bool accepted = true;
            if (lj.rows.isEmpty() && fj.rows.isEmpty()) {
                text = "学生   【" + nm + "】 为新增学生！";
            } else if (lj.rows.isEmpty()) {
                accepted = ask("学生[" + nm + "]为〖" + fj.lastKind() + "〗学生！是否增加?");
                text = "学生   【" + nm + "】 为 〖" + fj.lastKind() + "〗 学生,新增此学生?";
            } else {
                accepted = ask("学生[" + nm + "]为〖" + lj.lastKind() + "〗学生！是否要恢复其学籍?");
                text = "学生   【" + nm + "】 为 〖" + lj.lastKind() + "〗 学生,恢复其学籍?";
            }
            if (!accepted) {
                log(text + "未更新！", 2);
                continue;
            }
            Private::Savepoint t(*d);
            log(text, 2);
            d->copyMissingJournal(fj, lc, localJournal);
            d->writeStudent(s, -1, lc, c);
            t.commit();
        }
        // Local students the file's class no longer has.
        for (const QSqlRecord& l : localStudents) {
            const QString no = l.value("StudentNo").toString();
            if (seen.contains(no))
                continue;
            const QString nm = l.value("Name").toString();
            const Journal fj = fileJournal.value(no);
            const Journal lj = localJournal.value(no);
            const QString kind = !lj.rows.isEmpty() ? lj.firstKind() : fj.firstKind();
            QString text = (lj.rows.isEmpty() && fj.rows.isEmpty())
                               ? "学生   【" + nm + "】 已离校!"
                               : "学生   【" + nm + "】 因 〖" + kind + "〗 而离校!";
            if (!ask(text + "系统是否要注销此学生?"))
                continue;
            text += "系统将注销此学生。";
            Private::Savepoint t(*d);
            log(text, 2);
            d->copyMissingJournal(fj, lc, localJournal);
            d->deleteStudent(l.value("ID").toInt());
            t.commit();
        }
        log(" ", -1);
        log("       【" + n + " 】 的学生数据转入结束……", 0);
        log(" ", -1);
    }
}

QList<StudentChange> TransferMerge::buildChangeList(const MergeHooks& hooks) {
    QList<StudentChange> out;
    for (const QSqlRecord& unit : d->fileUnits()) {
        if (unit.value("CodeKind").toInt() != 1)
            continue;
        const QString code = unit.value("UnitCode").toString();
        int lc = -1;
        const auto found = d->localUnits.constFind(code.toLower());
        if (found != d->localUnits.constEnd()) {
            if (found->kind == 2)
                continue; // graduated here: takes no students
            lc = found->id;
        } else if (!code.startsWith(d->rootCode, Qt::CaseInsensitive)) {
            continue;
        }
        const int fc = unit.value("ID").toInt();
        const Private::ClassRows c = d->classRows(fc, lc);
        const QList<QSqlRecord>& fileStudents = c.fileStudents;
        const QList<QSqlRecord>& localStudents = c.localStudents;
        const QHash<QString, QSqlRecord>& localByNo = c.localByNo;
        const QHash<QString, Journal>& fileJournal = c.fileJournal;
        const QHash<QString, Journal>& localJournal = c.localJournal;
        const bool newClass = localStudents.isEmpty();
        auto add = [&](const QString& text, const QSqlRecord& s) {
            if (!text.trimmed().isEmpty())
                out << StudentChange{text, code, s.value("StudentNo").toString(), sexImage(s.value("Sex").toString()),
                                     true};
        };
        QSet<QString> seen;
        int position = 0;
        for (const QSqlRecord& s : fileStudents) {
            if (hooks.progress)
                hooks.progress(unit.value("UnitCode_c").toString(), ++position, int(fileStudents.size()));
            const QString nm = paddedName(s.value("Name").toString());
            if (newClass) {
                add("学生[" + nm + "] 为 {新增} 学生!,新增此学生?", s);
                continue;
            }
            const QString no = s.value("StudentNo").toString();
            seen.insert(no);
            const Journal fj = fileJournal.value(no);
            const auto l = localByNo.constFind(no);
            if (l != localByNo.constEnd()) {
                const QString fields = fieldChanges(*l, s);
                QString stateText;
                if (stateDiffers(*l, s))
                    stateText = fj.rows.isEmpty()
                                    ? "学生[" + nm + "] 状态已改变!是否更新状态?"
                                    : "学生[" + nm + "] 因 {" + fj.lastKind() + "} 状态改变!,是否更新状态?";
                add((fields.isEmpty() ? QString() : "学生:" + nm + fields) + stateText, s);
                continue;
            }
            const Journal lj = localJournal.value(no);
            if (!lj.rows.isEmpty())
                add("学生[" + nm + "] 为 {" + lj.lastKind() + "} 学生,恢复其学籍?", s);
            else if (!fj.rows.isEmpty())
                add("学生[" + nm + "] 为 {" + fj.lastKind() + "} 学生,新增此学生?", s);
            else
                add("学生[" + nm + "] 为 {新增} 学生!,新增此学生?", s);
        }
        if (newClass)
            continue;
        for (const QSqlRecord& l : localStudents) {
            const QString no = l.value("StudentNo").toString();
            if (seen.contains(no))
                continue;
            const QString nm = paddedName(l.value("Name").toString());
            const Journal fj = fileJournal.value(no);
            const Journal lj = localJournal.value(no);
            if (lj.rows.isEmpty() && fj.rows.isEmpty())
                add("学生[" + nm + "] 因 {" + "} 已离校!,同意并注销此学生?", l);
            else
                add("学生[" + nm + "] 因 {" + (lj.rows.isEmpty() ? fj.firstKind() : lj.firstKind()) +
                        "} 而离校!,同意并注销此学生?",
                    l);
        }
    }
    return out;
}

void TransferMerge::mergeSelected(const QSet<QString>& units, const QSet<StudentKey>& students,
                                  const MergeHooks& hooks) {
    d->batched([&] { mergeSelectedBatched(units, students, hooks); });
}

void TransferMerge::mergeSelectedBatched(const QSet<QString>& units, const QSet<StudentKey>& students,
                                         const MergeHooks& hooks) {
    QSet<QString> chosenUnits;
    for (const QString& u : units)
        chosenUnits.insert(u.toLower());
    for (const QSqlRecord& unit : d->fileUnits()) {
        const QString code = unit.value("UnitCode").toString();
        if (!chosenUnits.contains(code.toLower()))
            continue;
        const std::optional<LocalUnit> localUnit = d->unitStep(unit);
        if (!localUnit || unit.value("CodeKind").toInt() != 1 || localUnit->kind == 2)
            continue;
        const int fc = unit.value("ID").toInt();
        const int lc = localUnit->id;
        Private::ClassRows c = d->classRows(fc, lc);
        const QList<QSqlRecord>& fileStudents = c.fileStudents;
        const QList<QSqlRecord>& localStudents = c.localStudents;
        const QHash<QString, QSqlRecord>& localByNo = c.localByNo;
        const QHash<QString, Journal>& fileJournal = c.fileJournal;
        QHash<QString, Journal>& localJournal = c.localJournal;
        const bool newClass = localStudents.isEmpty();
        d->classTransaction([&] {
            QSet<QString> seen;
            int position = 0;
            for (const QSqlRecord& s : fileStudents) {
                if (hooks.progress)
                    hooks.progress(unit.value("UnitCode_c").toString(), ++position, int(fileStudents.size()));
                const QString no = s.value("StudentNo").toString();
                if (!students.contains(studentKey(code, no)))
                    continue;
                Private::Savepoint t(*d);
                if (newClass) {
                    d->writeStudent(s, -1, lc, c);
                } else {
                    seen.insert(no);
                    const auto l = localByNo.constFind(no);
                    if (l == localByNo.constEnd() || stateDiffers(*l, s))
                        d->copyMissingJournal(fileJournal.value(no), lc, localJournal);
                    d->writeStudent(s, l == localByNo.constEnd() ? -1 : l->value("ID").toInt(), lc, c);
                }
                t.commit();
            }
            if (newClass)
                return;
            for (const QSqlRecord& l : localStudents) {
                const QString no = l.value("StudentNo").toString();
                if (seen.contains(no) || !students.contains(studentKey(code, no)))
                    continue;
                Private::Savepoint t(*d);
                d->copyMissingJournal(fileJournal.value(no), lc, localJournal);
                d->deleteStudent(l.value("ID").toInt());
                t.commit();
            }
        });
    }
}

} // namespace transfers
