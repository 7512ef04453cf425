/*
 * Takes the sole use of the data database before a change of its whole contents, or shows and logs
 * why it cannot. It cannot when the lock file failed, or when other processes hold the database,
 * named by their programs.
 */
#include "common/core/SoleDataUse.h"

#include "common/core/LDmlBase.h"
#include "common/core/ProgramTitles.h"
#include "platform/Dialogs.h"

#include <QStringList>

namespace {

// The refusal's text when the database's lock file cannot be opened or locked, naming the file.
QString useFileRefusal(const QString& action, const QString& database) {
    return QStringLiteral("不能打开或锁定用户数据库的锁文件，不能") + action + QStringLiteral("！\r\r") +
           database_use::lockFileOf(database) +
           QStringLiteral("\r\r请检查该文件及其文件夹的读写权限，或与系统管理员联系！");
}

} // namespace

QString soleUseRefusal(const QString& action, const QList<qint64>& others) {
    QStringList holders;
    for (const qint64 pid : others)
        holders << holderName(pid);
    QString text = QStringLiteral("其他程序正在使用用户数据库，不能") + action + QStringLiteral("！\r\r");
    // With no names found, the text goes straight from the refusal to the request to quit them.
    if (!holders.isEmpty())
        text += holders.join('\r') + QStringLiteral("\r\r");
    return text + QStringLiteral("请先退出这些程序，然后重试。");
}

std::unique_ptr<database_use::SoleUse> takeSoleDataUse(QWidget* parent, const TLDmlBase& dml, const QString& action) {
    auto sole = std::make_unique<database_use::SoleUse>(dml.dataDatabasePath());
    // Held: the returned object passes to the caller for the change.
    if (sole->isHeld())
        return sole;
    if (!sole->error().isEmpty()) {
        showFailure(parent, useFileRefusal(action, dml.dataDatabasePath()), sole->error());
        return nullptr;
    }
    // The logged line lists the other processes' ids, while the shown text names their programs.
    QStringList ids;
    for (const qint64 pid : sole->others())
        ids << QString::number(pid);
    showFailure(parent, soleUseRefusal(action, sole->others()),
                QStringLiteral("the data database is open in other processes: ") + ids.join(", "));
    return nullptr;
}
