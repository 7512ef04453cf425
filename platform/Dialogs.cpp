#include "platform/Dialogs.h"

#include "platform/DataFiles.h"
#include "platform/Database.h"
#include "platform/DatabaseTools.h"
#include "platform/ErrorLog.h"
#include "platform/FileLists.h"
#include "platform/RealBoxes.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLocale>
#include <QMap>
#include <QQueue>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
bool g_scripted = false;
bool g_realBoxes = false;
QQueue<QMessageBox::StandardButton> g_answers;
QQueue<QString> g_files;
QVector<dialog_script::ShownBox> g_shown;
QVector<dialog_script::FileRequest> g_requests;
std::function<void(const dialog_script::ShownBox&)> g_boxHook;

QMessageBox::StandardButton defaultAnswer(QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def) {
    if (def != QMessageBox::NoButton)
        return def;
    for (auto b : {QMessageBox::Ok, QMessageBox::Yes})
        if (buttons & b)
            return b;
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        if (buttons & bit)
            return QMessageBox::StandardButton(bit);
    return QMessageBox::Ok;
}

QString scriptedFile(const QString& kind, const QString& caption, const QString& dir, const QString& filter) {
    g_requests.push_back({kind, caption, dir, filter});
    return g_files.isEmpty() ? QString() : g_files.dequeue();
}

// A message box whose Escape and own close button give a chosen answer, which need not be a button it shows.
class EscapeAnswerBox : public QMessageBox {
public:
    EscapeAnswerBox(QWidget* parent, QMessageBox::StandardButton escapeAnswer)
        : QMessageBox(parent), escapeAnswer_(escapeAnswer) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (escapeAnswer_ != NoButton && event->matches(QKeySequence::Cancel)) {
            done(escapeAnswer_);
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (escapeAnswer_ == NoButton) {
            QMessageBox::closeEvent(event);
            return;
        }
        event->accept();
        done(escapeAnswer_);
    }

private:
    QMessageBox::StandardButton escapeAnswer_;
};

QMessageBox::StandardButton showBox(QWidget* parent, const QString& title, const QString& text, MsgIcon icon,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                    const QString& cause,
                                    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton) {
    if (icon == MsgIcon::Error)
        error_log::write(parent, text, cause);
    if (g_scripted) {
        g_shown.push_back({title, text, icon, buttons});
        if (g_boxHook) {
            const dialog_script::ShownBox shown = g_shown.back();
            g_boxHook(shown);
        }
    }
    if (g_scripted && !g_realBoxes) {
        if (!g_answers.isEmpty())
            return g_answers.dequeue();
        return defaultAnswer(buttons, defaultButton);
    }
    EscapeAnswerBox box(parent, escapeButton);
    box.setWindowTitle(title);
    // The texts use "\r" as a line break, as the program's messages always have.
    QString shown = text;
    shown.replace("\r\n", "\n").replace('\r', '\n');
    box.setText(shown);
    switch (icon) {
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::None:
        break;
    }
    box.setStandardButtons(buttons);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}
} // namespace

QMessageBox::StandardButton showMessageBox(QWidget* parent, const QString& title, const QString& text, MsgIcon icon,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton,
                                           QMessageBox::StandardButton escapeButton) {
    return showBox(parent, title, text, icon, buttons, defaultButton, QString(), escapeButton);
}

void showInfo(QWidget* parent, const QString& text) {
    showMessageBox(parent, QStringLiteral("提示"), text, MsgIcon::Information);
}
void showFailure(QWidget* parent, const QString& text, const QString& cause) {
    error_log::write(parent, text, cause);
    showInfo(parent, text);
}
void showError(QWidget* parent, const QString& text, const QString& cause) {
    showBox(parent, QStringLiteral("提示"), text, MsgIcon::Error, QMessageBox::Ok, QMessageBox::NoButton, cause);
}
bool askYesNo(QWidget* parent, const QString& text) {
    return showMessageBox(parent, QStringLiteral("提示"), text, MsgIcon::Question,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
void showApplicationError(QWidget* parent, const QString& text, const QString& cause) {
    showBox(parent, QApplication::applicationName(), text, MsgIcon::Error, QMessageBox::Ok, QMessageBox::NoButton,
            cause);
}

void showApplicationError(QWidget* parent, const std::exception& error, const QString& causePrefix) {
    showApplicationError(parent, shownErrorText(error), causePrefix + error_log::causeOf(error));
}

QString shownErrorText(const std::exception& error) {
    const auto* dbError = dynamic_cast<const DbError*>(&error);
    if (!dbError)
        return QString::fromUtf8(error.what());
    // The database's own texts and the data layer's descriptions of what went wrong are English; the messages the
    // program raises for a user are Chinese.
    const QString text = dbError->message();
    const bool chinese =
        std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
    return chinese ? text : QString::fromUtf8(kDatabaseErrorText);
}

namespace {

// The files of a file dialog with their sizes and modification times as the program shows them: sizes in Chinese
// units (Qt's file list writes "471 bytes" on a machine set to the C locale, and "84.00 KiB" in any), times in the
// program's own locale.
class ProgramLocaleProxy : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && files) {
            const QModelIndex file = mapToSource(index);
            if (index.column() == kSizeColumn && !files->isDir(file))
                return file_lists::sizeText(files->size(file));
            if (index.column() == kModifiedColumn)
                return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }

    static constexpr int kSizeColumn = 1, kTypeColumn = 2, kModifiedColumn = 3;
};

// Makes the size and type columns of a dialog's detail view wide enough for what they show: the size column for the
// widest size at once, the type column for the types of each folder once it is listed.
void fitColumns(QFileDialog& dialog) {
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details)
        return;
    QStyleOptionViewItem option;
    option.initFrom(details);
    const int margins = 2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, details) + 1);
    const int needed = details->fontMetrics().horizontalAdvance(file_lists::widestSizeText()) + margins +
                       details->fontMetrics().averageCharWidth();
    QHeaderView* header = details->header();
    if (header->sectionSize(ProgramLocaleProxy::kSizeColumn) < needed)
        header->resizeSection(ProgramLocaleProxy::kSizeColumn, needed);
    if (auto* files = dialog.findChild<QFileSystemModel*>()) {
        QObject::connect(files, &QFileSystemModel::directoryLoaded, details, [details] {
            const int types =
                static_cast<QAbstractItemView*>(details)->sizeHintForColumn(ProgramLocaleProxy::kTypeColumn);
            if (details->columnWidth(ProgramLocaleProxy::kTypeColumn) < types)
                details->setColumnWidth(ProgramLocaleProxy::kTypeColumn, types);
        });
    }
}

// The dialog's 新建文件夹 (its button, and the action of its context menu) makes a folder in the folder shown, named as
// the dialog names one (its "New Folder" in the program's language, then with 2, 3, ... added), through the dialog's
// file model, and selects it with its name open for typing, as the dialog does. One made inside the install has the
// install's rights from its first moment, as every folder the programs make there; elsewhere (the clerk's home) it
// keeps what his umask gives it. The dialog's own making is taken off the button and the action (every connection of
// their signals, by public means): it gives the folder what the umask leaves, and no public member of the dialog
// reaches it.
void makeNewFoldersWithTheRightsOfTheirPlace(QFileDialog& dialog) {
    auto* files = dialog.findChild<QFileSystemModel*>();
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    auto* details = dialog.findChild<QAbstractItemView*>(QStringLiteral("treeView"));
    if (!files || !list || !details)
        return;
    const auto makeFolder = [&dialog, files, list, details] {
        QAbstractProxyModel* proxy = dialog.proxyModel();
        const QModelIndex shown = proxy ? proxy->mapToSource(list->rootIndex()) : list->rootIndex();
        const QDir folder(files->filePath(shown));
        const QString first = QFileDialog::tr("New Folder");
        QString name = first;
        for (qlonglong suffix = 2; QFileInfo::exists(folder.filePath(name)); ++suffix)
            name = first + QString::number(suffix);
        list->clearSelection();
        const QString path = folder.filePath(name);
        const bool inside = data_files::isInsideInstall(path);
        const QModelIndex made = !inside                         ? files->mkdir(shown, name)
                                 : makeOwnerAndGroupFolder(path) ? files->index(path)
                                                                 : QModelIndex();
        if (!made.isValid())
            return;
        const QModelIndex row = proxy ? proxy->mapFromSource(made) : made;
        if (!row.isValid())
            return;
        list->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        details->setCurrentIndex(row);
        (dialog.viewMode() == QFileDialog::Detail ? details : list)->edit(row);
    };
    if (auto* action = dialog.findChild<QAction*>(QStringLiteral("qt_new_folder_action"))) {
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QObject::connect(action, &QAction::triggered, &dialog, makeFolder);
    }
    if (auto* button = dialog.findChild<QAbstractButton*>(QStringLiteral("newFolderButton"))) {
        QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(button, &QAbstractButton::clicked, &dialog, makeFolder);
    }
}

// True, with the usual box shown, when refusal (the reason a file may not be used) is not empty.
bool refuse(QWidget* parent, const QString& refusal) {
    if (!refusal.isEmpty())
        showInfo(parent, refusal);
    return !refusal.isEmpty();
}

// Qt's own file dialog, which refuses, when it is accepted for saving, a file the programs may not write: the clerk is
// told why before Qt asks whether an existing file is to be replaced, and the dialog stays up for another choice.
class ProgramFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        if (acceptMode() == AcceptSave) {
            // The file as Qt would give it: the default suffix added to a typed name. A folder is entered.
            const QString file = selectedFiles().value(0);
            if (!file.isEmpty() && !QFileInfo(file).isDir() && refuseWriteTarget(this, file)) {
                // The list let go of the refused file, which typing selected: the next name typed stands alone.
                if (auto* files = findChild<QAbstractItemView*>(QStringLiteral("listView")))
                    files->selectionModel()->clearSelection();
                return;
            }
        }
        QFileDialog::accept();
    }
};

// Runs a file dialog of the given mode; the paths chosen, or none when the user cancels. The dialog is Qt's own,
// never the desktop's, so that its list guesses no file's type by reading it: it starts on a folder, whose type is
// known without a read, takes the name-only provider before it lists anything, and only then selects a start file.
QStringList runFileDialog(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                          QFileDialog::FileMode mode, QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen,
                          const QString& defaultSuffix = QString()) {
    const QFileInfo start(dir);
    const bool startsOnFile = !dir.isEmpty() && !start.isDir();
    ProgramFileDialog dialog(parent, caption, startsOnFile ? start.absolutePath() : dir, filter);
    // The option first: the dialog's own widgets and model are made by it where a desktop's dialog could be used.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(file_lists::nameOnlyIcons());
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    dialog.setDefaultSuffix(defaultSuffix);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setProxyModel(new ProgramLocaleProxy(&dialog));
    makeNewFoldersWithTheRightsOfTheirPlace(dialog);
    if (startsOnFile)
        dialog.selectFile(start.fileName());
    fitColumns(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

bool refuseDatabaseFile(QWidget* parent, const QString& path) {
    return refuse(parent, data_files::isDatabaseOrSideFile(path) ? data_files::refusalText(path) : QString());
}

bool refuseWriteTarget(QWidget* parent, const QString& path) {
    return refuse(parent, data_files::writeRefusal(path));
}

QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    const QString chosen = g_scripted ? scriptedFile("open", caption, dir, filter)
                                      : runFileDialog(parent, caption, dir, filter, QFileDialog::ExistingFile).value(0);
    return refuseDatabaseFile(parent, chosen) ? QString() : chosen;
}

QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                       const QString& defaultSuffix) {
    QString chosen;
    if (g_scripted) {
        chosen = scriptedFile("save", caption, dir, filter);
        // The suffix as Qt's dialog adds it: to a name without any dot.
        if (!chosen.isEmpty() && !defaultSuffix.isEmpty() && !QFileInfo(chosen).fileName().contains('.'))
            chosen += '.' + defaultSuffix;
    } else {
        chosen =
            runFileDialog(parent, caption, dir, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave, defaultSuffix)
                .value(0);
    }
    if (chosen.isEmpty())
        return chosen;
    // A name typed relative to the folder shown ("../成绩.xlsx") is written and shown as the file it names.
    chosen = QDir::cleanPath(QDir::current().absoluteFilePath(chosen));
    return refuseWriteTarget(parent, chosen) ? QString() : chosen;
}

namespace {

struct FolderNotMade {
    QString name;   // the folder's name alone, as the clerk is told it
    QString advice; // what keeps it from being made and who mends it: the second line of the box
    QString cause;  // for the error log
};

// Why a folder could not be made: the part of its path that is there as something other than a folder (a file, or a
// link to nothing); or the folder it would be made in, where this account may not make a folder (the install folder
// itself is its owner's alone: the administrator makes the folder again by running the setup over the install, which
// also mends the rights of every folder inside it); or else the system's refusal to make it.
FolderNotMade folderNotMade(const QString& folder) {
    const QString wanted = QDir::toNativeSeparators(folder);
    const QString name = QFileInfo(folder).fileName();
    for (QFileInfo part(folder); !part.isRoot(); part = QFileInfo(part.absolutePath())) {
        if ((part.exists() || part.isSymLink()) && !part.isDir())
            return {name, QStringLiteral("请检查该文件夹的位置是否被一个同名文件占用。"),
                    QStringLiteral("cannot make the folder %1: %2 is there and is no folder")
                        .arg(wanted, QDir::toNativeSeparators(part.absoluteFilePath()))};
        if (!part.exists())
            continue;
        // The innermost folder that is there: the next one is made in it.
        const QByteArray path = QFile::encodeName(part.absoluteFilePath());
        struct stat info = {};
        if (::access(path.constData(), W_OK | X_OK) != 0 && (errno == EACCES || errno == EPERM) &&
            ::stat(path.constData(), &info) == 0)
            return {name,
                    QStringLiteral("本用户没有在文件夹 %1 中建立文件夹的权限。请系统管理员重新运行本系统的安装程序。")
                        .arg(part.fileName()),
                    QStringLiteral("cannot make the folder %1: this account may not make a folder in %2 "
                                   "(mode %3, owner %4, group %5)")
                        .arg(wanted, QDir::toNativeSeparators(part.absoluteFilePath()))
                        .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'))
                        .arg(info.st_uid)
                        .arg(info.st_gid)};
        break;
    }
    return {name, QStringLiteral("请与系统管理员联系。"),
            QStringLiteral("cannot make the folder %1: the system refused it").arg(wanted)};
}

} // namespace

bool makeWorkingFolders(QWidget* parent, const QStringList& folders) {
    QVector<FolderNotMade> notMade;
    for (const QString& folder : folders) {
        const QString absolute = QDir(folder).absolutePath();
        if (!makeFolderForOwnerAndGroup(absolute))
            notMade << folderNotMade(absolute);
    }
    if (notMade.isEmpty())
        return true;
    // The folders kept from being made by one cause are named together, in the order given, before that cause.
    QStringList adviceInOrder, causes;
    QMap<QString, QStringList> namesByAdvice;
    for (const FolderNotMade& folder : notMade) {
        if (!namesByAdvice.contains(folder.advice))
            adviceInOrder << folder.advice;
        namesByAdvice[folder.advice] << folder.name;
        causes << folder.cause;
    }
    QStringList paragraphs;
    for (const QString& advice : adviceInOrder)
        paragraphs << QStringLiteral("文件夹 %1 不能建立！\r\r").arg(namesByAdvice[advice].join(QStringLiteral("、"))) +
                          advice;
    showFailure(parent, paragraphs.join(QStringLiteral("\r\r")), causes.join(QStringLiteral("; ")));
    return false;
}

bool makeWorkingFolder(QWidget* parent, const QString& folder) {
    return makeWorkingFolders(parent, {folder});
}

bool makeWorkingFolderOf(QWidget* parent, const QString& file, const QString& folder) {
    return QFileInfo(file).absolutePath() != QDir(folder).absolutePath() || makeWorkingFolder(parent, folder);
}

QString chooseSaveFileIn(QWidget* parent, const QString& caption, const QString& folder, const QString& name,
                         const QString& filter, const QString& defaultSuffix) {
    if (folder.isEmpty())
        return chooseSaveFile(parent, caption, name, filter, defaultSuffix);
    if (!makeWorkingFolder(parent, folder))
        return QString();
    return chooseSaveFile(parent, caption, name.isEmpty() ? folder : QDir(folder).filePath(name), filter,
                          defaultSuffix);
}

QString chooseFolder(QWidget* parent, const QString& caption, const QString& dir) {
    if (g_scripted)
        return scriptedFile("folder", caption, dir, QString());
    return runFileDialog(parent, caption, dir, QString(), QFileDialog::Directory).value(0);
}

namespace dialog_script {
void setScripted(bool on) {
    g_scripted = on;
    clear();
}
bool scripted() {
    return g_scripted;
}
void setRealBoxes(bool on) {
    g_realBoxes = on;
}
void setBoxHook(std::function<void(const ShownBox&)> hook) {
    g_boxHook = std::move(hook);
}
void pushAnswer(QMessageBox::StandardButton answer) {
    g_answers.enqueue(answer);
}
void pushFile(const QString& path) {
    g_files.enqueue(path);
}
QVector<ShownBox>& shownBoxes() {
    return g_shown;
}
QVector<FileRequest>& fileRequests() {
    return g_requests;
}
QString lastText() {
    return g_shown.isEmpty() ? QString() : g_shown.back().text;
}
void clear() {
    g_answers.clear();
    g_files.clear();
    g_shown.clear();
    g_requests.clear();
}
} // namespace dialog_script
