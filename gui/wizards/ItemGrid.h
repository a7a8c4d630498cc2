#pragma once
// The grids of the map pages: one row per item, whole rows selected one at a time, no row
// numbers; the check-box column as wide as it needs, the source and target columns sharing
// the rest.
#include <QHeaderView>
#include <QTableWidget>

namespace tabuvert {

inline QHeaderView *SetUpItemGrid(QTableWidget *g, int columns, int include, int source, int dest) {
  g->setColumnCount(columns);
  g->setRowCount(0);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->verticalHeader()->setVisible(false);
  QHeaderView *h = g->horizontalHeader();
  h->setStretchLastSection(false);
  h->setSectionResizeMode(include, QHeaderView::ResizeToContents);
  h->setSectionResizeMode(source, QHeaderView::Stretch);
  h->setSectionResizeMode(dest, QHeaderView::Stretch);
  return h;
}

} // namespace tabuvert
