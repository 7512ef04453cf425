/*
 * Builds the borrow-in and transfer-in dialogs from one setup recipe and runs each confirmation as
 * a single-student movement. takeIn fills the captions, button texts and six attribute rows from
 * the verb and captions it is given. Each subclass keeps its setup in a function-local static and
 * gives TakeInDialog the function that makes its movement record. runMovement turns the entered
 * name into that record and runs it as a batch of one against the target class. It then shows the
 * log and clears the rows after a success.
 */
#include "movements/DTakeIn.h"

#include "movements/MovementRecords.h"
#include "platform/Clock.h"

namespace {

// showStudents is false because the student is typed in, not picked. The verb builds the column
// titles, the OK text and the question: a verb X gives an OK button reading X(&O).
AttributeDialogSetup takeIn(const QString& objectName, const QString& caption, const QString& word, const QString& verb,
                            const QString& dateCaption, const QString& classCaption, const QString& instruction) {
    AttributeDialogSetup s;
    s.objectName = objectName;
    s.caption = caption;
    s.word = word;
    s.instruction = instruction;
    s.showStudents = false;
    s.column1Title = verb + "属性";
    s.column2Title = "录入学生" + verb + "属性";
    s.okText = verb + "(&O)";
    s.cancelText = "关闭(&C)";
    // ToClass uses the ClassOfAllSchools kind, so the class entered can belong to any school.
    // InDate is the only date row.
    s.rows = {{"姓名", "Name"},
              {"性别", "Sex"},
              {dateCaption, "InDate", AttributeKind::Date},
              {"来自学校", "From"},
              {classCaption, "ToClass", AttributeKind::ClassOfAllSchools},
              {"备注", "Note"}};
    s.badDate = "您录入的日期型数据有误，请重新录入！";
    s.question = "真的要对当前学生进行" + verb + "处理吗？";
    return s;
}

} // namespace

// record is called once per confirmation with the entered name. The selection is not used, so the
// grid starts with an empty one.
TakeInDialog::TakeInDialog(const AttributeDialogSetup& setup, movement::MovementRecord (*record)(const QString& name),
                           QWidget* parent)
    : AttributeGridDialog(setup, MovementSelection{}, parent), record_(record) {}

void TakeInDialog::runMovement(const QList<movement::AttributeValue>& values) {
    // The last value in the Name column wins; with no Name row, both the record and the student
    // get an empty name.
    QString name;
    for (const movement::AttributeValue& v : values)
        if (v.column == "Name")
            name = v.value;
    const movement::MovementRecord record = record_(name);
    movement::RunInput input;
    // The one student has id 0 and only the entered name, as there is no list entry behind it.
    input.students = {{0, name, QString(), QString()}};
    input.attributes = values;
    input.today = appclock::today();
    // The target gives the run the class id, name and over date that the student enters.
    input.target = target();
    const movement::RunResult result = runMovementBatch(this, record, input);
    showRunLog(this, result);
    // The next student starts from empty rows and no class; after an error the values stay for a correction.
    if (!result.failed() && result.count(movement::Outcome::Done) == 1)
        resetValues();
}

const AttributeDialogSetup& TDBorrowF::Setup() {
    // Built on first call and kept for the program's life, so every borrow dialog shares one
    // setup.
    static const AttributeDialogSetup s = takeIn("DBorrowF", "学生借入管理", "借读", "借入", "开始借读日期", "借读班级",
                                                 "设置好借读属性，按确定对借读学生进行借入处理。");
    return s;
}

TDBorrowF::TDBorrowF(const MovementSelection&, QWidget* parent)
    : TakeInDialog(Setup(), &movement::borrowInRecord, parent) {}

const AttributeDialogSetup& TDJoinSchF::Setup() {
    static const AttributeDialogSetup s = takeIn("DJoinSchF", "学生转入管理", "转入", "转入", "转入日期", "转入班级",
                                                 "设置好转入属性，按确定对转入学生进行转入处理。");
    return s;
}

TDJoinSchF::TDJoinSchF(const MovementSelection&, QWidget* parent)
    : TakeInDialog(Setup(), &movement::transferInRecord, parent) {}
