// A table model over a dataset so a table view shows and edits it, and its pick-list editor.
#pragma once

#include "platform/DataSet.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

class QTableView;

// A table model over a DataSet, so a QTableView shows and edits it. Every edit goes through the dataset's
// change log. Cells are read from the dataset when the view asks for them; nothing is prepared per cell.
//
// The model's columns are the dataset's columns in a display order of their own; each has a caption, a width
// (-1: the view's default), visibility, a read-only flag and a pick list. The settings are kept by field name, so
// they survive a new fill of the dataset.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The pick list of a cell's column (QStringList), for the pick-list delegate.
    static constexpr int PickListRole = Qt::UserRole + 1;
    // The most characters a cell's editor takes (int; 0: no limit), for the pick-list delegate.
    static constexpr int MaxLengthRole = Qt::UserRole + 2;

    explicit DataSetModel(DataSet* dataSet, QObject* parent = nullptr);

    DataSet* dataSet() const { return set_; }

    // The dataset column shown in a model column, and the model column of a field (-1 when absent).
    int fieldColumn(int modelColumn) const;
    int modelColumn(const QString& field) const;
    QString fieldName(int modelColumn) const;

    // Puts the named fields first, in this order; the others follow in the dataset's order.
    void setColumnOrder(const QStringList& fields);
    // Makes the named fields, in this order, the only columns: the dataset's other fields (keys, codes) stay in the
    // dataset, without a column in the views or in what is made of their columns (prints, exports).
    void setOnlyColumns(const QStringList& fields);
    void setCaption(const QString& field, const QString& caption);
    void setColumnWidth(const QString& field, int pixels);
    void setColumnVisible(const QString& field, bool visible);
    void setColumnReadOnly(const QString& field, bool readOnly);
    void setPickList(const QString& field, const QStringList& values);
    // The most characters the field holds: its cell editor takes no more (0: no limit).
    void setMaxLength(const QString& field, int characters);
    // Where the column's title stands in the header (the header's own default when none is set).
    void setTitleAlignment(const QString& field, Qt::Alignment alignment);

    QString caption(int modelColumn) const; // the field name when no caption is set
    int columnWidth(int modelColumn) const; // -1: default
    bool isColumnVisible(int modelColumn) const;
    bool isColumnReadOnly(int modelColumn) const;
    QStringList pickList(int modelColumn) const;
    int maxLength(int modelColumn) const;                // 0: no limit
    Qt::Alignment titleAlignment(int modelColumn) const; // empty: the header's default

    // Hides and shows the view's columns, sets the widths, and gives columns with a pick list a combo-box editor.
    void applyToView(QTableView* view) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct ColumnInfo {
        QString caption;
        int width = -1;
        bool visible = true;
        bool readOnly = false;
        QStringList pickList;
        int maxLength = 0;
        Qt::Alignment titleAlignment;
    };

    void placeColumns(const QStringList& fields, bool only);
    void rebuildColumns();
    void applyToViews() const;
    void applyWidth(QTableView* view, int modelColumn) const;
    ColumnInfo& info(const QString& field);
    const ColumnInfo* infoOf(int modelColumn) const;
    void columnSettingChanged(const QString& field);

    DataSet* set_;
    QStringList order_;                         // fields placed first, in this order
    bool onlyOrdered_ = false;                  // the other fields have no column
    QHash<QString, ColumnInfo> info_;           // by lower-case field name
    std::vector<int> columns_;                  // model column -> dataset column
    QStringList fields_;                        // model column -> field name
    mutable QList<QPointer<QTableView>> views_; // views the settings were applied to, applied again on change
    int rows_ = 0;                              // row count the views were last told
};

// The editor of a cell: an editable combo box offering the list for a column with a pick list, a line for every
// other column, numbers and dates as typed text (no editor steps a value on Up or Down: those keys move to another
// row, see GridEnterKeys); a line takes numbers only in a number column. An editor opens with its value selected, so
// a key typed or a paste replaces it. What is typed or pasted never makes an editor's text longer than the cell's
// field holds (MaxLengthRole), while a stored value longer than that is taken whole (limitTyping). Enter in an editor
// commits its value and closes it within that key press (Qt's own delegate does it a moment later, after keys typed
// meanwhile may have gone into the editor still open). An editor is judged by its text: left with the text it opened
// with, it hands nothing over, however it is left and whatever keys passed in between (a key typed and deleted, an
// undo, the same value pasted or picked): the cell keeps its stored value exactly, one that a check of typed values
// would round, cut or refuse included. Any other text goes through the cell's check (takeValue).
class PickListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The editor newEditor makes, its typing limited to the cell's field size.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const final;
    // The cell's value shown in the editor by showValue; the text the editor then holds is the one it opened with.
    void setEditorData(QWidget* editor, const QModelIndex& index) const final;
    // The editor's value through takeValue, unless the editor is left with the text it opened with.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const final;

    // True when the text of a line editor is one its validator accepts, after the validator's fix-up when it was
    // not, or the editor was left as it was opened; an editor of another kind always is. A refused text stays in the
    // editor.
    static bool acceptsText(QWidget* editor);
    // True when an editor this delegate made holds the text it opened with (the cell's value as last shown in it),
    // whatever was typed, deleted, undone, pasted or picked in between.
    static bool leftAsOpened(const QWidget* editor);

protected:
    // The editor of a cell as the class comment says; a delegate of a grid with editors of its own makes them here.
    virtual QWidget* newEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Shows the cell's value in the editor (a pick list's list at the cell's value).
    virtual void showValue(QWidget* editor, const QModelIndex& index) const;
    // Hands a value the clerk entered to the model; a delegate whose cells have checks of their own runs them here.
    virtual void takeValue(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const;
    bool eventFilter(QObject* object, QEvent* event) override;
};
