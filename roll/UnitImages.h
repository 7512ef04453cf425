// The image lists of the class-structure window's content list and of the number-rule lists.
#pragma once

#include <QIcon>
#include <QList>

// Images of the class-structure window and its dialogs, drawn by the program itself.

// The content list (32 x 32): 0 category, 1 class, 2 the placeholder of an empty node, 3 school.
QList<QIcon> UnitListImageList();
// The image of a unit of the given CodeKind in the content list, or -1 for a kind the list does not show.
int UnitListImageIndex(int codeKind);
constexpr int kUnitListPlaceholderImage = 2;

// The rule lists of the property dialogs (16 x 16): 0 fixed rule, 1 custom rule.
QList<QIcon> RuleImageList();
