/*
 * Defines the fixed setups of nine AttributeGridDialog dialogs and their constructors. Each Setup
 * builds its AttributeDialogSetup once, as a function-local static, from a Texts bundle, the rows
 * to fill in and a movement record. memberSetup copies these into the setup, and classMove adds
 * the three rows of a class move and the needsOverDate flag. A macro then writes every
 * constructor, which only passes Setup() and the selection to AttributeGridDialog.
 */
#include "movements/DLeaving.h"

#include "movements/MovementRecords.h"

namespace {

// TDOutSchF uses the first wording, every other dialog here the second.
const char* const kYouBadDate = "你录入的日期型数据有误，请重新录入！";
const char* const kThouBadDate = "您录入的日期型数据有误，请重新录入！";

// Filled by position in each Setup, so reordering these members would shift every dialog's texts
// without a compile error.
struct Texts {
    const char* objectName;
    const char* caption;
    const char* word;
    const char* instruction;
    const char* studentsLabel;
    const char* column1;
    const char* column2;
    const char* badDate;
    const char* question;
};

// The setup keeps the address of record, so the record must outlive it; fields not set here keep
// their defaults.
AttributeDialogSetup memberSetup(const Texts& t, const QList<AttributeRow>& rows,
                                 const movement::MovementRecord& record) {
    AttributeDialogSetup s;
    s.objectName = t.objectName;
    s.caption = t.caption;
    s.word = t.word;
    s.instruction = t.instruction;
    s.studentsLabel = t.studentsLabel;
    s.column1Title = t.column1;
    s.column2Title = t.column2;
    s.rows = rows;
    s.badDate = t.badDate;
    s.question = t.question;
    s.record = &record;
    return s;
}

// A class move: its date, its target class of the school, the note.
AttributeDialogSetup classMove(const Texts& t, const QString& dateCaption, const QString& classCaption,
                               const movement::MovementRecord& record) {
    // Every class move has the same three rows: a date stored as ChgDate, a target class of the
    // school stored as DstClass, and the note.
    AttributeDialogSetup s = memberSetup(t,
                                         {{dateCaption, "ChgDate", AttributeKind::Date},
                                          {classCaption, "DstClass", AttributeKind::ClassOfSchool},
                                          {"备注", "Note"}},
                                         record);
    // Only the class moves set this flag.
    s.needsOverDate = true;
    return s;
}

// The note row shared as the last row of the six leaving dialogs.
const AttributeRow kNote = {"备注", "Note"};

} // namespace

// The static is built on the first call and reused, so every dialog of this kind shares one setup.
const AttributeDialogSetup& TDOutClassF::Setup() {
    static const AttributeDialogSetup s = memberSetup(
        {"DOutClassF", "学生借出管理", "借出", "设置好借出属性，按确定对指定学生进行借出处理。", "借出学生：",
         "借出属性", "录入借出属性值", kThouBadDate, "真的要对所选学生进行借出吗？"},
        {{"借出日期", "OutDate", AttributeKind::Date}, {"借读学校", "To"}, kNote}, movement::lendOutRecord());
    return s;
}

const AttributeDialogSetup& TDOutSchF::Setup() {
    static const AttributeDialogSetup s = memberSetup(
        {"DOutSchF", "学生转出管理", "转学", "设置好学生转学属性，按确定对指定学生进行学生转出处理。", "转出学生：",
         "转学属性", "录入转学属性值", kYouBadDate, "真的要对所选学生进行转学吗？"},
        {{"转出日期", "OutDate", AttributeKind::Date}, {"转至学校", "To"}, kNote}, movement::transferOutRecord());
    return s;
}

// Suspension alone has three date rows: StopDate, BeginDate and EndDAte.
const AttributeDialogSetup& TDStopClassF::Setup() {
    static const AttributeDialogSetup s =
        memberSetup({"DStopClassF", "学生休学管理", "休学", "设置好休学属性，按确定对指定学生进行休学处理。",
                     "休学学生：", "休学属性", "录入休学属性值", kThouBadDate, "真的要对所选学生进行休学吗？"},
                    {{"休学日期", "StopDate", AttributeKind::Date},
                     {"休学开始日期", "BeginDate", AttributeKind::Date},
                     {"休学结束日期", "EndDAte", AttributeKind::Date},
                     kNote},
                    movement::suspensionRecord());
    return s;
}

const AttributeDialogSetup& TDLeaveSchF::Setup() {
    static const AttributeDialogSetup s = memberSetup(
        {"DLeaveSchF", "学生退学管理", "退学", "设置好退学属性，按确定对指定学生进行退学处理。", "退学学生：",
         "退学属性", "录入退学属性值", kThouBadDate, "真的要对所选学生进行退学吗？"},
        {{"退学日期", "LeaveDate", AttributeKind::Date}, {"退学原因", "LeaveCause"}, kNote}, movement::leavingRecord());
    return s;
}

const AttributeDialogSetup& TDDiedF::Setup() {
    static const AttributeDialogSetup s = memberSetup(
        {"DDiedF", "死亡学生管理", "死亡", "设置好学生死亡情况，按确定对指定学生死亡进行处理。", "死亡学生：",
         "死亡属性", "录入学生死亡情况", kThouBadDate, "真的要对所选已死亡学生进行学籍注销吗？"},
        {{"死亡日期", "DieDate", AttributeKind::Date}, kNote}, movement::deathRecord());
    return s;
}

const AttributeDialogSetup& TDMissofF::Setup() {
    static const AttributeDialogSetup s =
        memberSetup({"DMissofF", "学生流失管理", "流失", "设置好学生流失属性，按确定对指定学生进行流失处理。",
                     "流失学生：", "流失属性", "录入学生流失属性", kThouBadDate, "真的要对所选学生进行流失处理吗？"},
                    {{"流失日期", "LostDate", AttributeKind::Date}, kNote}, movement::lossRecord());
    return s;
}

// The three class moves differ only in texts, the captions of their date and class rows, and their
// movement record.
const AttributeDialogSetup& TDOptGradeF::Setup() {
    static const AttributeDialogSetup s =
        classMove({"DOptGradeF", "学生降级管理理", "降级", "设置好学生降级属性，按确定对指定学生进行降级处理。",
                   "降级学生：", "降级属性", "录入学生降级属性", kThouBadDate, "真的要对所选学生进行降级处理吗？"},
                  "降级日期", "降至班级", movement::demotionRecord());
    return s;
}

const AttributeDialogSetup& TDSkipGradeF::Setup() {
    static const AttributeDialogSetup s =
        classMove({"DSkipGradeF", "学生跳级处理", "跳级", "设置好学生跳级属性，按确定对指定学生进行跳级处理。",
                   "跳级学生：", "跳级属性", "录入学生跳级属性", kThouBadDate, "真的要对所选学生进行跳级处理吗？"},
                  "跳级日期", "跳至班级", movement::gradeSkipRecord());
    return s;
}

const AttributeDialogSetup& TDChangeClassF::Setup() {
    static const AttributeDialogSetup s =
        classMove({"DChangeClassF", "学生转班管理", "转班", "设置好学生转班属性，按确定对指定学生进行转班处理。",
                   "转班学生：", "转班属性", "录入学生转班属性", kThouBadDate, "真的要对所选学生进行转班处理吗？"},
                  "转班日期", "目标班级", movement::classChangeRecord());
    return s;
}

// Writes each constructor the same way, passing the class's Setup() and the selection to
// AttributeGridDialog; the macro is undefined right after use.
#define QUILLMARK_FRAME_MEMBER(Class)                                                                                  \
    Class::Class(const MovementSelection& selection, QWidget* parent)                                                  \
        : AttributeGridDialog(Setup(), selection, parent) {}
QUILLMARK_FRAME_MEMBER(TDOutClassF)
QUILLMARK_FRAME_MEMBER(TDOutSchF)
QUILLMARK_FRAME_MEMBER(TDStopClassF)
QUILLMARK_FRAME_MEMBER(TDLeaveSchF)
QUILLMARK_FRAME_MEMBER(TDDiedF)
QUILLMARK_FRAME_MEMBER(TDMissofF)
QUILLMARK_FRAME_MEMBER(TDOptGradeF)
QUILLMARK_FRAME_MEMBER(TDSkipGradeF)
QUILLMARK_FRAME_MEMBER(TDChangeClassF)
#undef QUILLMARK_FRAME_MEMBER
