/*
 * Sets up the shared open-or-delete list for the sign-up registers. signListSetup supplies the
 * texts and the two columns, a loader that turns each register into its ID with its name and exam
 * name, and DeleteSign as the remover.
 */
#include "grades/DOpenSign.h"

#include "grades/SignStore.h"

#include <QPushButton>

namespace grades {

TDOpenSignF* DOpenSignF = nullptr;

namespace {

OpenListSetup signListSetup() {
    OpenListSetup setup;
    setup.title = QStringLiteral("打开招生报名登记");
    setup.note =
        QStringLiteral("打开已存在的登记册。如果您想要新建一个登记册，请在下面的列表中选择第一项，点击“确定”按钮。");
    setup.firstItem = QStringLiteral("新建招生报名登记…");
    setup.deleteLink = QStringLiteral("删除招生报名登记…");
    setup.openRefusal = QStringLiteral("此招生报名登记册已打开，不能删除！");
    setup.deleteQuestion = QStringLiteral("您真的要删除所选定的招生报名登记册吗？");
    setup.columns = {{QStringLiteral("招生报名登记名称"), 200}, {QStringLiteral("招生报名考试名称"), 360}};
    // Each row pairs the register's ID with its cells, in the order of setup.columns.
    setup.load = [](const QSqlDatabase& data) {
        QList<std::pair<int, QStringList>> rows;
        for (const SignInfo& sign : ListSigns(data))
            rows.append({sign.ID, {sign.SignName, sign.ExamName}});
        return rows;
    };
    setup.remove = DeleteSign;
    return setup;
}

} // namespace

TDOpenSignF::TDOpenSignF(QWidget* parent)
    : TLOpenExamF(signListSetup(), nullptr, parent), instance_(this, &DOpenSignF) {
    setObjectName("DOpenSignF");
    resize(620, height()); // room for both columns
    // The register list has no help button: only the examination list carries one.
    if (auto* help = findChild<QPushButton*>("Button3"))
        help->hide();
}

// OpenExamIDs is replaced by the single register, dropping any earlier list.
void TDOpenSignF::SetCurrentSignID(int signId) {
    OpenExamIDs = {signId};
}

} // namespace grades
