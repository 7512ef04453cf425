// How Markkeep's statistics tabs look: key columns coloured, figures right-aligned, columns fitted to their values.
#pragma once

#include <QList>

class TTotalsFrame;

// Styles the grid of the tab just built in a statistics frame: the kind's key columns (coloured) on the statistics
// colour, the cells and titles from column firstRight on right-aligned, and every column as wide as its title and the
// values of the first 1001 rows.
void styleBuiltGrid(TTotalsFrame& centre, const QList<int>& coloured, int firstRight);
