#include "transfers/TransferMerge.h"

#include "platform/Database.h"
#include "platform/Gb2312.h"

#include <QSqlQuery>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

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

QString placeholders(qsizetype count) {
    return QStringList(count, "?").join(',');
}

[[noreturn]] void failOn(sqlite3* connection) {
    throw DbError(QString::fromUtf8(sqlite3_errmsg(connection)));
}

// The columns of the rows one select gave, found by name with letter case ignored (the first of a name).
struct Columns {
    QHash<QString, int> positions; // the name in lower case -> its position
    int indexOf(const QString& name) const { return positions.value(name.toLower(), -1); }
};

// A row read through SQLite's own calls: each value kept as SQLite gave it (its type, and the bytes of a text or a
// blob), so that a value copied into the other database is written exactly as it was read. The bytes of a row lie
// in one buffer, so that reading a row costs a few allocations instead of some per value.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const Columns> columns, sqlite3_stmt* statement) : d_(std::make_shared<Data>()) {
        d_->columns = std::move(columns);
        const int count = sqlite3_column_count(statement);
        d_->cells.resize(count);
        for (int i = 0; i < count; ++i) {
            Cell& cell = d_->cells[i];
            cell.type = sqlite3_column_type(statement, i);
            switch (cell.type) {
            case SQLITE_INTEGER:
                cell.integer = sqlite3_column_int64(statement, i);
                break;
            case SQLITE_FLOAT:
                cell.real = sqlite3_column_double(statement, i);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const void* bytes = cell.type == SQLITE_TEXT
                                        ? static_cast<const void*>(sqlite3_column_text(statement, i))
                                        : sqlite3_column_blob(statement, i);
                cell.length = sqlite3_column_bytes(statement, i);
                cell.offset = d_->bytes.size();
                if (cell.length > 0)
                    d_->bytes.append(static_cast<const char*>(bytes), cell.length);
                break;
            }
            default:
                break;
            }
        }
    }

    const std::shared_ptr<const Columns>& columns() const { return d_->columns; }
    int indexOf(const QString& name) const { return d_ ? d_->columns->indexOf(name) : -1; }

    // Binds the value at a position (NULL when there is none) to a statement's parameter, as it is.
    int bind(sqlite3_stmt* statement, int parameter, int position) const {
        const Cell* cell = at(position);
        switch (cell ? cell->type : SQLITE_NULL) {
        case SQLITE_INTEGER:
            return sqlite3_bind_int64(statement, parameter, cell->integer);
        case SQLITE_FLOAT:
            return sqlite3_bind_double(statement, parameter, cell->real);
        case SQLITE_TEXT:
            // The row outlives the statement's use of its bytes: the statement is bound again before each step.
            return sqlite3_bind_text64(statement, parameter, d_->bytes.data() + cell->offset, cell->length,
                                       SQLITE_STATIC, SQLITE_UTF8);
        case SQLITE_BLOB:
            return sqlite3_bind_blob64(statement, parameter, d_->bytes.data() + cell->offset, cell->length,
                                       SQLITE_STATIC);
        default:
            return sqlite3_bind_null(statement, parameter);
        }
    }
    qint64 integer(int position) const {
        const Cell* cell = at(position);
        return cell && cell->type == SQLITE_INTEGER ? cell->integer : value(position).toLongLong();
    }
    // A value as QtSql reads it: a whole number, a double, bytes, text, or invalid for NULL and a missing column.
    QVariant value(int position) const {
        const Cell* cell = at(position);
        switch (cell ? cell->type : SQLITE_NULL) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(cell->integer));
        case SQLITE_FLOAT:
            return QVariant(cell->real);
        case SQLITE_BLOB:
            return QByteArray(d_->bytes.data() + cell->offset, cell->length);
        case SQLITE_TEXT:
            return QString::fromUtf8(d_->bytes.data() + cell->offset, cell->length);
        default:
            return QVariant();
        }
    }
    QVariant value(const QString& name) const { return value(indexOf(name)); }

private:
    struct Cell {
        int type = SQLITE_NULL;
        int length = 0;         // of a text or blob
        qint64 integer = 0;     // of an integer
        double real = 0;        // of a float
        std::size_t offset = 0; // of a text's or blob's bytes in the row's buffer
    };
    struct Data {
        std::shared_ptr<const Columns> columns;
        std::vector<Cell> cells;
        std::string bytes; // never a null pointer, so an empty text or blob stays empty, not NULL
    };
    const Cell* at(int position) const {
        return d_ && position >= 0 && position < int(d_->cells.size()) ? &d_->cells[position] : nullptr;
    }
    std::shared_ptr<Data> d_;
};

// A QVariant bound to a statement parameter the way QtSql binds it.
void bindVariant(sqlite3_stmt* statement, int index, const QVariant& given) {
    const QVariant value = db::boundValue(given);
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(statement, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(statement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(statement, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(statement, index, text.constData(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK)
        failOn(sqlite3_db_handle(statement));
}

struct Journal {
    QList<Row> rows; // in file (or local) order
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
    sqlite3* localHandle = nullptr; // the connections' own SQLite handles, read and written directly
    sqlite3* fileHandle = nullptr;
    MergeOptions options;
    bool photos = false;
    int placement = -1;
    QString rootCode;
    QStringList unitColumns, ruleColumns, journalColumns, studentColumns;
    QHash<QString, QStringList> cardColumns; // per card or health table both sides have
    QStringList localCardTables;             // the card and health tables the local database has
    QHash<QString, LocalUnit> localUnits;    // UnitCode (case folded) -> the local unit
    // The statements prepared so far, per connection and text; a statement that fails to prepare is not kept.
    std::map<std::pair<sqlite3*, QString>, sqlite3_stmt*> statements;
    // The transaction the merge's writes share: every unit and class is a savepoint of it, so that a merge costs
    // one commit (one sync of the database to disk) instead of one per unit and class. It is committed before a
    // question is put to the user, so that no write lock is held while he answers, and when the merge ends or fails
    // (what was merged before a failure stays, as each unit's and student's own savepoint kept it).
    std::unique_ptr<db::Transaction> batch;

    ~Private() {
        for (const auto& [key, statement] : statements)
            sqlite3_finalize(statement);
    }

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
        // Each savepoint keeps the pages it may have to restore in a statement journal. Kept in memory while the
        // merge runs, that journal is emptied when the savepoint ends; in a temporary file it is written page by
        // page for every class. (The setting can change only outside a transaction.)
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

    sqlite3_stmt* prepared(sqlite3* connection, const QString& sql) {
        const auto key = std::make_pair(connection, sql);
        auto it = statements.find(key);
        if (it == statements.end()) {
            sqlite3_stmt* statement = nullptr;
            const QByteArray text = sql.toUtf8();
            if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
                sqlite3_finalize(statement);
                failOn(connection);
            }
            it = statements.emplace(key, statement).first;
        }
        return it->second;
    }

    // Steps a statement whose parameters are bound through to its end (its rows passed to row, when given), and
    // resets it whatever happens, so that no statement is left open on the connection.
    template <class RowWork> static void stepThrough(sqlite3_stmt* statement, RowWork&& row) {
        struct Reset {
            sqlite3_stmt* statement;
            ~Reset() { sqlite3_reset(statement); }
        } reset{statement};
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE)
                return;
            if (rc != SQLITE_ROW)
                failOn(sqlite3_db_handle(statement));
            row(statement);
        }
    }
    static void stepThrough(sqlite3_stmt* statement) {
        stepThrough(statement, [](sqlite3_stmt*) {});
    }

    // Runs a statement with values bound to its parameters in order.
    void exec(sqlite3* connection, const QString& sql, const QVariantList& values = {}) {
        sqlite3_stmt* statement = prepared(connection, sql);
        for (int i = 0; i < values.size(); ++i)
            bindVariant(statement, i + 1, values[i]);
        stepThrough(statement);
    }
    // The rows of a select with values bound to its parameters in order.
    QList<Row> rows(sqlite3* connection, const QString& sql, const QVariantList& values = {}) {
        sqlite3_stmt* statement = prepared(connection, sql);
        for (int i = 0; i < values.size(); ++i)
            bindVariant(statement, i + 1, values[i]);
        auto columns = std::make_shared<Columns>();
        for (int i = sqlite3_column_count(statement) - 1; i >= 0; --i)
            columns->positions.insert(QString::fromUtf8(sqlite3_column_name(statement, i)).toLower(), i);
        QList<Row> out;
        stepThrough(statement, [&](sqlite3_stmt* s) { out << Row(columns, s); });
        return out;
    }

    // A statement writing file rows into a local table, prepared once, with where its columns lie in the rows
    // copied (found again when rows of another select come).
    struct RowWrite {
        sqlite3_stmt* statement = nullptr;
        std::vector<int> positions;
        std::shared_ptr<const Columns> columns; // of the rows the positions were found in
    };
    QHash<QString, RowWrite> rowWrites; // per key: the table written, or a name of the statement's own

    // Binds the values of row at the columns' positions to the first parameters of the statement known by key
    // (prepared from sql() the first time); returns the statement, so that its further parameters can be bound.
    // The key spares building the statement's text for every row.
    template <class Sql>
    sqlite3_stmt* bindRow(const QString& key, Sql&& sql, const QStringList& columns, const Row& row) {
        auto it = rowWrites.find(key);
        if (it == rowWrites.end() || it->columns != row.columns()) {
            RowWrite write;
            write.statement = prepared(localHandle, sql());
            for (const QString& c : columns)
                write.positions.push_back(row.indexOf(c));
            write.columns = row.columns();
            it = rowWrites.insert(key, std::move(write));
        }
        for (int i = 0; i < int(it->positions.size()); ++i)
            if (row.bind(it->statement, i + 1, it->positions[i]) != SQLITE_OK)
                failOn(localHandle);
        return it->statement;
    }

    // Copies the columns of a file row into a local table, keyColumn set to key; returns the new row's ID. (A
    // table is always copied with the same columns and key column.)
    int copyRow(const QString& table, const QStringList& columns, const Row& row, const QString& keyColumn,
                qint64 key) {
        sqlite3_stmt* statement = bindRow(
            table,
            [&] {
                return "INSERT INTO " + table + " (" + quotedList(columns) + ',' + keyColumn + ") VALUES (" +
                       placeholders(columns.size() + 1) + ")";
            },
            columns, row);
        sqlite3_bind_int64(statement, int(columns.size()) + 1, key);
        stepThrough(statement);
        return int(sqlite3_last_insert_rowid(localHandle));
    }

    // A savepoint of the shared transaction (opened when none is) for one student's, unit's or class's writes:
    // released by commit, rolled back when left without it.
    class Savepoint {
    public:
        Savepoint(Private& merge, const char* name) : merge_(merge), name_(QString::fromLatin1(name)) {
            merge_.openBatch();
            merge_.exec(merge_.localHandle, "SAVEPOINT " + name_);
        }
        ~Savepoint() {
            if (done_)
                return;
            try {
                merge_.exec(merge_.localHandle, "ROLLBACK TO " + name_);
                merge_.exec(merge_.localHandle, "RELEASE " + name_);
            } catch (...) {
            }
        }
        void commit() {
            merge_.exec(merge_.localHandle, "RELEASE " + name_);
            done_ = true;
        }

    private:
        Private& merge_;
        QString name_;
        bool done_ = false;
    };

    void prepare() {
        localHandle = db::handle(local);
        fileHandle = db::handle(file);
        if (!localHandle || !fileHandle)
            throw DbError("the transfer merge needs two open SQLite connections");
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
        for (const char* t : {"XResume", "XFamilial", "XRemark", "XKaoQing", "XHealth"})
            if (db::tableExists(local, t))
                localCardTables << t;
        placement = CompareRootUnits(file, local, &rootCode);
        QSqlQuery q = db::run(local, "SELECT UnitCode, ID, CodeKind FROM XClassStru ORDER BY ID");
        while (q.next()) {
            const QString code = q.value(0).toString().toLower();
            if (!localUnits.contains(code))
                localUnits.insert(code, {q.value(1).toInt(), q.value(2).toInt()});
        }
    }

    QList<Row> fileUnits() { return rows(fileHandle, "SELECT * FROM XClassStru ORDER BY ID"); }

    // The file's number rules by unit, read whole the first time a unit is added.
    std::optional<QHash<qint64, QList<Row>>> fileRules;

    // The local unit of a file unit: found by code, or added with its number rules when the code lies below the
    // local root. None when the unit does not belong here.
    std::optional<LocalUnit> unitStep(const Row& unit) {
        const QString code = unit.value("UnitCode").toString();
        const auto found = localUnits.constFind(code.toLower());
        if (found != localUnits.constEnd())
            return *found;
        if (!code.startsWith(rootCode, Qt::CaseInsensitive))
            return std::nullopt;
        if (!fileRules) {
            QHash<qint64, QList<Row>> byUnit;
            for (const Row& rule : rows(fileHandle, "SELECT * FROM XStudentNoRole ORDER BY ID"))
                byUnit[rule.integer(rule.indexOf("UnitID"))] << rule;
            fileRules = std::move(byUnit);
        }
        Savepoint transaction(*this, "merge_unit");
        sqlite3_stmt* insert = bindRow(
            QStringLiteral("XClassStru"),
            [&] {
                return "INSERT INTO XClassStru (" + quotedList(unitColumns) + ") VALUES (" +
                       placeholders(unitColumns.size()) + ")";
            },
            unitColumns, unit);
        // The levels move with the file's place in the local tree; a top unit of the file hangs below the root.
        for (int i = 0; i < unitColumns.size(); ++i) {
            const QString& c = unitColumns[i];
            const int level = unit.value(c).toInt();
            if (isColumn(c, "CodeLevel") && placement == 0)
                bindVariant(insert, i + 1, level + 1);
            else if (isColumn(c, "CodeLevel") && placement == 1)
                bindVariant(insert, i + 1, level - 1);
            else if (isColumn(c, "ParentCode") && placement == 0 && unit.value("CodeLevel").toInt() == 1)
                bindVariant(insert, i + 1, rootCode);
        }
        stepThrough(insert);
        const int id = int(sqlite3_last_insert_rowid(localHandle));
        for (const Row& rule : fileRules->value(unit.integer(unit.indexOf("ID"))))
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
        QList<Row> fileStudents;
        QList<Row> localStudents;
        QHash<QString, Row> localByNo; // the first local student of each number
        QHash<QString, Journal> fileJournal;
        QHash<QString, Journal> localJournal;
        QHash<QString, QHash<qint64, QList<Row>>> cards; // per card table: the file student's rows
    };
    // The file's rows read whole, once: a transfer file has no indexes, so a select per class would read each of
    // its tables through again for every class. Its students are grouped by class (not with photos, which are
    // read a class at a time so that a school's pictures are not all held at once), its journal rows by class and
    // number, its card rows by table and student; each group keeps the file's order.
    bool fileRead = false;
    QHash<qint64, QList<Row>> fileStudentsByClass;
    QHash<qint64, QHash<QString, Journal>> fileJournalByClass;
    QHash<QString, QHash<qint64, QList<Row>>> fileCards;
    void readFile() {
        if (fileRead)
            return;
        if (!photos) {
            const int classColumn = int(studentColumns.size()) + 1;
            for (const Row& s : rows(fileHandle, studentSelect(true)))
                fileStudentsByClass[s.integer(classColumn)] << s;
        }
        const QList<Row> journal = rows(fileHandle, "SELECT * FROM XUnconvty ORDER BY ID");
        if (!journal.isEmpty()) {
            const int classColumn = journal.first().indexOf("ClassID");
            const int noColumn = journal.first().indexOf("StudentNo");
            for (const Row& r : journal)
                fileJournalByClass[r.integer(classColumn)][r.value(noColumn).toString()].rows << r;
        }
        for (auto it = cardColumns.constBegin(); it != cardColumns.constEnd(); ++it) {
            QHash<qint64, QList<Row>>& byStudent = fileCards[it.key()];
            for (const Row& r : rows(fileHandle, "SELECT * FROM " + it.key() + " ORDER BY ID"))
                byStudent[r.integer(r.indexOf("StudentID"))] << r;
        }
        fileRead = true;
    }

    ClassRows classRows(int fileClass, int localClass) {
        readFile();
        ClassRows c;
        c.fileStudents = photos ? rows(fileHandle, studentSelect(), {fileClass}) : fileStudentsByClass.value(fileClass);
        c.fileJournal = fileJournalByClass.value(fileClass);
        c.cards = fileCards;
        if (localClass < 0)
            return c;
        c.localStudents = rows(localHandle, studentSelect(), {localClass});
        for (const Row& s : c.localStudents)
            if (!c.localByNo.contains(s.value("StudentNo").toString()))
                c.localByNo.insert(s.value("StudentNo").toString(), s);
        c.localJournal = journals(localHandle, localClass);
        return c;
    }

    QHash<QString, Journal> journals(sqlite3* connection, int classId) {
        QHash<QString, Journal> out;
        for (const Row& r : rows(connection, "SELECT * FROM XUnconvty WHERE ClassID=? ORDER BY ID", {classId}))
            out[r.value("StudentNo").toString()].rows << r;
        return out;
    }

    // Appends the file's journal rows of the student that the local class lacks (same number and date).
    void copyMissingJournal(const Journal& fileRows, int localClass, QHash<QString, Journal>& localJournal) {
        for (const Row& row : fileRows.rows) {
            const QString no = row.value("StudentNo").toString();
            const QString date = row.value("UnconvDate").toString().left(10);
            bool present = false;
            for (const Row& l : localJournal.value(no).rows)
                present = present || l.value("UnconvDate").toString().left(10) == date;
            if (present)
                continue;
            copyRow("XUnconvty", journalColumns, row, "ClassID", localClass);
            // Its number and date are what the student's later rows are checked against.
            localJournal[no].rows << row;
        }
    }

    // Writes the file student into the local row localId (-1: a new row) of class localClass, then his card rows.
    void writeStudent(const Row& student, int localId, int localClass, const ClassRows& rowsOfClass) {
        const bool added = localId < 0;
        if (added) {
            localId = copyRow("XStudents", studentColumns, student, "ClassID", localClass);
        } else {
            sqlite3_stmt* update = bindRow(
                QStringLiteral("UPDATE XStudents"),
                [&] {
                    QStringList sets;
                    for (const QString& c : studentColumns)
                        sets << db::quoteName(c) + "=?";
                    return "UPDATE XStudents SET " + sets.join(',') + ",ClassID=? WHERE ID=?";
                },
                studentColumns, student);
            sqlite3_bind_int64(update, int(studentColumns.size()) + 1, localClass);
            sqlite3_bind_int64(update, int(studentColumns.size()) + 2, localId);
            stepThrough(update);
        }
        // The file student's ID is the first column of the student select.
        const qint64 fileId = student.integer(0);
        for (auto it = cardColumns.constBegin(); it != cardColumns.constEnd(); ++it) {
            const QString& table = it.key();
            if (!added)
                exec(localHandle, "DELETE FROM " + table + " WHERE StudentID=?", {localId});
            const auto cards = rowsOfClass.cards.constFind(table);
            if (cards == rowsOfClass.cards.constEnd())
                continue;
            const auto own = cards->constFind(fileId);
            if (own == cards->constEnd())
                continue;
            for (const Row& r : *own)
                copyRow(table, *it, r, "StudentID", localId);
        }
    }

    // Merges count students of a class that needs no questions (step(i, report) merges the i-th and reports its
    // progress when report is true) under one savepoint. When a step fails, the class's work is undone, restore
    // puts back what the steps changed in memory, and the students are merged again, each under a savepoint of his
    // own: the failure then undoes only the student it met, and those before him stay. Progress already reported
    // is not reported again.
    template <class Step, class Restore> void mergeClass(int count, Step&& step, Restore&& restore) {
        int reported = 0;
        try {
            Savepoint whole(*this, "merge_class");
            for (int i = 0; i < count; ++i) {
                reported = i + 1;
                step(i, true);
            }
            whole.commit();
            return;
        } catch (...) {
            // A failure that ended the whole transaction has nothing left to merge into.
            if (sqlite3_get_autocommit(localHandle))
                throw;
        }
        restore();
        for (int i = 0; i < count; ++i) {
            Savepoint one(*this, "merge_student");
            step(i, i >= reported);
            one.commit();
        }
    }

    // Removes a local student with his card and health rows.
    void deleteStudent(int localId) {
        for (const QString& t : localCardTables)
            exec(localHandle, "DELETE FROM " + t + " WHERE StudentID=?", {localId});
        exec(localHandle, "DELETE FROM XStudents WHERE ID=?", {localId});
    }
};

namespace {

// The field changes of a student, each "名改变[old→new]," without the final comma.
QString fieldChanges(const Row& local, const Row& file) {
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

bool stateDiffers(const Row& local, const Row& file) {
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
    for (const Row& unit : d->fileUnits()) {
        const std::optional<LocalUnit> localUnit = d->unitStep(unit);
        if (!localUnit || unit.value("CodeKind").toInt() != 1)
            continue;
        const int fc = unit.value("ID").toInt();
        const int lc = localUnit->id;
        const QString n = unit.value("UnitCode_c").toString();
        Private::ClassRows c = d->classRows(fc, localUnit->kind == 2 ? -1 : lc);
        const QList<Row>& fileStudents = c.fileStudents;
        if (localUnit->kind == 2) {
            // A class that graduated here takes no students.
            for (const Row& s : fileStudents)
                log("学生   【" + s.value("Name").toString() + "】 所在班级 【" + n + "】 已毕业，未转入！", 2);
            continue;
        }
        const QList<Row>& localStudents = c.localStudents;
        const QHash<QString, Row>& localByNo = c.localByNo;
        const QHash<QString, Journal>& fileJournal = c.fileJournal;
        QHash<QString, Journal>& localJournal = c.localJournal;
        const bool newClass = localStudents.isEmpty();
        log(newClass ? "开始对 【" + n + " 】 的学生新数据进行数据转入……"
                     : "开始对 【" + n + " 】 的学生进行数据更新转入,异动情况如下……",
            0);
        log(" ", -1);
        int position = 0;
        if (newClass) {
            const int count = int(fileStudents.size());
            d->mergeClass(
                count,
                [&](int i, bool report) {
                    if (report && hooks.progress)
                        hooks.progress(n, i + 1, count);
                    d->writeStudent(fileStudents[i], -1, lc, c);
                },
                [] {});
            continue;
        }
        QSet<QString> seen;
        for (const Row& s : fileStudents) {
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
                Private::Savepoint t(*d, "merge_student");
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
            Private::Savepoint t(*d, "merge_student");
            log(text, 2);
            d->copyMissingJournal(fj, lc, localJournal);
            d->writeStudent(s, -1, lc, c);
            t.commit();
        }
        // Local students the file's class no longer has.
        for (const Row& l : localStudents) {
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
            Private::Savepoint t(*d, "merge_student");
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
    for (const Row& unit : d->fileUnits()) {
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
        const QList<Row>& fileStudents = c.fileStudents;
        const QList<Row>& localStudents = c.localStudents;
        const QHash<QString, Row>& localByNo = c.localByNo;
        const QHash<QString, Journal>& fileJournal = c.fileJournal;
        const QHash<QString, Journal>& localJournal = c.localJournal;
        const bool newClass = localStudents.isEmpty();
        auto add = [&](const QString& text, const Row& s) {
            if (!text.trimmed().isEmpty())
                out << StudentChange{text, code, s.value("StudentNo").toString(), sexImage(s.value("Sex").toString()),
                                     true};
        };
        QSet<QString> seen;
        int position = 0;
        for (const Row& s : fileStudents) {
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
        for (const Row& l : localStudents) {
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
    for (const Row& unit : d->fileUnits()) {
        const QString code = unit.value("UnitCode").toString();
        if (!chosenUnits.contains(code.toLower()))
            continue;
        const std::optional<LocalUnit> localUnit = d->unitStep(unit);
        if (!localUnit || unit.value("CodeKind").toInt() != 1 || localUnit->kind == 2)
            continue;
        const int fc = unit.value("ID").toInt();
        const int lc = localUnit->id;
        Private::ClassRows c = d->classRows(fc, lc);
        const QList<Row>& fileStudents = c.fileStudents;
        const QList<Row>& localStudents = c.localStudents;
        const QHash<QString, Row>& localByNo = c.localByNo;
        const QHash<QString, Journal>& fileJournal = c.fileJournal;
        QHash<QString, Journal>& localJournal = c.localJournal;
        const bool newClass = localStudents.isEmpty();
        // The file's students, then the local students the file's class no longer has.
        const int fileCount = int(fileStudents.size());
        const int count = fileCount + (newClass ? 0 : int(localStudents.size()));
        const QHash<QString, Journal> journalBefore = localJournal;
        QSet<QString> seen;
        d->mergeClass(
            count,
            [&](int i, bool report) {
                if (i < fileCount) {
                    const Row& s = fileStudents[i];
                    if (report && hooks.progress)
                        hooks.progress(unit.value("UnitCode_c").toString(), i + 1, fileCount);
                    const QString no = s.value("StudentNo").toString();
                    if (!students.contains(studentKey(code, no)))
                        return;
                    if (newClass) {
                        d->writeStudent(s, -1, lc, c);
                        return;
                    }
                    seen.insert(no);
                    const auto l = localByNo.constFind(no);
                    if (l == localByNo.constEnd() || stateDiffers(*l, s))
                        d->copyMissingJournal(fileJournal.value(no), lc, localJournal);
                    d->writeStudent(s, l == localByNo.constEnd() ? -1 : l->value("ID").toInt(), lc, c);
                    return;
                }
                const Row& l = localStudents[i - fileCount];
                const QString no = l.value("StudentNo").toString();
                if (seen.contains(no) || !students.contains(studentKey(code, no)))
                    return;
                d->copyMissingJournal(fileJournal.value(no), lc, localJournal);
                d->deleteStudent(l.value("ID").toInt());
            },
            [&] {
                localJournal = journalBefore;
                seen.clear();
            });
    }
}

} // namespace transfers
