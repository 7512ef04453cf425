/*
 * A dialog that lists process messages, each with an icon chosen by its image index, and can save
 * their texts to a text file. AddProcessInfo adds lines through the global DProcessInfoF and does
 * nothing while it is null. The free functions work on any such tree list and keep each line's
 * image index in the item's data, so indexes can be read back beside the texts.
 */
#include "common/dbtools/DProcessInfo.h"

#include "common/core/LDmlBase.h"
#include "platform/DataFiles.h"
#include "platform/DatabaseTools.h"
#include "platform/Dialogs.h"
#include "ui_DProcessInfo.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QStyle>

// Passed by address to FormBase in the constructor; AddProcessInfo checks it before each line.
TDProcessInfoF* DProcessInfoF = nullptr;

namespace {
constexpr int kImageRole = Qt::UserRole;
constexpr int kMessageColumnWidth = 500;
} // namespace

TDProcessInfoF::TDProcessInfoF(QWidget* owner) : FormBase(this, &DProcessInfoF, owner) {
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    // An icon is made once for each of the three image kinds, and addLine picks from them by image
    // index.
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
    // An index outside icons_ still stores its number on the line, only without an icon.
    const bool hasIcon = imageIndex >= 0 && imageIndex < int(std::size(icons_));
    appendProcessLine(ui->InfoListView, text, imageIndex, hasIcon ? icons_[imageIndex] : QIcon());
}

QStringList TDProcessInfoF::lineTexts() const {
    return processLineTexts(ui->InfoListView);
}

QList<int> TDProcessInfoF::lineImages() const {
    return processLineImages(ui->InfoListView);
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
    // After a successful save the focus moves to the close button; a cancelled or failed save
    // leaves it where it was.
    if (saveProcessLines(this, lineTexts()))
        ui->Button4->setFocus();
}

void appendProcessLine(QTreeWidget* list, const QString& text, int imageIndex, const QIcon& icon) {
    auto* item = new QTreeWidgetItem(list, {text});
    if (!icon.isNull())
        item->setIcon(0, icon);
    // The image index is stored even when there is no icon; a line without it reads back as 0.
    item->setData(0, kImageRole, imageIndex);
}

QStringList processLineTexts(const QTreeWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(0);
    return texts;
}

QList<int> processLineImages(const QTreeWidget* list) {
    QList<int> images;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        images << list->topLevelItem(i)->data(0, kImageRole).toInt();
    return images;
}

bool saveProcessLines(QWidget* window, const QStringList& lines) {
    const TLDmlBase* dml = sharedDml();
    // Without a shared data module the save dialog starts with no folder.
    const QString folder = dml ? dml->TempDir : QString();
    const QString path =
        chooseSaveFileIn(window, QString(), folder, "Default", QStringLiteral("ProcessInfo File(*.Txt)"), "txt");
    // An empty path means the clerk cancelled, so nothing is written or shown.
    if (path.isEmpty())
        return false;
    QString cause;
    if (!writeProcessLogFile(path, lines, &cause)) {
        showApplicationError(window, QStringLiteral("不能写入文件 %1！").arg(QFileInfo(path).fileName()), cause);
        return false;
    }
    return true;
}

void AddProcessInfo(const QString& text, int imageIndex) {
    if (DProcessInfoF)
        DProcessInfoF->addLine(text, imageIndex);
}

bool writeProcessLogFile(const QString& path, const QStringList& lines, QString* cause) {
    QByteArray bytes;
    // Each line, the last included, ends with CR LF in UTF-8; no lines give an empty file.
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    try {
        return writeFileForOwnerAndGroup(path, bytes, cause);
    } catch (const data_files::RefusedWrite& refused) {
        if (cause)
            *cause = refused.text();
        return false;
    }
}
