#include "movements/MovementRecords.h"

namespace movement {

namespace {

// The columns every movement record starts with: who moved and from which class.
QList<ColumnValue> whoAndWhere(bool withClassName) {
    QList<ColumnValue> columns = {
        {"Name", Source::ListName}, {"StudentNo", Source::ListNumber}, {"ClassID", Source::StudentClass}};
    if (withClassName)
        columns.append({"SrcClass", Source::ClassName});
    return columns;
}

// Rewards and punishments.
MovementRecord conduct(const QString& table, const QString& dateColumn, const QString& word) {
    MovementRecord r;
    r.dateColumn = dateColumn;
    r.forward = true;
    QList<ColumnValue> columns = whoAndWhere(false);
    columns.append({QString(), Source::Attributes});
    r.writes = {{WriteKind::Insert, table, columns}};
    r.texts = {"开始对 [%1 ] 个学生进行" + word + "……", QString(), "学生 [%1] 已成功进行" + word + "！",
               "对 [%1] 个学生" + word + "结束！"};
    return r;
}

// A leaving movement. fromStudent: record columns taken from the student's row; fixed: columns of fixed value.
struct Leaving {
    QString table;
    QString dateColumn;
    QString kindText;
    QString actionCode; // empty: the student's row is deleted
    int newKind = 0;
    QStringList refused;
    bool skip = false;
    QString dstColumn;
    QList<QPair<QString, QString>> fromStudent;
    QList<QPair<QString, QVariant>> fixed;
    RunTexts texts;
};

MovementRecord leaving(const Leaving& l) {
    MovementRecord r;
    r.actionCode = l.actionCode;
    r.dateColumn = l.dateColumn;
    r.refusedKinds = l.refused;
    r.skipWhenInState = l.skip;
    QList<ColumnValue> columns = whoAndWhere(false);
    for (const auto& [column, studentColumn] : l.fromStudent)
        columns.append({column, Source::StudentColumn, studentColumn});
    columns.append({"SrcClass", Source::ClassName});
    columns.append({QString(), Source::Attributes});
    for (const auto& [column, value] : l.fixed)
        columns.append({column, Source::Fixed, value});
    r.writes = {{WriteKind::Insert, l.table, columns}, journalExitRow(l.kindText, l.dstColumn)};
    if (l.actionCode.isEmpty())
        r.writes.append({WriteKind::DeleteStudent, QString(), {}});
    else
        r.writes.append({WriteKind::UpdateStudent,
                         QString(),
                         {{"State", Source::State}, {"StudentKind", Source::Fixed, l.newKind}}});
    r.texts = l.texts;
    return r;
}

// The usual texts of a leaving movement: "开始对 [n ] 个学生进行" + what + "处理……" and so on.
RunTexts leavingTexts(const QString& what, const QString& endWord) {
    return {"开始对 [%1 ] 个学生进行" + what + "处理……", "学生 [%1] 不为当前就读学生，不能进行" + what + "处理！",
            "学生 [%1] 已成功进行" + what + "处理！", "对 [%1] 个学生" + what + endWord + "结束！"};
}

const QStringList kNotAttending = {"2"};
const QStringList kAway = {"2", "3"};

} // namespace

const MovementRecord& hortationRecord() {
    static const MovementRecord r = conduct("XHortation", "HortationDate", "奖励");
    return r;
}

const MovementRecord& punishRecord() {
    static const MovementRecord r = conduct("XPunish", "PunishDate", "处罚");
    return r;
}

const MovementRecord& rollCancelRecord() {
    static const MovementRecord r = [] {
        MovementRecord c;
        c.writes = {journalExitRow("学籍注销", QString(), Source::Today), {WriteKind::DeleteStudent, QString(), {}}};
        // The journal row of a cancellation carries no note.
        c.writes[0].columns.removeIf([](const ColumnValue& v) { return v.column == "Note"; });
        return c;
    }();
    return r;
}

const MovementRecord& lendOutRecord() {
    static const MovementRecord r =
        leaving({"XOutClassJ", "OutDate", "借出", "JC", 3, kAway, true, "To", {}, {}, leavingTexts("借出", "")});
    return r;
}

const MovementRecord& transferOutRecord() {
    static const MovementRecord r = leaving(
        {"XOutClassZ", "OutDate", "转出", "", 0, kNotAttending, false, "To", {}, {}, leavingTexts("转学", "处理")});
    return r;
}

const MovementRecord& suspensionRecord() {
    static const MovementRecord r =
        leaving({"XStopClass", "StopDate", "休学", "XX", 2, kAway, true, "", {}, {}, leavingTexts("休学", "处理")});
    return r;
}

const MovementRecord& leavingRecord() {
    static const MovementRecord r = [] {
        RunTexts t = leavingTexts("退学", "处理");
        t.refusal.clear();
        return leaving({"XLeaveSchool",
                        "LeaveDate",
                        "退学",
                        "",
                        0,
                        {},
                        false,
                        "LeaveCause",
                        {{"HomeAddr", "HomeAddress"}},
                        {},
                        t});
    }();
    return r;
}

const MovementRecord& deathRecord() {
    static const MovementRecord r = leaving({"XDied",
                                             "DieDate",
                                             "死亡",
                                             "",
                                             0,
                                             {},
                                             false,
                                             "",
                                             {{"HomeAddr", "HomeAddress"}, {"HomeTel", "Tel"}},
                                             {},
                                             {"开始对 [%1 ] 个已死亡学生进行注销……", QString(),
                                              "死亡学生 [%1] 已成功进行注销！", "对 [%1] 个已死亡学生注销结束！"}});
    return r;
}

const MovementRecord& lossRecord() {
    static const MovementRecord r = leaving({"XLost",
                                             "LostDate",
                                             "流失",
                                             "LS",
                                             2,
                                             kNotAttending,
                                             false,
                                             "",
                                             {{"HomeAddr", "HomeAddress"}, {"HomeTel", "Tel"}},
                                             {{"IsUnLost", 0}},
                                             leavingTexts("流失", "处理")});
    return r;
}

} // namespace movement
