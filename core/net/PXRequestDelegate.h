#pragma once

#include <string>

class PXGenericRequest;
class PXResult;

// What a request tells its delegate, after the sign-in handling and before its
// blocks; every method is optional. Requests hold their delegate weakly
// (kit::WeakPtr<PXRequestDelegate>), so a delegate that is gone is skipped.
class PXRequestDelegate {
 public:
  virtual void requestOnSuccess(PXGenericRequest& /*request*/, const PXResult& /*result*/) {}
  virtual void requestOnError(PXGenericRequest& /*request*/, int /*err_no*/, const std::string& /*msg*/) {}
  // On success: code 0 and an empty message. On error: the envelope's data as result.
  virtual void requestOnComplete(PXGenericRequest& /*request*/, const PXResult& /*result*/, int /*err_no*/,
                                 const std::string& /*msg*/) {}

 protected:
  ~PXRequestDelegate() = default;
};
