#pragma once

#include "common/report/LRepGrid.h"
#include "common/report/PrintChoice.h"
#include "common/report/RepInfo.h"
#include "platform/Dialogs.h"
#include "tests/support/ModalScript.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace report_test {

// A roster of n students in an in-memory database: StudentNo, Name, Sex (texts), Age (INTEGER), Score (REAL).
// Age is 10 + i % 5 and Score i * 0.5 for student i = 1..n.
class Roster {
public:
    explicit Roster(int n) : conn_(QString("roster#%1").arg(counter()++)) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", conn_);
        db.setDatabaseName(":memory:");
        db.open();
        QSqlQuery q(db);
        q.exec("CREATE TABLE Roster (StudentNo TEXT, Name TEXT, Sex TEXT, Age INTEGER, Score REAL)");
        q.prepare("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :N) "
                  "INSERT INTO Roster SELECT printf('S%04d', i), '学生' || i, CASE i % 2 WHEN 0 THEN '男' ELSE '女' "
                  "END, 10 + i % 5, i * 0.5 FROM n");
        q.bindValue(":N", n);
        q.exec();
        model.setQuery("SELECT * FROM Roster ORDER BY StudentNo", db);
    }
    ~Roster() {
        model.clear();
        QSqlDatabase::database(conn_, false).close();
        QSqlDatabase::removeDatabase(conn_);
    }
    QSqlDatabase database() const { return QSqlDatabase::database(conn_, false); }
    QSqlQueryModel model;
    const QStringList fields{"StudentNo", "Name", "Sex", "Age", "Score"};
    const QStringList captions{"学号", "姓名", "性别", "年龄", "成绩"};

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    QString conn_;
};

// A model whose columns state their field kinds, one row per entry of values.
inline std::unique_ptr<QStandardItemModel> typedModel(const QStringList& names, const QVector<TFieldType>& types,
                                                      const QVector<QVariantList>& rows) {
    auto model = std::make_unique<QStandardItemModel>(0, names.size());
    for (int c = 0; c < names.size(); ++c) {
        model->setHeaderData(c, Qt::Horizontal, names[c], report_roles::FieldName);
        model->setHeaderData(c, Qt::Horizontal, int(types[c]), report_roles::FieldType);
    }
    for (const QVariantList& values : rows) {
        QList<QStandardItem*> items;
        for (const QVariant& v : values) {
            auto* item = new QStandardItem;
            item->setData(v, Qt::EditRole);
            items << item;
        }
        model->appendRow(items);
    }
    return model;
}

// Each test starts with no scripted answers left over.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog_script::clear();
        print_script::clear();
    }
    QString reportPath(const QString& name) const { return dir.path() + "/Reports/" + name; }
    // A generator prepared over a model, with its layout file in the test's Reports folder.
    std::unique_ptr<TLRepGridF> generator(QAbstractItemModel* model, const QStringList& fields,
                                          const QStringList& captions, const QString& file = "Test.rep") {
        QDir().mkpath(dir.path() + "/Reports");
        auto g = std::make_unique<TLRepGridF>();
        g->SaveOnClose = true;
        g->RepFileName = reportPath(file);
        g->PrepareReport("报表管理器 -- 测试", 0, model, fields, captions);
        return g;
    }
    QTemporaryDir dir;
};

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Clicks a window's tool button, found by its name.
inline void click(QWidget* window, const char* button) {
    QTest::mouseClick(window->findChild<QToolButton*>(button), Qt::LeftButton);
}

// Text of one page (1-based) of a PDF, or of all pages with page 0.
inline QString pdfText(const QString& pdf, int page = 0) {
    QStringList args{"-layout", "-enc", "UTF-8"};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    QProcess p;
    p.start("pdftotext", args << pdf << "-");
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The fonts a PDF uses, as pdffonts lists them.
inline QString pdfFonts(const QString& pdf) {
    QProcess p;
    p.start("pdffonts", {pdf});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What pdfinfo tells of a PDF: page count, page size and the rest.
inline QString pdfInfo(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPageCount(const QString& pdf) {
    for (const QString& line : pdfInfo(pdf).split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return 0;
}

} // namespace report_test
