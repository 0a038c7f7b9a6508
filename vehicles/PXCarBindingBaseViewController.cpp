#include "vehicles/PXCarBindingBaseViewController.h"

#include <utility>
#include <vector>

#include "core/net/PXViolationRebinder.h"
#include "kit/gui/Color.h"
#include "vehicles/PXCarBindingEmbed.h"
#include "vehicles/PXCarBindingListViewController.h"
#include "vehicles/PXCarBindingViewController.h"

PXCarBindingBaseViewController::PXCarBindingBaseViewController() = default;

PXCarBindingBaseViewController::~PXCarBindingBaseViewController() {
  if (PXBarSpinner* spinner = indicatorView_.get()) spinner->removeFromSuperview();
}

void PXCarBindingBaseViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  view()->setBackgroundColor(kit::Color::white());
  if (child_) {
    // Back after a memory warning: the list or form went with the old view.
    PXReattachChildScreen(*this, *child_);
    return;
  }
  if (bindingListRequest_) return;
  indicatorView_ = PXBarSpinner::start(*this);
  requestBindingList();
}

void PXCarBindingBaseViewController::requestBindingList() {
  bindingListRequest_ =
      PXGenericRequest::create(PXViolationRebinder::kCarListPath, std::nullopt, weakFactory_.weakPtr(), std::nullopt);
  bindingListRequest_->doGet();
}

void PXCarBindingBaseViewController::showForm() {
  auto form = kit::ViewController::create<PXCarBindingViewController>();
  form->setIfAddListView(true);
  child_ = PXEmbedChildScreen(*this, std::move(form));
}

void PXCarBindingBaseViewController::requestOnSuccess(PXGenericRequest& request,
                                                      const PXResult& result) {
  if (&request != bindingListRequest_.get() || child_) return;
  if (PXBarSpinner* spinner = indicatorView_.get()) spinner->stopAnimating();
  const kit::Value& answer = result.value();
  if (!answer.isArray()) return;
  if (answer.asArray().empty()) {
    showForm();
    return;
  }
  std::vector<PXCarBindingListViewController::Car> cars;
  for (const kit::Value& car : answer.asArray()) cars.push_back(std::make_shared<kit::Value>(car));
  auto list = kit::ViewController::create<PXCarBindingListViewController>();
  list->setBindingList(std::move(cars));
  child_ = PXEmbedChildScreen(*this, std::move(list));
}

void PXCarBindingBaseViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                                    const std::string& /*msg*/) {
  if (&request != bindingListRequest_.get() || child_) return;
  if (PXBarSpinner* spinner = indicatorView_.get()) spinner->stopAnimating();
  showForm();
}
