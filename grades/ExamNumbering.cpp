#include "grades/ExamNumbering.h"

#include "common/core/LongWork.h"
#include "common/core/UnitCodeRange.h"
#include "markkeep/base/GradeTables.h"
#include "platform/Database.h"
#include "platform/Gb2312.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <random>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace grades {

namespace {

// The target rows of the units: the target's own condition and the classes below any of the units. A row whose
// class lies below several listed units is still one row.
QString rowCondition(const NumberingTarget& target, const QStringList& unitCodes, QVariantMap& values) {
    const UnitCodeRange units = unitCodeRanges(unitCodes);
    values.insert(units.values);
    QString sql = "ClassID IN (SELECT ID FROM XClassStru WHERE " + units.condition + ')';
    if (!target.scopeColumn.isEmpty()) {
        sql += " AND " + db::quoteName(target.scopeColumn) + " = :Scope";
        values.insert("Scope", target.scopeValue);
    }
    return sql;
}

// One prepared statement on the connection's own handle: the numbering reads and writes every row of a district,
// which the database's own interface does fastest.
class Statement {
public:
    Statement(const QSqlDatabase& data, const QString& sql, const QVariantMap& values = {})
        : handle_(db::handle(data)) {
        const QByteArray text = sql.toUtf8();
        if (!handle_ || sqlite3_prepare_v2(handle_, text.constData(), int(text.size()), &st_, nullptr) != SQLITE_OK)
            fail();
        for (auto it = values.begin(); it != values.end(); ++it) {
            const int index = sqlite3_bind_parameter_index(st_, (':' + it.key()).toUtf8().constData());
            if (index == 0)
                continue;
            const QVariant value = it.value();
            if (value.isNull())
                sqlite3_bind_null(st_, index);
            else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(st_, index, value.toLongLong());
            else if (value.typeId() == QMetaType::QByteArray) // a range's open upper bound
                sqlite3_bind_blob(st_, index, value.toByteArray().constData(), int(value.toByteArray().size()),
                                  SQLITE_TRANSIENT);
            else {
                const QByteArray bytes = value.toString().toUtf8();
                sqlite3_bind_text(st_, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            }
        }
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The next row; false after the last.
    bool next() {
        const int rc = sqlite3_step(st_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail();
        return rc == SQLITE_ROW;
    }
    int type(int column) const { return sqlite3_column_type(st_, column); }
    qint64 integer(int column) const { return sqlite3_column_int64(st_, column); }
    double number(int column) const { return sqlite3_column_double(st_, column); }
    // The bytes of a text or blob column without a copy: valid until the statement steps on.
    QByteArray view(int column) const {
        const void* data = type(column) == SQLITE_BLOB ? sqlite3_column_blob(st_, column)
                                                       : static_cast<const void*>(sqlite3_column_text(st_, column));
        return QByteArray::fromRawData(static_cast<const char*>(data), sqlite3_column_bytes(st_, column));
    }

    // Runs the statement with a text and an ID as its two parameters.
    void run(const QByteArray& text, qint64 id) {
        sqlite3_bind_text(st_, 1, text.constData(), int(text.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st_, 2, id);
        next();
        sqlite3_reset(st_);
    }

private:
    [[noreturn]] void fail() {
        throw DbError(handle_ ? QString::fromUtf8(sqlite3_errmsg(handle_)) : QStringLiteral("no database connection"));
    }

    sqlite3* handle_;
    sqlite3_stmt* st_ = nullptr;
};

QList<qint64> readIds(const QSqlDatabase& data, const QString& sql, const QVariantMap& values) {
    Statement q(data, sql, values);
    QList<qint64> ids;
    while (q.next())
        ids << q.integer(0);
    return ids;
}

// The IDs in class order, each class's rows in ID order, taken in turns: the first row of every class, then the
// second of every class that has one, and so on. sql reads ID and ClassID in ID order.
QList<qint64> inTurns(const QSqlDatabase& data, const QString& sql, const QVariantMap& values) {
    std::map<qint64, QList<qint64>> classes;
    Statement q(data, sql, values);
    while (q.next())
        classes[q.integer(1)] << q.integer(0);
    QList<qint64> ids;
    for (qsizetype pass = 0;; ++pass) {
        bool any = false;
        for (const auto& [classId, rows] : classes)
            if (pass < rows.size()) {
                ids << rows[pass];
                any = true;
            }
        if (!any)
            return ids;
    }
}

// Values as the database orders them: no value first, then numbers, then texts, then anything else, texts and the
// rest by their bytes. Each value is a small record; the bytes of texts and the rest are kept in one store, so that
// a whole district's values are read and sorted without a copy of each on its own.
class OrderedValues {
public:
    struct Value {
        int rank = 0;
        double number = 0;
        qsizetype offset = 0;
        qsizetype length = 0;
    };

    Value add(const Statement& q, int column) {
        Value v;
        switch (q.type(column)) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            v.rank = 1;
            v.number = q.number(column);
            break;
        default:
            v.rank = q.type(column) == SQLITE_TEXT ? 2 : 3;
            const QByteArray bytes = q.view(column);
            v.offset = qsizetype(store_.size());
            v.length = bytes.size();
            store_.append(bytes.constData(), size_t(bytes.size()));
        }
        return v;
    }
    // Negative, zero or positive as a sorts before, with or after b.
    int compare(const Value& a, const Value& b) const {
        if (a.rank != b.rank)
            return a.rank < b.rank ? -1 : 1;
        if (a.rank == 0)
            return 0;
        if (a.rank == 1)
            return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        return bytes(a).compare(bytes(b));
    }
    // The bytes of a value added; valid while no value is added.
    std::string_view bytes(const Value& v) const {
        return std::string_view(store_).substr(size_t(v.offset), size_t(v.length));
    }

private:
    std::string store_;
};

// The rows read with one value each, and the row IDs in the order of those values: rows of equal value in the order
// of their IDs, as the database orders them by the value and then the ID.
struct ValuedRows {
    OrderedValues values;
    std::vector<std::pair<OrderedValues::Value, qint64>> rows;

    QList<qint64> sortedIds(bool descending) {
        std::sort(rows.begin(), rows.end(), [this, descending](const auto& a, const auto& b) {
            const int c = values.compare(a.first, b.first);
            if (c != 0)
                return descending ? c > 0 : c < 0;
            return a.second < b.second;
        });
        QList<qint64> ids;
        ids.reserve(qsizetype(rows.size()));
        for (const auto& row : rows)
            ids << row.second;
        return ids;
    }
};

// The target rows ordered by one value of each (sql reads ID and the value).
QList<qint64> byValue(const QSqlDatabase& data, const QString& sql, const QVariantMap& values, bool descending) {
    ValuedRows rows;
    Statement q(data, sql, values);
    while (q.next())
        rows.rows.emplace_back(rows.values.add(q, 1), q.integer(0));
    return rows.sortedIds(descending);
}

// A list of (key, item) in the order of the keys, items of equal keys in the order they were read. A list read in
// the order of its keys, as a table's rows often are, is left as it is.
template <class Key, class Item> void sortByKey(std::vector<std::pair<Key, Item>>& list) {
    const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(list.begin(), list.end(), byKey))
        std::stable_sort(list.begin(), list.end(), byKey);
}

// The keys of one kind read from both tables: each score under its student's key, each target row's ID under its
// student's key.
template <class Key> struct KeyedRows {
    std::vector<std::pair<Key, OrderedValues::Value>> scores;
    std::vector<std::pair<Key, qint64>> targets;

    // Each target row with the score first read under its key (none when there is none) into rows: both lists in
    // the order of their keys, walked once side by side, so that the work grows with the rows and every list is
    // read from start to end.
    void match(ValuedRows& rows) {
        sortByKey(scores);
        sortByKey(targets);
        auto score = scores.cbegin();
        for (const auto& [key, id] : targets) {
            while (score != scores.cend() && score->first < key)
                ++score;
            rows.rows.emplace_back(
                score != scores.cend() && score->first == key ? score->second : OrderedValues::Value(), id);
        }
    }
};

// Text keys kept in one store while they are read, and looked at once the store no longer moves.
class TextKeys {
public:
    void add(const QByteArray& key) {
        spans_.emplace_back(store_.size(), size_t(key.size()));
        store_.append(key.constData(), size_t(key.size()));
    }
    // The key added n-th.
    std::string_view at(size_t n) const { return std::string_view(store_).substr(spans_[n].first, spans_[n].second); }

private:
    std::string store_;
    std::vector<std::pair<size_t, size_t>> spans_;
};

// The target rows ordered by their student's score in the other table (sql reads ID and the student key; scoresSql
// the student key and the score, in the order of the other table's IDs). Whole-number keys (StudentID) and text keys
// (StudentNo) are matched apart, as the database never finds one by the other in a column of either kind. A student
// the other table holds twice takes the score of the first of his rows; rows of equal score keep their ID order.
QList<qint64> byScore(const QSqlDatabase& data, const QString& sql, const QVariantMap& values, const QString& scoresSql,
                      bool descending) {
    ValuedRows rows;
    KeyedRows<qint64> numbers;
    KeyedRows<std::string_view> texts;
    TextKeys scoreKeys, targetKeys;
    std::vector<OrderedValues::Value> textScores;
    std::vector<qint64> textTargets;
    {
        Statement s(data, scoresSql);
        while (s.next()) {
            if (s.type(0) == SQLITE_INTEGER) {
                numbers.scores.emplace_back(s.integer(0), rows.values.add(s, 1));
            } else if (s.type(0) != SQLITE_NULL) {
                scoreKeys.add(s.view(0));
                textScores.push_back(rows.values.add(s, 1));
            }
        }
    }
    Statement q(data, sql, values);
    while (q.next()) {
        if (q.type(1) == SQLITE_INTEGER) {
            numbers.targets.emplace_back(q.integer(1), q.integer(0));
        } else if (q.type(1) != SQLITE_NULL) {
            targetKeys.add(q.view(1));
            textTargets.push_back(q.integer(0));
        } else {
            rows.rows.emplace_back(OrderedValues::Value(), q.integer(0));
        }
    }
    texts.scores.reserve(textScores.size());
    for (size_t i = 0; i < textScores.size(); ++i)
        texts.scores.emplace_back(scoreKeys.at(i), textScores[i]);
    texts.targets.reserve(textTargets.size());
    for (size_t i = 0; i < textTargets.size(); ++i)
        texts.targets.emplace_back(targetKeys.at(i), textTargets[i]);
    numbers.match(rows);
    texts.match(rows);
    return rows.sortedIds(descending);
}

// The other examination's score table and subject column, both checked against the database, quoted.
std::pair<QString, QString> scoreSource(const QSqlDatabase& data, const NumberingSetup& setup) {
    const QVariant table =
        db::scalar(data, "SELECT GradeTableName FROM CExam WHERE ID = :ID", {{"ID", setup.scoreExamId}});
    if (!table.isValid())
        throw DbError(QStringLiteral("no examination %1").arg(setup.scoreExamId));
    const QString name = table.toString().trimmed();
    const QString quoted = markkeep::QuotedGradeTable(setup.scoreExamId, name);
    if (!db::columnNames(data, name).contains(setup.scoreSubject, Qt::CaseInsensitive))
        throw DbError(QStringLiteral("no column %1 in %2").arg(setup.scoreSubject, name));
    return {quoted, db::quoteName(setup.scoreSubject)};
}

// The exam numbers of one run as UTF-8, each written over the last in one buffer: the fixed part, then the
// sequence value padded on the left with "0" to the length. A digit is one GB2312 byte, so the padding is the
// length less the digits.
class NumberWriter {
public:
    NumberWriter(const QString& fixedPart, int variableLength)
        : text_(fixedPart.toUtf8()), fixed_(text_.size()), length_(variableLength) {
        text_.reserve(fixed_ + std::max(length_, 16));
    }
    const QByteArray& of(int n) {
        char digits[16];
        const int count = int(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
        text_.truncate(fixed_);
        if (count < length_)
            text_.append(length_ - count, '0');
        text_.append(digits, count);
        return text_;
    }

private:
    QByteArray text_;
    qsizetype fixed_;
    int length_;
};

} // namespace

NumberingTarget WorkingTableTarget(const QString& workingTable) {
    return {workingTable, QString(), {}, QStringLiteral("StudentID")};
}

NumberingTarget SignRegisterTarget(int signId) {
    return {QStringLiteral("ZSignTable"), QStringLiteral("SignID"), signId, QStringLiteral("StudentNo")};
}

QString ExamNumberOf(const QString& fixedPart, int variableLength, int n) {
    return QString::fromUtf8(NumberWriter(fixedPart, variableLength).of(n));
}

int LongestExamNumber(const QString& fixedPart, int variableLength, int count) {
    if (count <= 0)
        return 0;
    return gb2312::byteLength(fixedPart) + std::max<int>(variableLength, QString::number(count).size());
}

int CountNumberedRows(const QSqlDatabase& data, const NumberingTarget& target, const QStringList& unitCodes) {
    QVariantMap values;
    const QString where = rowCondition(target, unitCodes, values);
    return db::scalar(data, "SELECT COUNT(*) FROM " + db::quoteName(target.table) + " WHERE " + where, values).toInt();
}

QList<qint64> NumberingSequence(const QSqlDatabase& data, const NumberingTarget& target, const NumberingSetup& setup) {
    QVariantMap values;
    const QString table = db::quoteName(target.table);
    const QString where = rowCondition(target, setup.unitCodes, values);
    switch (setup.order) {
    case NumberOrder::StudentNoAscending:
    case NumberOrder::StudentNoDescending: {
        // Sorted here rather than by the statement: SQLite would sort a large district's rows in temporary files,
        // or walk the StudentNo index and look up every row of the table from it. Read in ID order, the rows come
        // from a scan of the table or of the register's index with no sort.
        return byValue(data, "SELECT ID, StudentNo FROM " + table + " WHERE " + where + " ORDER BY ID", values,
                       setup.order == NumberOrder::StudentNoDescending);
    }
    case NumberOrder::ScoreAscending:
    case NumberOrder::ScoreDescending: {
        const auto [scores, subject] = scoreSource(data, setup);
        const QString key = db::quoteName(target.studentKey);
        return byScore(data, "SELECT ID, " + key + " FROM " + table + " WHERE " + where + " ORDER BY ID", values,
                       "SELECT " + key + ", " + subject + " FROM " + scores + " ORDER BY ID",
                       setup.order == NumberOrder::ScoreDescending);
    }
    case NumberOrder::Random: {
        QList<qint64> ids = readIds(data, "SELECT ID FROM " + table + " WHERE " + where + " ORDER BY ID", values);
        std::mt19937 shuffle(setup.seed);
        std::shuffle(ids.begin(), ids.end(), shuffle);
        return ids;
    }
    case NumberOrder::ClassesInTurn: {
        return inTurns(data, "SELECT ID, ClassID FROM " + table + " WHERE " + where + " ORDER BY ID", values);
    }
    }
    return {};
}

NumberingResult GenerateExamNumbers(const QSqlDatabase& data, const NumberingTarget& target,
                                    const NumberingSetup& setup, Progress* progress) {
    db::Transaction transaction(data);
    const QList<qint64> ids = NumberingSequence(data, target, setup);
    NumberingResult result;
    if (LongestExamNumber(setup.fixedPart, setup.variableLength, int(ids.size())) > kExamNumberBytes) {
        result.tooLong = true;
        return result;
    }
    if (progress) {
        progress->setMaximum(int(ids.size()));
        progress->setValue(0);
    }
    // The rows are written in the order they are stored, which the database does fastest.
    std::vector<std::pair<qint64, int>> numbered;
    numbered.reserve(ids.size());
    for (int n = 1; n <= ids.size(); ++n)
        numbered.emplace_back(ids[n - 1], n);
    std::sort(numbered.begin(), numbered.end());
    Statement update(data, "UPDATE " + db::quoteName(target.table) + " SET ExamNumber = ?1 WHERE ID = ?2");
    NumberWriter number(setup.fixedPart, setup.variableLength);
    int written = 0;
    for (const auto& [id, n] : numbered) {
        update.run(number.of(n), id);
        if (progress)
            progress->setValue(++written);
    }
    transaction.commit();
    result.rows = int(ids.size());
    return result;
}

quint32 NextNumberingSeed() {
    static std::mt19937 generator{std::random_device{}()};
    return generator();
}

} // namespace grades
