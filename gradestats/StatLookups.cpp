/*
 * Answers the grade statistics' questions about the class structure, subjects, teachers, score
 * tables and stored student states, each with a statement whose values are bound through the db
 * helpers. For builders that go over many units or classes, UnitIndex and TeacherIndex read their
 * table once into hashes, and ClassScores reads the score rows of many classes into one flat array
 * kept by class. These one-pass readers step statements through RowReader on the connection's own
 * SQLite handle. A table or column name is checked against the schema before it is pasted into a
 * statement, and ID lists pass through BoundIdList so that only whole numbers are bound. Failures
 * surface as DbError.
 */
#include "gradestats/StatLookups.h"

#include "common/core/UnitCodeRange.h"
#include "platform/Database.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <numeric>
#include <sqlite3.h>
#include <vector>

namespace gradestats {

QString GetUnitId(const QSqlDatabase& data, const QString& unitCode) {
    const QVariant id =
        db::scalar(data, "Select ID From XClassStru Where UnitCode=:UnitCode", {{"UnitCode", unitCode}});
    // An invalid result from db::scalar is reported as "0", the same text UnitIndex::unitId gives
    // for an unknown code.
    return id.isValid() ? id.toString() : QStringLiteral("0");
}

bool GetUnitParent(const QSqlDatabase& data, const QString& unitId, QString* parentCode) {
    QSqlQuery q = db::run(data, "Select CodeKind, ParentCode From XClassStru Where ID=:ID", {{"ID", unitId}});
    if (!q.next()) {
        parentCode->clear();
        return false;
    }
    *parentCode = q.value(1).toString();
    // Only the first row read decides, and CodeKind 1 marks a class. The parent code is filled in
    // either way.
    return q.value(0).toInt() == 1;
}

QString GetSchoolName(const QSqlDatabase& data, const QString& unitCode) {
    // The codes seen are kept in lower case, so a chain such as C1 → S1 → c1 stops instead of
    // looping. The loop then ends with an empty name.
    QSet<QString> visited;
    QString code = unitCode;
    while (!visited.contains(code.toLower())) {
        visited.insert(code.toLower());
        QSqlQuery q = db::run(data, "Select CodeKind, ParentCode, UnitCode_c From XClassStru Where UnitCode=:UnitCode",
                              {{"UnitCode", code}});
        if (!q.next())
            return {};
        // CodeKind -1 marks the school, whose UnitCode_c is the answer. For example, class C1 with
        // parent S1, a school, gives S1's UnitCode_c.
        if (q.value(0).toInt() == -1)
            return q.value(2).toString();
        code = q.value(1).toString();
    }
    return {};
}

QString GetSubjectId(const QSqlDatabase& data, const QString& examId, const QString& subjectName) {
    const QVariant id = db::scalar(data, "Select ID From CSubjects Where ExamID=:ExamID and SubjectName_c=:Name",
                                   {{"ExamID", examId}, {"Name", subjectName}});
    return id.isValid() ? id.toString() : QString();
}

QString GetTeacherName(const QSqlDatabase& data, const QString& examId, const QString& classId,
                       const QString& subjectId) {
    const QVariant name = db::scalar(
        data, "Select TeacherName From CTeachers Where ExamID=:ExamID and ClassID=:ClassID And SubjectID=:SubjectID",
        {{"ExamID", examId}, {"ClassID", classId}, {"SubjectID", subjectId}});
    return name.isValid() ? name.toString() : QString();
}

QList<TSubjectListInfo> ExamSubjects(const QSqlDatabase& data, const QString& examId, int subjectKind, int manualOnly) {
    QString sql = "Select ID, SubjectName_c, SubjectDataType From CSubjects Where ExamID=:ExamID";
    QVariantMap params{{"ExamID", examId}};
    if (subjectKind != -1) {
        sql += " and SubjectKind=:Kind";
        params.insert("Kind", subjectKind);
    }
    // Only whether manualOnly is -1 matters here; its value is otherwise unused.
    if (manualOnly != -1)
        sql += " and (InputKind <> 1)";
    QSqlQuery q = db::run(data, sql + " Order By ID", params);
    QList<TSubjectListInfo> subjects;
    while (q.next())
        subjects.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return subjects;
}

QString ClassIdList(const QSqlDatabase& data, const QStringList& unitCodes) {
    // The leading -1 means that even no units give a list that can stand inside "IN (...)".
    QString ids = QStringLiteral("-1");
    if (unitCodes.isEmpty())
        return ids;
    // A few units are matched by the statement, one condition each. For many (every node of a large district)
    // the conditions would pass SQLite's limit on the depth of an expression: the class structure is read once
    // and matched in memory.
    constexpr int kMostConditions = 64;
    // For example, 65 codes take the in-memory path and 64 still go into one statement.
    if (unitCodes.size() > kMostConditions) {
        const UnitIndex index(data);
        QList<QList<qlonglong>> lists;
        for (const QString& code : unitCodes)
            lists << index.classesUnder(code);
        for (qlonglong id : ClassUnion(lists))
            ids += ',' + QString::number(id);
        return ids;
    }
    QStringList conditions;
    QVariantMap patterns;
    for (const QString& code : unitCodes) {
        // Each unit's parameters get their own prefix (P0, P1, ...), built from the count of
        // conditions so far, so the values of different units never share a name.
        const UnitCodeRange range = unitCodeRange(code, QStringLiteral("P%1").arg(conditions.size()));
        conditions << range.condition;
        patterns.insert(range.values);
    }
    QSqlQuery q = db::run(
        data, "Select ID From XClassStru Where (" + conditions.join(" Or ") + ") and CodeKind=1 Order By ID", patterns);
    while (q.next())
        ids += ',' + q.value(0).toString();
    return ids;
}

QString BoundIdList(const QString& idList, QVariantList* values) {
    QStringList marks;
    // For example, " 12, x,3" gives "?,?" and appends 12 and 3. "x" fails the conversion and is
    // dropped.
    for (const QString& part : idList.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qlonglong id = part.trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        marks << QStringLiteral("?");
        // The values are appended to what the list already holds, so callers must build their
        // placeholder lists in the order they appear in the statement.
        values->append(id);
    }
    return marks.isEmpty() ? QStringLiteral("NULL") : marks.join(',');
}

QString QuotedScoreTable(const QSqlDatabase& data, const QString& gradeTableName) {
    // An empty name is refused before the schema is asked.
    if (gradeTableName.isEmpty() || !db::tableExists(data, gradeTableName))
        throw DbError(QStringLiteral("成绩表 %1 不存在。").arg(gradeTableName));
    return db::quoteName(gradeTableName);
}

QString QuotedScoreColumn(const QSqlDatabase& data, const QString& gradeTableName, const QString& subject) {
    // The column is matched without regard to case but quoted as the caller spelled it.
    if (!db::columnNames(data, gradeTableName).contains(subject, Qt::CaseInsensitive))
        throw DbError(QStringLiteral("成绩表 %1 中没有科目 %2。").arg(gradeTableName, subject));
    return db::quoteName(subject);
}

double UnitSubjectAverage(const QSqlDatabase& data, const QString& gradeTableName, const QString& unitCode,
                          const QString& subject, const QString& stateList) {
    const QString table = QuotedScoreTable(data, gradeTableName);
    const QString column = QuotedScoreColumn(data, gradeTableName, subject);
    QVariantList values;
    // The classes are bound before the states because their placeholders come first in the
    // statement.
    const QString classes = BoundIdList(ClassIdList(data, {unitCode}), &values);
    const QString states = BoundIdList(stateList, &values);
    QSqlQuery q = db::runList(data,
                              "Select Count(*), Sum(" + column + ") From " + table + " Where ClassID IN (" + classes +
                                  ") and State IN (" + states + ") and " + column + " is not null",
                              values);
    // Count(*) of zero means no takers, and 0 is returned instead of dividing. For example, scores
    // 80, 90 and 100 give 270 / 3 = 90.
    if (!q.next() || q.value(0).toLongLong() == 0)
        return 0;
    return q.value(1).toDouble() / q.value(0).toDouble();
}

QString ReadStudentStateText(const QSqlDatabase& system) {
    const QVariant value =
        db::scalar(system, "Select ConfigValue From SysCfg Where ConfigName=:Name", {{"Name", "TotalStudentState"}});
    return value.isValid() ? value.toString() : QString();
}

void WriteStudentStateText(const QSqlDatabase& system, const QString& text) {
    db::run(system, "UpDate SysCfg Set ConfigValue=:Value Where ConfigName=:Name",
            {{"Value", text}, {"Name", "TotalStudentState"}});
}

bool StateTextHas(const QString& stateText, const QString& stateId) {
    // The commas on both sides keep a state ID from matching inside a longer ID.
    return stateText.contains(',' + stateId + ',');
}

QString StateTextOf(const QStringList& stateIds) {
    QString text;
    for (const QString& id : stateIds)
        text += ',' + id;
    // An empty list gives ",", in which StateTextHas finds no ID.
    return text + ',';
}

QString StudentStateListOf(const QString& stateText) {
    QStringList ids;
    for (const QString& part : stateText.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        // Each part is rewritten from its number, so " 07" becomes "7" and ",3,x,12," becomes
        // "3,12".
        const qlonglong id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids << QString::number(id);
    }
    return ids.join(',');
}

} // namespace gradestats

namespace gradestats {

namespace {

// A unit code as the database compares it: letters of the ASCII range in lower case (LIKE and NOCASE fold only
// those).
QString foldedCode(const QString& code) {
    QString folded = code;
    for (QChar& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return folded;
}

} // namespace

UnitIndex::UnitIndex(const QSqlDatabase& data) {
    // Rows come by ID, and the contains check keeps the first one. A folded code shared by several
    // units therefore maps to the lowest ID.
    RowReader q(data, "Select ID, UnitCode, CodeKind, ParentCode From XClassStru Order By ID", {});
    while (q.next()) {
        const qlonglong id = q.integer(0);
        const int kind = int(q.integer(2));
        units_.insert(id, {kind, q.text(3)});
        // A unit with a null code is still known by its ID for unitParent but takes no part in
        // code lookups.
        if (q.isNull(1))
            continue;
        const QString code = foldedCode(q.text(1));
        if (!idOfCode_.contains(code))
            idOfCode_.insert(code, id);
        if (kind == 1)
            classes_.append({code, id});
    }
    // Sorting by code then ID puts every class whose code starts with a given prefix in one
    // contiguous run, which classesUnder relies on.
    std::sort(classes_.begin(), classes_.end());
}

QString UnitIndex::unitId(const QString& unitCode) const {
    const auto it = idOfCode_.constFind(foldedCode(unitCode));
    return it == idOfCode_.constEnd() ? QStringLiteral("0") : QString::number(*it);
}

bool UnitIndex::unitParent(const QString& unitId, QString* parentCode) const {
    bool ok = false;
    const auto it = units_.constFind(unitId.toLongLong(&ok));
    if (!ok || it == units_.constEnd()) {
        parentCode->clear();
        return false;
    }
    *parentCode = it->parent;
    return it->kind == 1;
}

QList<qlonglong> UnitIndex::classesUnder(const QString& unitCode) const {
    const QString prefix = foldedCode(unitCode);
    QList<qlonglong> ids;
    // LLONG_MIN sorts the probe before any real pair with the same code, so the search finds the
    // first class whose code is at least the prefix. For example, prefix "a1" collects "a1", "a10"
    // and "a1x" and stops at "a2". An empty prefix takes every class.
    auto it = std::lower_bound(classes_.begin(), classes_.end(), QPair<QString, qlonglong>(prefix, LLONG_MIN));
    for (; it != classes_.end() && it->first.startsWith(prefix); ++it)
        ids << it->second;
    // The run is in code order, so it is re-sorted by ID to match ClassIdList.
    std::sort(ids.begin(), ids.end());
    return ids;
}

TeacherIndex::TeacherIndex(const QSqlDatabase& data, const QString& examId, const QString& subjectId) {
    RowReader q(data, "Select ClassID, TeacherName From CTeachers Where ExamID=? And SubjectID=? Order By ID",
                {examId, subjectId});
    while (q.next()) {
        if (q.isNull(0) || q.isText(0))
            continue; // no class has it
        const qlonglong classId = q.integer(0);
        // When several rows name one class, the one with the lowest ID wins.
        if (!names_.contains(classId))
            names_.insert(classId, q.text(1));
    }
}

QString TeacherIndex::name(const QString& classId) const {
    bool ok = false;
    const qlonglong id = classId.toLongLong(&ok);
    // A class ID that is not a whole number gives an empty name, as does a class without a
    // teacher.
    return ok ? names_.value(id) : QString();
}

QString ClassStateCondition(const QSqlDatabase& data, const QList<qlonglong>& classIds, const QString& stateList,
                            QVariantList* values, bool* readAll) {
    // A few classes of a large table are found through the class index; for many it is quicker to read the whole
    // table once, in its own order (the "+" keeps SQLite from going through the state index), and keep the rows of
    // the classes.
    const qsizetype distinct = QSet<qlonglong>(classIds.begin(), classIds.end()).size();
    *readAll = distinct * 4 >= db::scalar(data, "Select Count(*) From XClassStru Where CodeKind=1").toLongLong();
    QString where;
    if (!*readAll) {
        QStringList classIdTexts;
        for (qlonglong id : classIds)
            classIdTexts << QString::number(id);
        where = "ClassID IN (" + BoundIdList(classIdTexts.join(','), values) + ") and ";
    }
    // Class IDs are appended before the states, matching their order in the returned text.
    return where + (*readAll ? "+State IN (" : "State IN (") + BoundIdList(stateList, values) + ")";
}

ClassScores::ClassScores(const QSqlDatabase& data, const QString& gradeTableName, const QStringList& subjects,
                         const QList<qlonglong>& classIds, const QString& stateList)
    : width_(int(subjects.size())) {
    const QString table = QuotedScoreTable(data, gradeTableName);
    const QStringList columns = db::columnNames(data, gradeTableName);
    QString select = "ID, ClassID";
    for (const QString& subject : subjects) {
        if (!columns.contains(subject, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("成绩表 %1 中没有科目 %2。").arg(gradeTableName, subject));
        select += ", " + db::quoteName(subject);
    }
    const QSet<qlonglong> wanted(classIds.begin(), classIds.end());
    bool readAll = false;
    QVariantList values;
    const QString where = ClassStateCondition(data, classIds, stateList, &values, &readAll);

    // The ID is column 0, the class column 1, and the subjects start at column 2, which the reads
    // below depend on.
    RowReader q(data, "Select " + select + " From " + table + " Where " + where, values);
    // The rows are read into one list in the order given, each its values and then its ID, noting the runs of rows
    // of one class; then they are put together class by class, in place of a list per class that grows row by row.
    const int stride = width_ + 1;
    struct Run {
        qlonglong classId = 0;
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    QList<double> read;
    QList<Run> runs;
    while (q.next()) {
        const qlonglong classId = q.integer(1);
        // When the whole table is read, rows of classes not asked for are dropped here. An empty
        // class list then keeps none.
        if (readAll && !wanted.contains(classId))
            continue;
        // A new run starts whenever the class changes, so a class whose rows are split by other
        // classes gets several runs.
        if (runs.isEmpty() || runs.last().classId != classId)
            runs.append({classId, read.size(), read.size()});
        for (int c = 0; c < width_; ++c)
            read.append(q.isNull(2 + c) ? std::numeric_limits<double>::quiet_NaN() : q.real(2 + c));
        read.append(double(q.integer(0)));
        runs.last().end = read.size();
    }
    // For now each class's end holds the number of values of its rows.
    for (const Run& run : std::as_const(runs))
        rows_[run.classId].end += run.end - run.begin;
    // Equal counts mean that no class had two runs, so read is already grouped and the runs'
    // bounds can be used as they are.
    if (rows_.size() == runs.size()) {
        // Each class came in one run: the rows are in place.
        for (const Run& run : std::as_const(runs))
            rows_[run.classId] = {run.begin, run.end};
        values_ = std::move(read);
    } else {
        // Each class gets its place in values_, its end then moving on as its runs are copied in.
        qsizetype at = 0;
        // Classes are laid out in the hash's iteration order. That is fine because they are always
        // found through rows_. For example, with stride 3, runs A[0,6), B[6,9), A[9,12) give A a
        // length of 9 and B a length of 3.
        for (Rows& rows : rows_) {
            const qsizetype size = rows.end;
            rows = {at, at};
            at += size;
        }
        values_.resize(read.size());
        for (const Run& run : std::as_const(runs)) {
            Rows& rows = rows_[run.classId];
            // rows.end serves as the write cursor, so after the last run it is the class's true
            // end.
            std::copy(read.cbegin() + run.begin, read.cbegin() + run.end, values_.begin() + rows.end);
            rows.end += run.end - run.begin;
        }
    }
    // A class whose rows the statement gave in another order than the table's (by ID) is put in that order.
    for (const Rows& rows : std::as_const(rows_)) {
        double* first = values_.data() + rows.begin;
        const int count = int((rows.end - rows.begin) / stride);
        bool ordered = true;
        for (int r = 1; r < count && ordered; ++r)
            ordered = first[(r - 1) * stride + width_] <= first[r * stride + width_];
        if (ordered)
            continue;
        QList<int> order(count);
        std::iota(order.begin(), order.end(), 0);
        // Sorting a permutation and then copying whole rows keeps each row's values together. For
        // example, IDs 7, 5, 9 give the order 1, 0, 2.
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return first[a * stride + width_] < first[b * stride + width_]; });
        std::vector<double> sorted;
        sorted.reserve(qsizetype(count) * stride);
        for (int r : order)
            sorted.insert(sorted.end(), first + r * stride, first + (r + 1) * stride);
        std::copy(sorted.cbegin(), sorted.cend(), first);
    }
}

RowReader::RowReader(const QSqlDatabase& data, const QString& sql, const QVariantList& values)
    : handle_(db::handle(data)) {
    // A missing handle is reported before any statement is prepared.
    if (!handle_)
        throw DbError(QStringLiteral("没有数据库连接。"));
    const QByteArray text = sql.toUtf8();
    // Only the first statement of sql is compiled; any text after it is not used.
    if (sqlite3_prepare_v2(handle_, text.constData(), int(text.size()), &statement_, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle_)));
    for (int i = 0; i < values.size(); ++i) {
        const int type = values[i].typeId();
        // Only these integer types bind as integers. Every other type, doubles included, is bound
        // as text.
        if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt)
            sqlite3_bind_int64(statement_, i + 1, values[i].toLongLong());
        else
            sqlite3_bind_text16(statement_, i + 1, values[i].toString().utf16(), -1, SQLITE_TRANSIENT);
    }
}

RowReader::~RowReader() {
    // Finalizing a null statement is a no-op in SQLite.
    sqlite3_finalize(statement_);
}

bool RowReader::next() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle_)));
    return false;
}

bool RowReader::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

bool RowReader::isText(int column) const {
    const int type = sqlite3_column_type(statement_, column);
    return type == SQLITE_TEXT || type == SQLITE_BLOB;
}

bool RowReader::isInteger(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_INTEGER;
}

double RowReader::real(int column) const {
    return sqlite3_column_double(statement_, column);
}

qlonglong RowReader::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

QString RowReader::text(int column) const {
    // A text is read as stored (UTF-8): asking SQLite for UTF-16 would have it translate into a buffer of its own
    // first. A blob keeps the reading it has always had.
    if (sqlite3_column_type(statement_, column) == SQLITE_BLOB) {
        const void* t = sqlite3_column_text16(statement_, column);
        // The byte count is asked after the conversion to UTF-16, and halving it gives the number
        // of QChar units.
        return t ? QString(reinterpret_cast<const QChar*>(t), sqlite3_column_bytes16(statement_, column) / 2)
                 : QString();
    }
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(statement_, column)) : QString();
}

QList<double> ClassScores::scores(const QList<qlonglong>& classIds, int subject) const {
    qsizetype rows = 0;
    for (qlonglong id : classIds) {
        const auto it = rows_.constFind(id);
        // The count includes rows whose score is null, so the reservation may be larger than the
        // result. For example, width 2 gives a stride of 3, and a range of 9 values holds 3 rows.
        rows += it == rows_.constEnd() ? 0 : (it->end - it->begin) / (width_ + 1);
    }
    QList<double> scores;
    scores.reserve(rows);
    forEachRow(classIds, [&](const double* row) {
        if (!std::isnan(row[subject]))
            scores << row[subject];
    });
    return scores;
}

QList<qlonglong> ClassUnion(const QList<QList<qlonglong>>& lists) {
    QList<qlonglong> ids;
    for (const QList<qlonglong>& list : lists)
        ids += list;
    std::sort(ids.begin(), ids.end());
    // Sorting first puts equal IDs side by side, so unique removes every repeat. No lists, or only
    // empty ones, give an empty list.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

} // namespace gradestats
