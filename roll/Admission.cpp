/*
 * Admits entrants held in XToSchool: it places them in classes (ClassID, where -1 marks the
 * unplaced), gives them student numbers through StudentNumberBatch, and copies those that are
 * ready into XStudents before deleting them from XToSchool. Placer and Enroller each prepare their
 * statements once and reuse them for every row of a run. Most writes run in a db::Transaction that
 * is committed only after its statements ran without throwing DbError. The two automatic
 * assignments take unplaced entrants best score first and report each step through the
 * AssignmentSink's optional callbacks. Typed date parts are normalised here, and hand-typed
 * numbers are checked.
 */
#include "roll/Admission.h"

#include "platform/DataSet.h"
#include "platform/Database.h"
#include "rollkeep/base/StudentNumbers.h"

#include <QSqlError>
#include <QSqlQuery>

namespace admission {

namespace {
// The Sex value that assignBySex counts as a boy; every other value, and a null, goes into its
// second list.
const QString kBoy = QStringLiteral("男");

// A value modulo m, 0 becoming m (negative values count from their magnitude).
int wrapped(int typed, int m) {
    // The result always lies in 1..m: wrapped(24, 12) gives 12 and wrapped(-5, 12) gives 5.
    const int v = qAbs(typed) % m;
    return v == 0 ? m : v;
}

// Ids are written as decimal numbers joined by commas and built straight into the text of an in
// (...) list; every caller skips an empty list.
QString idList(const QList<qlonglong>& ids) {
    QStringList parts;
    parts.reserve(ids.size());
    for (qlonglong id : ids)
        parts << QString::number(id);
    return parts.join(',');
}

// The fields of an XToSchool row that placing needs; sex is passed to the number batch with the
// class.
struct Entrant {
    qlonglong id = 0;
    QString name;
    QString sex;
};

// Reads columns 0, 1 and 2 as id, name and sex, so every statement given here must select ID,
// Name, Sex in that order.
QList<Entrant> entrants(const QSqlDatabase& data, const QString& sql, const QVariantMap& params) {
    QList<Entrant> list;
    QSqlQuery q = db::run(data, sql, params);
    while (q.next())
        list.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return list;
}

// A statement prepared once and run for many rows. Throws DbError.
QSqlQuery prepared(const QSqlDatabase& data, const QString& sql) {
    QSqlQuery q(data);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(db::errorText(q.lastError()));
    return q;
}

void execute(QSqlQuery& q) {
    if (!q.exec())
        throw DbError(db::errorText(q.lastError()));
}

// Places entrants in classes and gives them numbers, with its statements prepared once and the numbers made by one
// batch, for all the entrants of a run.
class Placer {
public:
    // Both updates are prepared here, so a statement that cannot be prepared throws DbError before
    // any entrant is touched.
    explicit Placer(const QSqlDatabase& data)
        : data_(data), numbers_(data),
          place_(prepared(data, "Update XToSchool Set ClassID=:ClassID, StudentNo=:StudentNo Where ID=:ID")),
          number_(prepared(data, "Update XToSchool Set StudentNo=:StudentNo Where ID=:ID")) {}

    // Places one entrant in the class with a new number of the class; the number, or "-1" when it cannot be made
    // (nothing written then). withNumber false: the entrant is placed and keeps "未分配".
    QString place(const Entrant& e, int classId, bool withNumber) {
        QString number = kUnassigned;
        if (withNumber) {
            number = numbers_.next(classId, e.sex);
            // "-1" from the batch means the class has no number left; returning before the update
            // leaves the entrant's row as it was.
            if (number == "-1")
                return number;
        }
        place_.bindValue(":ClassID", classId);
        place_.bindValue(":StudentNo", number);
        place_.bindValue(":ID", e.id);
        execute(place_);
        return number;
    }

    // The same in a transaction of its own.
    QString placeOne(const Entrant& e, int classId, bool withNumber) {
        db::Transaction transaction(data_);
        const QString number = place(e, classId, withNumber);
        // The commit happens only when a number was made, so an entrant who got none is not
        // committed as placed.
        if (number != "-1")
            transaction.commit();
        return number;
    }

    // A new number for an entrant already placed in the class; "-1" when none can be made.
    QString numberOne(const Entrant& e, int classId) {
        db::Transaction transaction(data_);
        const QString number = numbers_.next(classId, e.sex);
        if (number == "-1")
            return number;
        number_.bindValue(":StudentNo", number);
        number_.bindValue(":ID", e.id);
        execute(number_);
        transaction.commit();
        return number;
    }

private:
    QSqlDatabase data_;
    StudentNumberBatch numbers_;
    QSqlQuery place_, number_;
};

// Forwards only when the sink has a log. The code passes 0 with headings, 1 with an entrant's line
// and -1 with blank spacer lines.
void log(const AssignmentSink& sink, const QString& line, int image) {
    if (sink.log)
        sink.log(line, image);
}
} // namespace

// Years up to 50 after wrapping fall in the 2000s, and the rest in the 1900s. For example, 5 gives
// 2005, 99 gives 1999, 2023 gives 2023 (23 is at most 50), and 1987 gives 1987. Both 0 and 100
// wrap to 100 and give 2000.
int normaliseYear(int typed) {
    const int v = qAbs(typed);
    const int yy = wrapped(v, 100);
    return yy <= 50 ? 2000 + wrapped(v, 50) : 1900 + yy;
}

// For example, 13 gives 1 and 0 gives 12.
int normaliseMonth(int typed) {
    return wrapped(typed, 12);
}

// For example, 32 gives 1 and 0 gives 31; the month is not consulted, so 31 is kept for any month.
int normaliseDay(int typed) {
    return wrapped(typed, 31);
}

// Box 0 is the year, 1 the month and any other value the day. Blank text comes back unchanged, so
// an empty box stays empty, and text typedInt cannot read gives nullopt. Month and day are padded
// to two digits, so "13" in box 1 gives "01".
std::optional<QString> normalisedBox(const QString& text, int box) {
    if (text.trimmed().isEmpty())
        return text;
    const std::optional<int> typed = typedInt(text);
    if (!typed)
        return std::nullopt;
    const int v = *typed;
    if (box == 0)
        return QString::number(normaliseYear(v));
    return QString::number(box == 1 ? normaliseMonth(v) : normaliseDay(v)).rightJustified(2, '0');
}

// True when XStudentNoRole has at least one row whose UnitID is this class.
bool classHasNumberRules(const QSqlDatabase& data, int classId) {
    return db::scalar(data, "Select count(*) From XStudentNoRole Where UnitID=:UnitID", {{"UnitID", classId}}).toInt() >
           0;
}

// Every entrant is placed with Placer::place inside this single transaction, which is committed at
// the end even after numbers ran out, so those placed before the run-out stay. Ids with no row are
// skipped.
PlacementResult placeInClass(const QSqlDatabase& data, const QList<qlonglong>& ids, int classId) {
    PlacementResult result;
    db::Transaction transaction(data);
    Placer placer(data);
    QSqlQuery read = prepared(data, "Select Name, Sex, StudentNo From XToSchool Where ID=:ID");
    QSqlQuery keep = prepared(data, "Update XToSchool Set ClassID=:ClassID Where ID=:ID");
    for (qlonglong id : ids) {
        read.bindValue(":ID", id);
        execute(read);
        if (!read.next())
            continue;
        const Entrant e{id, read.value(0).toString(), read.value(1).toString()};
        const QString current = read.value(2).toString();
        // Releases the read's result before the same connection writes to the table.
        read.finish();
        // An entrant who already has a real number keeps it and only changes class; one with no
        // number or the unassigned mark gets a new number of the class.
        const bool needsNumber = current == kUnassigned || current.isEmpty();
        QString number = current;
        if (needsNumber) {
            number = placer.place(e, classId, true);
            if (number == "-1") {
                result.numbersRanOut = true;
                // The run stops at the first entrant for whom no number can be made; later ids are
                // left untouched, and numbersRanOut tells the caller.
                break;
            }
        } else {
            keep.bindValue(":ClassID", classId);
            keep.bindValue(":ID", id);
            execute(keep);
        }
        result.placed.append({id, e.name, e.sex, number});
    }
    transaction.commit();
    return result;
}

// Puts the entrants back among the unplaced (ClassID -1, the value the assignments select on) and
// resets their numbers to the unassigned mark.
void cancelPlacements(const QSqlDatabase& data, const QList<qlonglong>& ids) {
    if (ids.isEmpty())
        return;
    db::Transaction transaction(data);
    db::run(data, "Update XToSchool Set ClassID=-1, StudentNo=:StudentNo Where ID in (" + idList(ids) + ")",
            {{"StudentNo", kUnassigned}});
    transaction.commit();
}

// Returns empty when the text reads as an int and neither XToSchool nor XStudents already has it
// as StudentNo; otherwise returns the message to show.
QString checkTypedNumber(const QSqlDatabase& data, const QString& text) {
    bool ok = false;
    text.toInt(&ok);
    if (!ok)
        return QStringLiteral("学生编号只能为数字！");
    for (const char* table : {"XToSchool", "XStudents"})
        if (db::scalar(data, QString("Select 1 From %1 where StudentNo=:No").arg(table), {{"No", text}}).isValid())
            return QStringLiteral("此学生编号已经存在！");
    return {};
}

void setNumber(const QSqlDatabase& data, qlonglong id, const QString& number) {
    db::run(data, "Update XToSchool Set StudentNo=:StudentNo Where ID=:ID", {{"StudentNo", number}, {"ID", id}});
}

// The columns XToSchool and XStudents share, matched regardless of case and spelt as in XStudents,
// in XToSchool's order. ID, Score, InSchoolDate and State are left out; the enrolling insert
// writes the last two itself.
QStringList copiedColumns(const QSqlDatabase& data) {
    QHash<QString, QString> roll;
    for (const QString& c : db::columnNames(data, "XStudents"))
        roll.insert(c.toLower(), c);
    QStringList columns;
    for (const QString& c : db::columnNames(data, "XToSchool")) {
        const QString key = c.toLower();
        if (key == "id" || key == "score" || key == "inschooldate" || key == "state" || !roll.contains(key))
            continue;
        columns << roll.value(key);
    }
    return columns;
}

struct Enroller::Statements {
    QSqlQuery check, copy, remove;
};

// The column list, today and state stay the same for every enrol, so :Today and :State are bound
// once and kept across executions, while only :ID changes.
Enroller::Enroller(const QSqlDatabase& data, int state, const QDate& today)
    : data_(data), statements_(std::make_unique<Statements>()) {
    QStringList quoted;
    for (const QString& c : copiedColumns(data))
        quoted << db::quoteName(c);
    const QString list = quoted.join(',');
    statements_->check = prepared(data, "Select ClassID, StudentNo From XToSchool Where ID=:ID");
    statements_->copy = prepared(data, "Insert Into XStudents (" + list + ", InSchoolDate, State) Select " + list +
                                           ", :Today, :State From XToSchool Where ID=:ID");
    statements_->remove = prepared(data, "Delete From XToSchool Where ID=:ID");
    statements_->copy.bindValue(":Today", db::boundValue(today));
    statements_->copy.bindValue(":State", state);
}

Enroller::~Enroller() = default;

// Only an entrant who is in a class (ClassID above 0) and has a real number is moved: the row is
// copied into XStudents and deleted from XToSchool in one transaction. It returns false, with
// nothing written, for a missing row, an unplaced entrant, or a number that is empty, the
// unassigned mark or -1.
bool Enroller::enrol(qlonglong id) {
    db::Transaction transaction(data_);
    QSqlQuery& check = statements_->check;
    check.bindValue(":ID", id);
    execute(check);
    if (!check.next())
        return false;
    const QString number = check.value(1).toString();
    const bool placed = check.value(0).toInt() > 0;
    // Releases the check's result before the copy and delete run on the same connection.
    check.finish();
    if (!placed || number.isEmpty() || number == kUnassigned || number == "-1")
        return false;
    statements_->copy.bindValue(":ID", id);
    execute(statements_->copy);
    statements_->remove.bindValue(":ID", id);
    execute(statements_->remove);
    transaction.commit();
    return true;
}

// Reads at most the sum of the quotas in unplaced entrants, best score first and lower ID first
// among equals, and fills the targets in their order. With quotas 2 and 3, the first two go to the
// first class and the next three to the second. Each entrant is placed and numbered in its own
// transaction; unplacedCount only appears in the log.
int assignByScore(const QSqlDatabase& data, const QList<Target>& targets, int unplacedCount,
                  const AssignmentSink& sink) {
    int total = 0;
    for (const Target& t : targets)
        total += t.quota;
    const QList<Entrant> rows =
        entrants(data, "Select ID, Name, Sex From XToSchool Where ClassID=-1 order by Score DESC, ID limit :Total",
                 {{"Total", total}});
    log(sink, QString("开始对 %1 个未分班学生进行分班处理……").arg(unplacedCount), 0);
    log(sink, " ", -1);
    int placed = 0, target = 0, inClass = 0;
    if (!targets.isEmpty())
        log(sink, QString("把 %1 个学生分到[%2]中……").arg(targets[0].quota).arg(targets[0].name), 0);
    Placer placer(data);
    for (const Entrant& e : rows) {
        if (target >= targets.size())
            break;
        const Target& t = targets[target];
        const QString number = placer.placeOne(e, t.classId, true);
        // The class has no number left: this entrant stays unplaced and the whole run ends, later
        // targets included, while earlier placements stay committed.
        if (number == "-1")
            break;
        ++placed;
        ++inClass;
        if (sink.placed)
            sink.placed(e.id);
        log(sink, QString("学生[ %1] 已经分到 [%2] 中，给定学号为 [%3]！").arg(e.name, t.name, number), 1);
        if (sink.progress)
            sink.progress(placed);
        if (inClass >= t.quota) {
            log(sink, QString("%1 个学生已经分到 [%2] 中！").arg(t.quota).arg(t.name), 0);
            log(sink, " ", -1);
            ++target;
            inClass = 0;
            if (target < targets.size())
                log(sink, QString("把 %1 个学生分到 [%2] 中……").arg(targets[target].quota).arg(targets[target].name),
                    0);
        }
    }
    log(sink, " ", -1);
    log(sink, QString("%1 个学生分班工作完成！").arg(placed), 0);
    return placed;
}

// Places first without numbers, then numbers class by class. Each pass gives every target one boy
// and then one other entrant while it is under quota. With quotas 2 and 2, boys B1 to B3 and one
// other O1, the first pass gives the first class B1 and O1 and the second class B2; the second
// pass gives the second class B3.
int assignBySex(const QSqlDatabase& data, const QList<Target>& targets, int unplacedCount, const AssignmentSink& sink) {
    int total = 0;
    for (const Target& t : targets)
        total += t.quota;
    const QString select = "Select ID, Name, Sex From XToSchool Where ClassID=-1 and %1 ORDER BY Score DESC, ID "
                           "limit :Total";
    // Each list is capped at the sum of the quotas, the most either list could place.
    const QList<Entrant> boys = entrants(data, select.arg("Sex=:Boy"), {{"Boy", kBoy}, {"Total", total}});
    const QList<Entrant> others =
        entrants(data, select.arg("(Sex<>:Boy or Sex is null)"), {{"Boy", kBoy}, {"Total", total}});
    log(sink, QString("开始对 %1 个未分班学生进行分班处理……").arg(unplacedCount), 0);
    log(sink, " ", -1);

    Placer placer(data);
    QList<int> counts(targets.size(), 0);
    QList<QList<Entrant>> boysOf(targets.size()), othersOf(targets.size());
    int placed = 0, nextBoy = 0, nextOther = 0;
    bool progressed = true;
    while (placed < total && progressed) {
        progressed = false; // a pass that places nobody ends the run: both lists have run out
        for (int i = 0; i < targets.size() && placed < total; ++i) {
            const Target& t = targets[i];
            if (nextBoy < boys.size() && counts[i] < t.quota) {
                const Entrant& e = boys[nextBoy++];
                // With withNumber false, the returned value is the unassigned mark, so it is not
                // checked.
                placer.placeOne(e, t.classId, false);
                boysOf[i] << e;
                ++counts[i];
                ++placed;
                progressed = true;
                if (sink.placed)
                    sink.placed(e.id);
                log(sink, QString("学生[ %1][男] 已经分到 [%2] 中！").arg(e.name, t.name), 1);
                if (sink.progress)
                    sink.progress(placed);
            }
            if (placed >= total)
                break;
            if (nextOther < others.size() && counts[i] < t.quota) {
                const Entrant& e = others[nextOther++];
                placer.placeOne(e, t.classId, false);
                othersOf[i] << e;
                ++counts[i];
                ++placed;
                progressed = true;
                if (sink.placed)
                    sink.placed(e.id);
                log(sink, QString("学生[ %1][女] 已经分到 [%2] 中！").arg(e.name, t.name), 1);
                if (sink.progress)
                    sink.progress(placed);
            }
        }
    }
    log(sink, " ", -1);
    log(sink, QString("%1 个学生分班工作完成！").arg(placed), 0);
    log(sink, " ", -1);
    log(sink, QStringLiteral("开始对已分班学生自动生成学号……"), 0);
    log(sink, " ", -1);

    int numbered = 0;
    for (int i = 0; i < targets.size(); ++i) {
        const Target& t = targets[i];
        log(sink, "  ", -1);
        log(sink, QString("开始对[%1]的%2 个学生进行学号自动生成处理 ！").arg(t.name).arg(counts[i]), 0);
        log(sink, "  ", -1);
        // Numbers alternate by sex within a class (boy 0, other 0, boy 1, other 1), and the longer
        // list's remainder follows alone once the shorter one ends.
        for (int k = 0; k < qMax(boysOf[i].size(), othersOf[i].size()); ++k) {
            for (const auto& [list, word] : {std::pair{&boysOf[i], "男"}, std::pair{&othersOf[i], "女"}}) {
                if (k >= list->size())
                    continue;
                const Entrant& e = list->at(k);
                const QString number = placer.numberOne(e, t.classId);
                if (number == "-1")
                    return placed; // the class's numbers ran out: its message has been shown
                log(sink,
                    QString("[%1]学生[ %2][%3] 新学号为 [%4] ！").arg(t.name, e.name, QString::fromUtf8(word), number),
                    1);
                if (sink.progress)
                    sink.progress(++numbered);
            }
        }
        log(sink, "  ", -1);
        log(sink, QString("班级[%1]%2 个学生已经成功生成学号 ！").arg(t.name).arg(counts[i]), 0);
        log(sink, "  ", -1);
    }
    log(sink, " ", -1);
    log(sink, QString("%1 个学生排班工作完成！").arg(placed), 0);
    return placed;
}

// The table and key names are quoted, and the ids go into the text as numbers; the delete runs in
// one transaction, and nothing is done for an empty list.
void deleteRows(const QSqlDatabase& data, const QString& table, const QString& keyField, const QList<qlonglong>& ids) {
    if (ids.isEmpty())
        return;
    db::Transaction transaction(data);
    db::run(data,
            "Delete From " + db::quoteName(table) + " Where " + db::quoteName(keyField) + " in (" + idList(ids) + ")");
    transaction.commit();
}

} // namespace admission
