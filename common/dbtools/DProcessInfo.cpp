#include "common/dbtools/DProcessInfo.h"

#include "common/core/LDmlBase.h"
#include "platform/Dialogs.h"
#include "ui_DProcessInfo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScreen>
#include <QStyle>

TDProcessInfoF* DProcessInfoF = nullptr;

namespace {
constexpr int kImageRole = Qt::UserRole;
constexpr int kMessageColumnWidth = 500;
} // namespace

TDProcessInfoF::TDProcessInfoF(QWidget* owner) : FormBase(this, &DProcessInfoF, owner) {
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    for (int image : {kInfoMessage, kInfoSucceeded, kInfoRefused})
        icons_[image] = imageIcon(image);
    ui->InfoListView->setIconSize(QSize(16, 16));
    ui->InfoListView->setColumnWidth(0, kMessageColumnWidth);
    ui->InfoListView->header()->setSectionsClickable(false);
    ui->Button4->setDefault(true);
    connect(ui->Button1, &QPushButton::clicked, this, &TDProcessInfoF::Button1Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TDProcessInfoF::Button4Click);
}

TDProcessInfoF::~TDProcessInfoF() = default;

QIcon TDProcessInfoF::imageIcon(int imageIndex) {
    QStyle* style = QApplication::style();
    switch (imageIndex) {
    case kInfoMessage:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case kInfoSucceeded:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    case kInfoRefused:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    default:
        return QIcon();
    }
}

void TDProcessInfoF::addLine(const QString& text, int imageIndex) {
    auto* item = new QTreeWidgetItem(ui->InfoListView, {text});
    if (imageIndex >= 0 && imageIndex < int(std::size(icons_)))
        item->setIcon(0, icons_[imageIndex]);
    item->setData(0, kImageRole, imageIndex);
}

QStringList TDProcessInfoF::lineTexts() const {
    QStringList texts;
    for (int i = 0; i < ui->InfoListView->topLevelItemCount(); ++i)
        texts << ui->InfoListView->topLevelItem(i)->text(0);
    return texts;
}

QList<int> TDProcessInfoF::lineImages() const {
    QList<int> images;
    for (int i = 0; i < ui->InfoListView->topLevelItemCount(); ++i)
        images << ui->InfoListView->topLevelItem(i)->data(0, kImageRole).toInt();
    return images;
}

void TDProcessInfoF::showEvent(QShowEvent* event) {
    // Centred on the desktop, at the size of its layout.
    setFixedSize(size());
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TDProcessInfoF::Button4Click() {
    close();
}

void TDProcessInfoF::Button1Click() {
    const TLDmlBase* dml = sharedDml();
    const QString folder = dml ? dml->TempDir : QString();
    QString path = chooseSaveFile(this, QString(), folder + "Default", QStringLiteral("ProcessInfo File(*.Txt)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += ".txt";
    QString error;
    if (!writeProcessLogFile(path, lineTexts(), &error)) {
        showApplicationError(this, error);
        return;
    }
    ui->Button4->setFocus();
}

void AddProcessInfo(const QString& text, int imageIndex) {
    if (DProcessInfoF)
        DProcessInfoF->addLine(text, imageIndex);
}

bool writeProcessLogFile(const QString& path, const QStringList& lines, QString* error) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        for (const QString& line : lines) {
            file.write(line.toUtf8());
            file.write("\r\n");
        }
        if (file.commit())
            return true;
    }
    if (error)
        *error = QStringLiteral("不能写入文件 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
}
