#include "markkeep/app/DSetlLayQty.h"

#include "common/core/AfterEvent.h"
#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "common/core/OpenEditors.h"
#include "common/core/UnitCodeRange.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "platform/NumberTyping.h"
#include "ui_DSetlLayQty.h"

#include <QLocale>
#include <QTreeWidget>

namespace markkeep {

TDSetlLayQtyF* DSetlLayQtyF = nullptr;
TDSetSchoolRiseRateF* DSetSchoolRiseRateF = nullptr;

const SchoolCoefficient kLevelCoefficient = {
    "LayQuotiety",
    "学校层次系数设置",
    "配置下属各学校的层次系数。在列表中双击你要设置的学校，可以在层次系数栏里进行设置。",
    "层次系数",
    10,
    "必须大于零且小于10！",
};

const SchoolCoefficient kPromotionRatio = {
    "ExamQuotiety",
    "学校升学考试应考人数与毕业考试比率设置",
    "配置下属各学校的升学应考人数/毕业实考人数系数(如：0.95=95%<这里设为0.95>)。在列表中双击你要设置的学校，"
    "可以在比率栏里进行设置。",
    "升应/毕实系数",
    2,
    "必须大于零且小于2！",
};

namespace {
const char kNotSet[] = "未设置";

// The caption a school's item had when it was read, which tells a value changed here.
constexpr int kLoadedRole = kItemDataRole + 1;

// The school's UnitCode on its list item; the placeholder item has none.
QString schoolCode(const QTreeWidgetItem* item) {
    return item ? item->data(0, kItemDataRole).toString() : QString();
}

// Numbers are written with "." whatever the system's settings; an entry in the system's own form is read too, and
// one typed in full-width forms.
double readNumber(const QString& text, bool* ok) {
    const QString t = asciiNumberForms(text).trimmed();
    const double value = QLocale::c().toDouble(t, ok);
    return *ok ? value : QLocale::system().toDouble(t, ok);
}
} // namespace

QString CoefficientCaption(double value) {
    const QString text = QString::number(value, 'f', 2);
    return text == "0.00" ? QString::fromUtf8(kNotSet) : text;
}

CoefficientEntry CheckCoefficientEntry(const SchoolCoefficient& kind, const QString& text) {
    bool ok = false;
    const double value = readNumber(text, &ok);
    if (!ok)
        return {false, QString(), QStringLiteral("只能为数字！")};
    if (!(value > 0 && value < kind.upperBound))
        return {false, QString(), QString::fromUtf8(kind.rangeMessage)};
    return {true, QString::number(value, 'f', 2), QString()};
}

void SaveSchoolCoefficients(const QSqlDatabase& data, const SchoolCoefficient& kind,
                            const QList<QPair<QString, double>>& changed, const QStringList& unchanged) {
    // The school and the units below it: their codes begin with the school's code.
    const QString column = db::quoteName(QString::fromLatin1(kind.column));
    const QString range = unitCodeRange({}, QStringLiteral("code")).condition;
    const QString sql = "Update XClassStru Set " + column + "=:value Where " + range;
    db::Transaction transaction(data);
    for (const auto& [code, value] : changed) {
        QVariantMap params = unitCodeRange(code, QStringLiteral("code")).values;
        params.insert("value", value);
        db::run(data, sql, params);
    }
    const QString school = "(Select " + column + " From XClassStru Where CodeKind=-1 And UnitCode=:school Limit 1)";
    for (const QString& code : unchanged) {
        QVariantMap params = unitCodeRange(code, QStringLiteral("code")).values;
        params.insert("school", code);
        db::run(data, "Update XClassStru Set " + column + "=" + school + " Where " + range + " And " + school + ">0",
                params);
    }
    transaction.commit();
}

TDSetlLayQtyF::TDSetlLayQtyF(QWidget* parent) : TDSetlLayQtyF(kLevelCoefficient, &DSetlLayQtyF, parent) {}

TDSetlLayQtyF::TDSetlLayQtyF(const SchoolCoefficient& kind, TDSetlLayQtyF** instance, QWidget* parent)
    : FormBase(this, instance, parent), kind_(kind) {
    setWindowTitle(QString::fromUtf8(kind_.caption));
    ui->Label1->setText(QString::fromUtf8(kind_.explanation));
    ui->ListView1->setHeaderLabels({QString::fromUtf8(kind_.valueTitle), QStringLiteral("学校名称")});
    ui->ListView1->setColumnWidth(0, 150);
    ui->ListView1->setColumnWidth(1, 300);
    connectGuarded(ui->ListView1, &QTreeWidget::itemDoubleClicked, this, &TDSetlLayQtyF::ListView1DblClick);
    connectGuarded(ui->ListView1, &QTreeWidget::itemChanged, this, &TDSetlLayQtyF::ListView1Edited);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDSetlLayQtyF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    runGuarded(this, [this] { FormCreate(); });
}

TDSetlLayQtyF::~TDSetlLayQtyF() {
    DShoolLaySet.close();
}

void TDSetlLayQtyF::FormCreate() {
    const QList<QIcon> images = ClassTreeImageList();
    new QTreeWidgetItem(ui->ListView1,
                        {QStringLiteral("没有学校。"), QStringLiteral("请导入下属学校及其班级后再进行设置")});
    if (LDmlF) {
        DShoolLaySet = DbQuery(LDmlF->dataConnectionName(), "select * From XClassStru Where CodeKind=-1");
        DShoolLaySet.open();
        QSqlQuery& q = DShoolLaySet.query();
        bool first = true;
        while (q.next()) {
            if (first)
                ui->ListView1->clear();
            first = false;
            auto* item = new QTreeWidgetItem(ui->ListView1, {CoefficientCaption(q.value(kind_.column).toDouble()),
                                                             q.value("UnitCode_c").toString()});
            item->setIcon(0, imageAt(images, 1));
            item->setIcon(1, imageAt(images, 2));
            item->setData(0, kItemDataRole, q.value("UnitCode").toString());
            item->setData(0, kLoadedRole, item->text(0));
        }
        DShoolLaySet.close();
    }
    ui->Button1->setEnabled(!schoolCode(ui->ListView1->topLevelItem(0)).isEmpty());
}

void TDSetlLayQtyF::ListView1DblClick(QTreeWidgetItem* item) {
    if (schoolCode(item).isEmpty())
        return; // the placeholder
    OldCaption = item->text(0);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    editing_ = item; // from here on a change of the item is the end of the edit
    ui->ListView1->editItem(item, 0);
}

// The end of an in-place edit: an accepted number takes two decimals, anything else is refused and the old
// caption comes back.
void TDSetlLayQtyF::ListView1Edited(QTreeWidgetItem* item, int column) {
    if (item != editing_ || column != 0)
        return;
    editing_ = nullptr; // the caption set below is no edit
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    const QString text = item->text(0);
    if (text == OldCaption)
        return;
    const CoefficientEntry entry = CheckCoefficientEntry(kind_, text);
    if (!entry.accepted) {
        // This runs inside the editor's commit: the message waits for its end, and a command that asked for the
        // value goes no further.
        showInfoAfterEvent(this, entry.message);
        open_edits::refuseHandedValue();
    }
    item->setText(0, entry.accepted ? entry.caption : OldCaption);
}

// OK: the schools whose value was changed here; the others pass on the value stored now. A database error leaves
// them all as they were and the window open.
void TDSetlLayQtyF::Button1Click() {
    QList<QPair<QString, double>> changed;
    QStringList unchanged;
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ui->ListView1->topLevelItem(i);
        const QString code = schoolCode(item);
        if (code.isEmpty())
            continue;
        if (item->text(0) != item->data(0, kLoadedRole).toString())
            changed.append({code, QLocale::c().toDouble(item->text(0))});
        else
            unchanged << code;
    }
    if (!LDmlF)
        return;
    SaveSchoolCoefficients(LDmlF->ADOConnTeacher(), kind_, changed, unchanged);
    accept();
}

TDSetSchoolRiseRateF::TDSetSchoolRiseRateF(QWidget* parent)
    : TDSetlLayQtyF(kPromotionRatio, nullptr, parent), instance_(this, &DSetSchoolRiseRateF) {
    setObjectName("DSetSchoolRiseRateF");
}

TDSetSchoolRiseRateF::~TDSetSchoolRiseRateF() = default;

} // namespace markkeep
