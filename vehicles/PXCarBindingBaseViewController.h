#pragma once

#include <memory>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "ui/base/PXBaseViewController.h"
#include "vehicles/PXBarSpinner.h"

// The entry "绑定车辆" to the user's cars: it asks for the bound cars once,
// then shows the bound-cars list when there is one, else the binding form, as
// its child. Any failure gives the form, without a message. Main thread only.
class PXCarBindingBaseViewController : public PXBaseViewController, public PXRequestDelegate {
 public:
  static constexpr char kTitle[] = "绑定车辆";

  PXCarBindingBaseViewController();
  ~PXCarBindingBaseViewController() override;

  void viewDidLoad() override;
  void requestBindingList();

  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;

  kit::ActivityIndicatorView* indicatorView() const { return indicatorView_.get(); }
  // The embedded list or form, once chosen.
  kit::ViewController* child() const { return child_; }

 private:
  void showForm();

  std::unique_ptr<PXGenericRequest> bindingListRequest_;
  kit::WeakPtr<PXBarSpinner> indicatorView_;
  kit::ViewController* child_ = nullptr;
  kit::WeakPtrFactory<PXCarBindingBaseViewController> weakFactory_{this};  // Last member.
};
