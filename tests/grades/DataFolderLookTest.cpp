#include "grades/DDataFromExcel.h"
#include "grades/ExamUse.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "tests/grades/GradesFixture.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/ScopeGuards.h"
#include "tests/support/WindowTesting.h"

#include <QDir>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTreeView>
#include <algorithm>

using namespace grades_test;

namespace {

// Markkeep in this process with an examination open (its connections, its mark on the data database and the use of
// the examination held), looking into the data folder; another Markkeep, and a restore, in processes of their own.
class DataFolderLook : public GradesTest {
protected:
    void SetUp() override {
        GradesTest::SetUp();
        setTemplate(data, {{"数学"}});
        examId = createExam();
        dml = install.createDataModule<markkeep::TLDmlF>();
        use = std::make_unique<grades::ExamUse>(dml->dataDatabasePath(), examId);
        ASSERT_TRUE(use->isHeld());
        ASSERT_TRUE(QFileInfo::exists(install.dataPath() + "-shm"));
    }

    // After the look, everything this program holds is still seen from outside: the examination and the sole use
    // are refused to the others, naming this program, and SQLite's lock on the log's shared memory is there.
    void expectEverythingStillHeld() {
        test::PeerProcess second;
        ASSERT_EQ(second.ask("markkeep " + install.dir()), "ok");
        const QString refused = QString::fromStdString(second.ask("hold-exam " + QString::number(examId)));
        EXPECT_TRUE(refused.startsWith("ok in use by ") &&
                    refused.endsWith(QString("，进程 %1）").arg(QCoreApplication::applicationPid())))
            << refused.toStdString();
        test::PeerProcess restoring;
        const QString sole = QString::fromStdString(restoring.ask("sole " + install.dataPath()));
        EXPECT_TRUE(sole.startsWith("ok 0 ") &&
                    sole.mid(5).split(',').contains(QString::number(QCoreApplication::applicationPid())))
            << sole.toStdString();
        EXPECT_EQ(test::lockSeenFromOutside(install.dataPath() + "-shm", test::kShmInUseByte, 1),
                  test::readLockOfThisProcess());
        EXPECT_EQ(db::scalar(dml->ADOConnTeacher(), "SELECT count(*) FROM CExam").toInt(), 1);
    }

    int examId = 0;
    std::unique_ptr<markkeep::TLDmlF> dml;
    std::unique_ptr<grades::ExamUse> use;
};

} // namespace

// A real file dialog opened on the data folder lists every file there (the users' lock file, SQLite's log and its
// shared memory among them) and is cancelled.
TEST_F(DataFolderLook, AFileDialogOverTheDataFolderTakesNothingFromTheProgram) {
    const std::shared_ptr<void> scriptedAgain(nullptr, [](void*) { dialog_script::setScripted(true); });
    QStringList listed;
    test::ModalScript modal;
    modal.then("QFileDialog", [&](QWidget* dialog) {
        auto* files = dialog->findChild<QTreeView*>("treeView");
        QAbstractItemModel* model = files->model();
        const auto has = [&](const char* name) {
            return !model->match(model->index(0, 0, files->rootIndex()), Qt::DisplayRole, name).isEmpty();
        };
        test::waitFor([&] { return has("Quilldata.mdb-shm") && has("Quilldata.mdb-users"); });
        for (int r = 0; r < model->rowCount(files->rootIndex()); ++r)
            listed << model->index(r, 0, files->rootIndex()).data().toString();
        static_cast<QDialog*>(dialog)->reject();
    });
    {
        const test::RealDialogs real;
        EXPECT_EQ(chooseOpenFile(nullptr, QString(), dml->DataDir, QString()), QString());
    }
    ASSERT_TRUE(modal.done());
    for (const char* name : {"Quilldata.mdb", "Quilldata.mdb-wal", "Quilldata.mdb-shm", "Quilldata.mdb-users"})
        EXPECT_TRUE(listed.contains(name)) << name;
    expectEverythingStillHeld();
}

// The score import's folder tree opens the data folder, which it reads to list its folders (and files).
TEST_F(DataFolderLook, TheScoreImportsFolderTreeOverTheDataFolderTakesNothingFromTheProgram) {
    grades::TDDataFromExcelF window;
    auto* tree = window.findChild<QTreeView*>("DirectoryListBox1");
    auto* folders = qobject_cast<QFileSystemModel*>(tree->model());
    ASSERT_TRUE(folders);
    const QString datas = QDir::cleanPath(dml->DataDir);
    QSignalSpy loaded(folders, &QFileSystemModel::directoryLoaded);
    window.show();
    const QModelIndex folder = folders->index(datas);
    tree->expand(folder);
    folders->fetchMore(folder);
    ASSERT_TRUE(test::waitFor([&] {
        return std::any_of(loaded.begin(), loaded.end(), [&](const QList<QVariant>& signal) {
            return QDir::cleanPath(signal.value(0).toString()) == datas;
        });
    }));
    ASSERT_TRUE(test::waitForPosted());
    expectEverythingStillHeld();
}
