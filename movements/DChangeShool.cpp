/*
 * Implements the dialog that transfers or lends students to a class of another school in the
 * district. One class serves both cases, and the borrow flag chooses the texts, the object name
 * and the movement record. The date comes from three boxes (year, month, day): each is normalized
 * as it loses focus, and the parts are combined into DateText. The target comes from the class
 * tree, where only a leaf of kind 1 counts. OK is enabled only with a date and a class; it refuses
 * the selection's own school, asks, looks up the source school's name and runs the batch.
 */
#include "movements/DChangeShool.h"

#include "common/core/AfterEvent.h"
#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/EscapeQuestion.h"
#include "movements/MovementRecords.h"
#include "platform/Clock.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/NumberTyping.h"
#include "rollkeep/base/LDml.h"

#include "ui_DChangeShool.h"

#include <QKeyEvent>
#include <QStyle>

const char* const TDChangeShoolF::kBadDate = "你录入的日期型数据有误，请重新录入！";

TDChangeShoolF::TDChangeShoolF(const MovementSelection& selection, QWidget* parent)
    : TDChangeShoolF(selection, false, parent) {}

TDBorrowOutClassF::TDBorrowOutClassF(const MovementSelection& selection, QWidget* parent)
    : TDChangeShoolF(selection, true, parent) {}

TDChangeShoolF::TDChangeShoolF(const MovementSelection& selection, bool borrow, QWidget* parent)
    : FormBase(this, nullptr, parent), selection_(selection), borrow_(borrow) {
    const QString word = borrow ? "借读" : "转学";
    setObjectName(borrow ? "DBorrowOutClassF" : "DChangeShoolF");
    setWindowTitle("学生区(县)内" + word + "管理");
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_DirLinkIcon).pixmap(32, 32));
    ui->Label1->setText("设置好学生" + word + "属性，按确定对指定学生进行" + word + "处理。");
    ui->Label2->setText(word + "学生：");
    ui->Label4->setText(word + "日期：");
    ui->Label6->setText(borrow ? "借读学校及班级：" : "目标学校及班级：");
    QStringList names;
    for (const movement::MovementStudent& s : selection.students)
        names << s.name;
    ui->Label3->setText(names.join(','));
    ui->Label3->setToolTip(names.join(','));

    const QDate today = appclock::today();
    // The boxes start at today's year, month and day. The proposed date that the Escape check
    // compares against is composed from these texts.
    ui->BornDate1->setText(QString::number(today.year()));
    ui->BornDate2->setText(QString::number(today.month()));
    ui->BornDate3->setText(QString::number(today.day()));
    for (QLineEdit* box : {ui->BornDate1, ui->BornDate2, ui->BornDate3}) {
        takeFullWidthNumbers(box); // digits typed or pasted in full-width forms are the digits they stand for
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, &TDChangeShoolF::updateButton);
    }
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this, &TDChangeShoolF::updateButton);

    // TreeLoaded stays false while the tree fills, so change signals fired during loading are
    // ignored.
    TreeLoaded = false;
    if (rollkeep::LDmlF)
        runGuarded(this, [&] { LoadClassTree(rollkeep::LDmlF->ADOConnTeacher(), ui->TreeView1, 1); });
    if (QTreeWidgetItem* first = ui->TreeView1->topLevelItem(0))
        first->setExpanded(true);
    TreeLoaded = true;
    connectGuarded(ui->TreeView1, &QTreeWidget::currentItemChanged, this, &TDChangeShoolF::TreeView1Change);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDChangeShoolF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // A class picked, a note, or a date other than the one proposed are entries.
    askBeforeEscape(this, [this, proposed = ComposeDate()] {
        return ClassChosen || !ui->Memo1->toPlainText().isEmpty() || ComposeDate() != proposed;
    });
    ui->BornDate1->setFocus();
}

TDChangeShoolF::~TDChangeShoolF() {
    // The tree is disconnected before its node data is freed, so no change signal can reach
    // TreeView1Change with freed nodes.
    ui->TreeView1->disconnect(this);
    FreeTreeNodeData(ui->TreeView1);
}

// Non-year parts wrap by the modulus, with 0 meaning the modulus: a month of 13 gives "01" and 12
// gives "12". A modulus above 2000 selects the year rule, where the last two digits 0–50 map to
// the 2000s and the rest to the 1900s: 24 gives 2024 and 85 gives 1985.
QString TDChangeShoolF::NormalizeDatePart(int v, int modulus) {
    int r = v % modulus;
    if (r == 0)
        r = modulus;
    if (modulus > 2000) {
        const int d = v % 100;
        r = d <= 50 ? 2000 + d : 1900 + d;
    }
    return QString("%1").arg(r, 2, 10, QChar('0'));
}

QString TDChangeShoolF::ComposeDate() const {
    const QString y = ui->BornDate1->text(), m = ui->BornDate2->text(), d = ui->BornDate3->text();
    if (y.isEmpty() || m.isEmpty() || d.isEmpty())
        return QString();
    // An impossible date, such as day 31 in a 30-day month, gives an empty string, which keeps OK
    // disabled.
    const QDate date(typedInt(y).value_or(0), typedInt(m).value_or(0), typedInt(d).value_or(0));
    return date.isValid() ? date.toString("yyyy-MM-dd") : QString();
}

bool TDChangeShoolF::CanConfirm() const {
    return !DateText.isEmpty() && ClassChosen;
}

void TDChangeShoolF::updateButton() {
    ui->Button1->setEnabled(CanConfirm());
}

void TDChangeShoolF::BornDateExit(QLineEdit* box, int modulus) {
    const std::optional<int> typed = typedInt(box->text());
    // An emptied box or one with a "." names no date: the date is refused rather than an older one kept.
    if (!typed || *typed < 0) {
        DateText.clear();
        updateButton();
        // The check runs as the box loses the focus: the message comes once that is over, one at a time.
        if (!inExit_) {
            inExit_ = true;
            showAfterEvent(this, [this] {
                showInfo(this, QString::fromUtf8(kBadDate));
                inExit_ = false;
            });
        }
        return;
    }
    // Rewriting the text fires textChanged before DateText is updated, so updateButton is called
    // again after the new date is composed.
    box->setText(NormalizeDatePart(*typed, modulus));
    DateText = ComposeDate();
    updateButton();
}

bool TDChangeShoolF::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Moving the focus raises the FocusOut that runs the date check.
            focusNextChild();
            return true;
        }
        const QString text = key->text();
        // Digits and "." are typed; other characters are dropped, keys that type none pass.
        if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit() && text != ".")
            return true;
    } else if (box && event->type() == QEvent::FocusOut) {
        // 2050 is passed only for the year box, and it is what selects the two-digit year rule.
        BornDateExit(box, box == ui->BornDate1 ? 2050 : box == ui->BornDate2 ? 12 : 31);
    }
    return QDialog::eventFilter(watched, event);
}

QString TDChangeShoolF::GetSchoolOfSelectedNode(const QTreeWidget* tree, bool asCode) {
    // The walk goes from the current node up to the first node of kind -1, the school node. The
    // result is empty when nothing is selected or no school lies above.
    for (const QTreeWidgetItem* node = tree ? tree->currentItem() : nullptr; node; node = node->parent()) {
        const ClassNodeInfoPtr info = nodeInfo(node);
        if (info && info->CodeKind == -1)
            return asCode ? info->UnitCode : node->text(0);
    }
    return QString();
}

void TDChangeShoolF::TreeView1Change() {
    if (!TreeLoaded)
        return;
    const QTreeWidgetItem* node = ui->TreeView1->currentItem();
    const ClassNodeInfoPtr info = nodeInfo(node);
    // Any other node clears ClassChosen but leaves Label7 and TargetSchoolName showing the last
    // class chosen.
    ClassChosen = node && node->childCount() == 0 && info && info->CodeKind == 1;
    if (ClassChosen) {
        TargetSchoolName = GetSchoolOfSelectedNode(ui->TreeView1, false);
        ui->Label7->setText(TargetSchoolName + "-" + node->text(0));
    }
    updateButton();
}

void TDChangeShoolF::Button1Click() {
    if (!CanConfirm())
        return;
    const QString word = borrow_ ? "借读" : "转学";
    // Schools are compared by unit code, so picking a class of the selection's own school is
    // refused.
    if (selection_.schoolCode == GetSchoolOfSelectedNode(ui->TreeView1, true)) {
        showInfo(this, "你必须选择不同的学校才能对学生进行" + word + "!");
        return;
    }
    if (!askYesNo(this, "真的要对所选学生进行" + word + "处理吗？"))
        return;
    const QTreeWidgetItem* node = ui->TreeView1->currentItem();
    // nodeInfo is non-null here, because CanConfirm needs ClassChosen, and ClassChosen is set only
    // for a current node that has info.
    TargetClassID = nodeInfo(node)->ID;
    TargetClassName = node->text(0);
    // Without a data module, SourceSchoolName keeps its previous value.
    if (rollkeep::LDmlF)
        SourceSchoolName = db::scalar(rollkeep::LDmlF->ADOConnTeacher(),
                                      "SELECT UnitCode_c FROM XClassStru WHERE UnitCode=:code AND CodeKind=-1",
                                      {{"code", selection_.schoolCode}})
                               .toString();
    movement::RunInput input;
    input.students = selection_.students;
    input.attributes = {{"OutDate", DateText},
                        {"To", TargetSchoolName},
                        {"From", SourceSchoolName},
                        {"Note", ui->Memo1->toPlainText()}};
    input.today = appclock::today();
    input.target = {TargetClassID, TargetClassName};
    // The borrow flag decides which district record the batch writes.
    const movement::RunResult result =
        runMovementBatch(this, borrow_ ? movement::districtBorrowRecord() : movement::districtTransferRecord(), input);
    showRunLog(this, result);
    if (!result.failed())
        accept();
}
