#include "core/kit/QKTableView.h"

void QKTableView::qk_deselectRows(kit::TableView& table, bool animated) {
  for (const kit::IndexPath& path : table.indexPathsForSelectedRows()) table.deselectRow(path, animated);
}

void QKTableView::qk_reloadDataKeepSelection(kit::TableView& table) {
  const std::vector<kit::IndexPath> selected = table.indexPathsForSelectedRows();
  table.reloadData();
  for (const kit::IndexPath& path : selected) table.selectRow(path, false, kit::TableViewScrollPosition::kNone);
}

void QKTableView::qk_reloadDataWithRowAnimation(kit::TableView& table) {
  std::vector<int> sections;
  for (int s = 0; s < table.numberOfSections(); ++s) sections.push_back(s);
  table.reloadSections(sections);
}

void QKTableView::qk_selectRowsAtIndexPaths(kit::TableView& table, const std::vector<kit::IndexPath>& paths,
                                            bool animated, kit::TableViewScrollPosition position) {
  for (const kit::IndexPath& path : paths) table.selectRow(path, animated, position);
}

void QKTableView::qk_selectAllRowsAnimated(kit::TableView& table, bool animated,
                                           kit::TableViewScrollPosition position) {
  for (int s = 0; s < table.numberOfSections(); ++s) {
    for (int r = 0; r < table.numberOfRows(s); ++r) table.selectRow(kit::IndexPath{s, r}, animated, position);
  }
}

kit::Size QKTableView::qk_cellSizeForIndexPath(kit::TableView& table, std::optional<kit::IndexPath> path) {
  double width = table.bounds().width;
  if (table.style() != kit::TableView::Style::kPlain) width -= 20;
  double height = table.rowHeight();
  if (path && table.tableDelegate()) {
    if (std::optional<double> h = table.tableDelegate()->heightForRow(table, *path)) height = *h;
  }
  return {width, height};
}

void QKTableView::qk_scrollToTopAnimated(kit::TableView& table, bool animated) {
  table.scrollRectToVisible({0, 0, table.bounds().width, 1}, animated);
}

void QKTableView::qk_scrollToBottomAnimated(kit::TableView& table, bool animated) {
  table.scrollRectToVisible({0, table.contentSize().height - 1, table.bounds().width, 1}, animated);
}

void QKCollectionView::qk_reloadDataKeepSelection(kit::CollectionView& view) {
  const std::vector<kit::IndexPath> selected = view.indexPathsForSelectedItems();
  view.reloadData();
  for (const kit::IndexPath& path : selected) view.selectItem(path, false);
}

void QKCollectionView::qk_selectItemsAtIndexPaths(kit::CollectionView& view,
                                                  const std::vector<kit::IndexPath>& paths, bool animated) {
  for (const kit::IndexPath& path : paths) view.selectItem(path, animated);
}

void QKCollectionView::qk_selectAllItemsAnimated(kit::CollectionView& view, bool animated) {
  for (int s = 0; s < view.numberOfSections(); ++s) {
    for (int i = 0; i < view.numberOfItems(s); ++i) view.selectItem(kit::IndexPath{s, i}, animated);
  }
}
