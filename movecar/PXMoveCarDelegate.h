#pragma once

#include <memory>
#include <optional>
#include <string>

struct PXMoveCar;

// What the two pages of the move-car container, the request form and the
// status screen, report to it. Every method is optional; the pages hold the
// container weakly.
class PXMoveCarDelegate {
 public:
  // The form created a request; the container takes the record over.
  virtual void didCreateNewMoveCar(std::shared_ptr<PXMoveCar> /*moveCar*/) {}
  // The status screen gave the request up.
  virtual void didGiveupMoveCar() {}
  // The status screen saw the request run out of time on a later poll.
  virtual void didOutOfTime(const std::string& /*sid*/, const std::optional<std::string>& /*message*/,
                            bool /*isOutOfTime*/) {}
  // The status screen's first poll was answered or failed.
  virtual void didFinishRequestProgress() {}

 protected:
  ~PXMoveCarDelegate() = default;
};
