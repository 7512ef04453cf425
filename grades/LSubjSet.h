// The subject settings "考试科目模板配置": the subject template or one examination's subjects and formulas.
#pragma once

#include "common/core/FormBase.h"
#include "markkeep/base/GradeTables.h"

#include <QDialog>
#include <QHash>
#include <functional>

class QMenu;
class QTreeWidgetItem;

namespace grades {

namespace Ui {
class TLSubjSetF;
}

// Edits the subject template or the subjects of one examination: the list, each subject's properties, its
// formula; OK checks every formula, saves the subjects and re-creates an examination's score table.
class TLSubjSetF : public FormBase<TLSubjSetF, QDialog, Ui::TLSubjSetF> {
    Q_OBJECT
public:
    explicit TLSubjSetF(QWidget* parent = nullptr);
    ~TLSubjSetF() override;

    // Called after creation and before showing: the examination (ID -1 for the template).
    void LoadSubjects(const markkeep::TExamInfo& ExamInfo);

    markkeep::TExamInfo Exam;
    int CurrentSubjectID = -1;
    QString CurrentCaption;
    int LastSubjectID = -1;
    // True once OK saved.
    bool Saved = false;
    // Set by an opener whose own data the save makes anew (the exam centre's working copy of the scores): called by
    // OK, over this form, before it saves a change; false keeps the form open with its edits, nothing saved. OK with
    // nothing changed saves nothing and does not call it.
    std::function<bool(QWidget* over)> BeforeSave;

    // The subjects of the list in list order, with their captions (what OK saves).
    QList<markkeep::TSubjectInfo> ListSubjects() const;
    // The current subject's record, or null.
    markkeep::TSubjectInfo* CurrentSubject();

    void A1Click();
    void E1Click();
    void D1Click();
    void Button1Click();
    void Label14Click();
    void Label12Click();

    // The texts of the formula and condition memos, and the formula editor's way of setting them.
    QString FormulaMemoText() const;
    QString ConditionMemoText() const;
    void SetMemoTexts(const QString& formula, const QString& condition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void LoadSubjectItems(const QList<markkeep::TSubjectInfo>& subjects);
    void ListView1Change(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void ShowSubject(const markkeep::TSubjectInfo& subject);
    bool StoreSubject();
    void UpdateEnabling();
    void CaptionEdited();
    QTreeWidgetItem* AddItem(const markkeep::TSubjectInfo& subject);
    QTreeWidgetItem* ItemOf(int id) const;
    void AddPlaceholderIfEmpty();

    QList<markkeep::TSubjectInfo> loaded_; // as read, for the save to tell what was changed here
    QHash<int, markkeep::TSubjectInfo> records_;
    QMenu* PopupMenu1 = nullptr;
    QTreeWidgetItem* editing_ = nullptr;
};

extern TLSubjSetF* LSubjSetF;

} // namespace grades
