#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kit/gui/CollectionView.h"
#include "kit/gui/TableView.h"
#include "kit/gui/TypeName.h"

// Table extensions: selection, reuse by class name, sizing, scrolling.
struct QKTableView {
  static constexpr const char* kDefaultCellIdentifier = "QKDefaultCellIdentifier";

  static void qk_deselectRows(kit::TableView& table, bool animated);
  // Reloads and selects the same rows again, without animation or scrolling.
  static void qk_reloadDataKeepSelection(kit::TableView& table);
  static void qk_reloadDataWithRowAnimation(kit::TableView& table);
  static void qk_selectRowsAtIndexPaths(kit::TableView& table, const std::vector<kit::IndexPath>& paths,
                                        bool animated, kit::TableViewScrollPosition position);
  static void qk_selectAllRowsAnimated(kit::TableView& table, bool animated, kit::TableViewScrollPosition position);
  // The bounds width (less 20 for a grouped table); the delegate's row height or the table's.
  static kit::Size qk_cellSizeForIndexPath(kit::TableView& table, std::optional<kit::IndexPath> path);
  static kit::Size qk_cellSize(kit::TableView& table) { return qk_cellSizeForIndexPath(table, std::nullopt); }
  template <typename Cell>
  static std::unique_ptr<kit::TableViewCell> qk_dequeueReusableCellWithClass(kit::TableView& table) {
    return table.dequeueReusableCell(kit::internal::demangledTypeName(typeid(Cell)));
  }
  template <typename Cell>
  static void qk_registerClassForCellWithDefaultReuseIdentifier(kit::TableView& table) {
    table.registerCellFactory(kDefaultCellIdentifier, [] {
      return std::make_unique<Cell>(kit::TableViewCellStyle::kDefault, kDefaultCellIdentifier);
    });
  }
  static std::unique_ptr<kit::TableViewCell> qk_dequeueReusableCellWithDefaultIdentifier(kit::TableView& table) {
    return table.dequeueReusableCell(kDefaultCellIdentifier);
  }
  static void qk_scrollToTopAnimated(kit::TableView& table, bool animated);
  static void qk_scrollToTop(kit::TableView& table) { qk_scrollToTopAnimated(table, false); }
  static void qk_scrollToBottomAnimated(kit::TableView& table, bool animated);
  static void qk_scrollToBottom(kit::TableView& table) { qk_scrollToBottomAnimated(table, false); }
};

struct QKCollectionView {
  static constexpr const char* kDefaultCellIdentifier = "NLDefaultCellIdentifier";

  static void qk_reloadDataKeepSelection(kit::CollectionView& view);
  static void qk_selectItemsAtIndexPaths(kit::CollectionView& view, const std::vector<kit::IndexPath>& paths,
                                         bool animated);
  static void qk_selectAllItemsAnimated(kit::CollectionView& view, bool animated);
  template <typename Cell>
  static void qk_registerClassForCellWithDefaultReuseIdentifier(kit::CollectionView& view) {
    view.registerCellFactory(kDefaultCellIdentifier, [] { return std::make_unique<Cell>(kDefaultCellIdentifier); });
  }
  static std::unique_ptr<kit::CollectionViewCell> qk_dequeueReusableCellWithDefaultReuseIdentifier(
      kit::CollectionView& view) {
    return view.dequeueReusableCell(kDefaultCellIdentifier);
  }
  // The index path plays no part: cells are alike across the grid.
  static std::unique_ptr<kit::CollectionViewCell> qk_dequeueReusableCellWithDefaultReuseIdentifierForIndexPath(
      kit::CollectionView& view, const kit::IndexPath&) {
    return qk_dequeueReusableCellWithDefaultReuseIdentifier(view);
  }
};
