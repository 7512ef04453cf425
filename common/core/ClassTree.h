// The class tree, class lists and class menus: loading them, the record on each node, the school of a class.
#pragma once

#include <QDate>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The record on every class-tree node and class-list item.
struct TClassTreeNodeInfo {
    int ID = 0;         // XClassStru.ID
    QString UnitCode;   // its UnitCode
    QString ParentCode; // its ParentCode (empty from LoadClassTree)
    int CodeLevel = 0;  // its CodeLevel
    QDate OverDate;     // its OverDate (null from LoadClassTree)
    int CodeKind = 0;   // its CodeKind
};

// Records are shared: the item that carries one keeps it alive, and a record can travel between lists with its
// item. Dropping the item (or clearing its data) frees the record once nothing else holds it.
using ClassNodeInfoPtr = std::shared_ptr<TClassTreeNodeInfo>;
Q_DECLARE_METATYPE(ClassNodeInfoPtr)

// Roles of column 0 of tree and list items: the item's record (its Data) and its image index.
constexpr int kItemDataRole = Qt::UserRole + 1;
constexpr int kImageIndexRole = Qt::UserRole + 2;

// The class-node record on an item, or null when it carries none.
ClassNodeInfoPtr nodeInfo(const QTreeWidgetItem* item);
ClassNodeInfoPtr nodeInfo(const QListWidgetItem* item);
void setNodeInfo(QTreeWidgetItem* item, ClassNodeInfoPtr info);
void setNodeInfo(QListWidgetItem* item, ClassNodeInfoPtr info);

// Sets an item's image from a list by index (an index outside the list shows no image) and remembers the index.
void setItemImage(QTreeWidgetItem* item, const QList<QIcon>& images, int index);
void setItemImage(QListWidgetItem* item, const QList<QIcon>& images, int index);
// The image index given by setItemImage, or -1.
int itemImageIndex(const QTreeWidgetItem* item);

// Makes a change of the tree's selected node wait for the window's word while hasChanges() holds: a click, a key or a
// call that would select another node leaves the tree (its current and its selected node) as it is, and once the
// event that asked for the change has ended, mayLeave() is called; it asks the save question and saves or drops the
// changes, and the node changes only when it returns true. A window that shows a node's rows thus never shows
// another node selected, whatever the answer. Without changes a node changes at once. An error that mayLeave throws
// is shown by the tree's window, and the node stays.
void askBeforeNodeChange(QTreeWidget* tree, std::function<bool()> hasChanges, std::function<bool()> mayLeave);

// Fills a tree with the class structure, one node per row in UnitCode order, each child of the last node one
// level up. Mode 1: the structure with its current classes; any other mode: with its graduated classes
// instead. A structure without rows leaves the tree as it was. A row whose level has no parent (below 1, or
// more than one level below the deepest level seen so far) is left out and the rest loads.
// Does nothing without a tree or an open connection. Throws DbError.
void LoadClassTree(const QSqlDatabase& connection, QTreeWidget* tree, int mode);

// The node a tree of the class structure opens on: the first class, in tree order, whose ID is among classIds;
// when none is, the first node without children reached from the top by always taking the first child. The nodes
// above it are expanded; it is not selected. Null for an empty tree.
QTreeWidgetItem* FirstNodeOfClasses(QTreeWidget* tree, const QSet<int>& classIds);
// The IDs in the first column of the rows a statement selects (the ClassIDs of an examination's or a register's
// rows). Throws DbError.
QSet<int> ClassIdsOf(const QSqlDatabase& connection, const QString& sql, const QVariantMap& params = {});

// Free the record of every node or item; a missing control is ignored.
void FreeTreeNodeData(QTreeWidget* tree);
void FreeListItemData(QListWidget* list);
void FreeListItemData(QTreeWidget* list);
// Detach the records of a list whose records belong to another container (which keeps them).
void ClearListItemData(QListWidget* list);
void ClearListItemData(QTreeWidget* list);

// A list of texts with an optional record beside each.
struct StringWithObject {
    QString text;
    ClassNodeInfoPtr object;
};
using TObjectStringList = QList<StringWithObject>;
// Frees the record held in every non-empty object slot; the texts stay. A missing list is ignored.
void FreeStringListObjects(TObjectStringList* list);

// Class menus. Each class item has the class's name as text, its OverDate as tooltip and status tip, its ID as
// data (the tag), image 0 of the class-tree images (property "ImageIndex" 0); the click handler gets the item.
using ClassMenuHandler = std::function<void(QAction*)>;

struct ClassMenuRow {
    int id = 0;
    QString unitCode;
    QString name;
    QString overDate; // as text
};
using ClassMenuRows = QList<ClassMenuRow>;

// Fills a popup with classes: with allSchools, one submenu per school (image 1) holding its classes, or the
// classes directly when there is one school only; otherwise the classes under unitCode. Schools and classes come
// in the order they are stored, unsorted. A separator ends the popup. Does nothing without a popup or an open
// connection. Throws DbError.
void BuildClassMenu(const QSqlDatabase& connection, QMenu* popup, bool allSchools, const QString& unitCode,
                    const ClassMenuHandler& onClick);
// Empties the target (the popup when given, else the submenu) and fills it with the classes whose UnitCode
// begins with unitCode, in the order of the rows. An empty unitCode does nothing.
void FillClassMenu(const ClassMenuRows& classes, const ClassMenuHandler& onClick, const QString& unitCode, QMenu* popup,
                   QMenu* item);

// The school above a class.
struct ClassParentRow {
    QString parentCode;
    int codeKind = 0;
};
using ClassParentTable = QHash<QString, ClassParentRow>; // by UnitCode

// The UnitCode of the school above the class, or "-1" (no such class, no school above it). Throws DbError.
QString GetSchoolCodeOfClass(const QSqlDatabase& connection, int classId);
// The name of the school above each unit of the class structure, by the unit's UnitCode; a unit under no school is
// left out. Throws DbError.
QHash<QString, QString> SchoolNamesByUnitCode(const QSqlDatabase& connection);
// A class as lists of classes from several schools show it, "school:class"; the class alone without a school.
QString ClassWithSchool(const QString& school, const QString& className);
// Walks up the ParentCode chain from code to the first school. A chain that ends, or that comes back to a code
// already visited (a damaged table), gives "-1".
QString FindSchoolCodeByParent(const ClassParentTable& table, const QString& code);
