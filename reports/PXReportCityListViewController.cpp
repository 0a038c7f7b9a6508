#include "reports/PXReportCityListViewController.h"

#include "core/messages/PXMessageHandler.h"
#include "kit/gui/Label.h"
#include "kit/gui/Screen.h"

namespace {

// The first character (UTF-8) of an abbreviation; "#" for none, with the "all" row.
std::string initialOf(const std::string& abbr) {
  if (abbr.empty()) return "#";
  const auto lead = static_cast<unsigned char>(abbr[0]);
  const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return abbr.substr(0, length);
}

}  // namespace

PXReportCityListViewController::PXReportCityListViewController(std::string selectString, unsigned type)
    : PXReportFilterListViewController(std::move(selectString), type) {
  hidesLastLine_ = true;
  initData();
}

PXReportCityListViewController::~PXReportCityListViewController() = default;

void PXReportCityListViewController::initData() {
  PXCityListItem all;
  all.name = type() == 0 ? "所有通缉地" : type() == 1 ? "所有户口地" : "";
  all.abbr = "#";
  dataArray_.push_back(all);
  if (std::optional<std::vector<PXCityListItem>> cities = PXMessageHandler::sharedInstance().queryCityList()) {
    dataArray_.insert(dataArray_.end(), cities->begin(), cities->end());
  }
  // Rows come sorted by pinyin, so each letter is one run; a letter that came
  // back later would still join its section rather than replace it.
  std::map<std::string, size_t> sectionOf;
  for (const PXCityListItem& city : dataArray_) {
    const std::string letter = initialOf(city.abbr);
    auto found = sectionOf.find(letter);
    if (found == sectionOf.end()) {
      found = sectionOf.emplace(letter, sections_.size()).first;
      sections_.push_back({letter, {}});
      abbrArray_.push_back(letter);
    }
    sections_[found->second].rows.push_back(city.name);
  }
}

void PXReportCityListViewController::viewDidLoad() {
  PXReportFilterListViewController::viewDidLoad();
  tableView()->setBackgroundColor(kit::Color::white());
}

std::vector<std::string> PXReportCityListViewController::sectionIndexTitles(kit::TableView& /*tableView*/) {
  return abbrArray_;
}

std::optional<double> PXReportCityListViewController::heightForHeader(kit::TableView& /*tableView*/, int section) {
  return section == 0 ? 0.0 : kHeaderHeight;
}

std::unique_ptr<kit::View> PXReportCityListViewController::viewForHeader(kit::TableView& /*tableView*/,
                                                                         int section) {
  if (section <= 0 || static_cast<size_t>(section) >= sections_.size()) return nullptr;
  const double W = kit::Screen::main().bounds().width;
  const double px = 1 / kit::Screen::main().scale();
  auto band = std::make_unique<kit::View>(kit::Rect{0, 0, W, kHeaderHeight});
  band->setBackgroundColor(kit::Color::fromARGB(0xFFF5F5F5));
  for (double y : {0.0, kHeaderHeight - px}) {
    auto line = std::make_unique<kit::View>(kit::Rect{0, y, W, px});
    line->setBackgroundColor(kit::Color::fromARGB(0xFFDADADA));
    band->addSubview(std::move(line));
  }
  auto letter = std::make_unique<kit::Label>(kit::Rect{15, 0, 200, kHeaderHeight});
  letter->setText(sections_[static_cast<size_t>(section)].letter);
  letter->setFont(kit::Font::system(15));
  letter->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
  letter->setBackgroundColor(kit::Color::clear());
  band->addSubview(std::move(letter));
  return band;
}
