#pragma once

#include <memory>
#include <string>

#include "core/model/PXCriminalItem.h"
#include "kit/base/Value.h"
#include "kit/gui/ViewController.h"

// The screens the wanted-person screens open by name through the screen
// registry (the clue list, the clue form, the search, the user's clues and
// the filter pickers), so that each comes from one place whether it is built
// or still a placeholder page.
struct PXReportScreens {
  static constexpr char kList[] = "PXReportListViewController";
  static constexpr char kCluesDetail[] = "PXReportCluesDetailViewController";
  static constexpr char kSupportClue[] = "PXReportSupportClueViewController";
  static constexpr char kSearch[] = "PXReportSearchViewController";
  static constexpr char kMyClues[] = "PXReportMyCluesViewController";
  static constexpr char kCityFilter[] = "PXReportCityListViewController";
  static constexpr char kLevelFilter[] = "PXReportLevelFilterViewController";

  // The registry's screen of that name made with `options`, as a controller to push.
  static std::unique_ptr<kit::ViewController> create(const std::string& name,
                                                     const kit::Value& options = {});
  // A screen about one wanted person: the record goes along as its dictionary.
  static std::unique_ptr<kit::ViewController> create(const std::string& name,
                                                     const PXCriminalItem& item);
  // The screen a row of a wanted-person list opens: the clues when the user
  // gave one (`flag` set), else the person's detail.
  static std::unique_ptr<kit::ViewController> forRow(std::shared_ptr<PXCriminalItem> item);
};
